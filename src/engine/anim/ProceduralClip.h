// Animation clips computed in code: each samples a Pose for a normalized time and may read the
// animator's parameters (the run cycle's stride follows "speedRun", the air pose blends by
// "jumpAnimationBlend"/"airAnimationBlend", the driving pose picks "vehicleIndex").
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/Pose.h"

namespace engine {

// Read access to the animator's parameters by name (0 when absent).
class ClipParameters {
public:
    virtual ~ClipParameters() = default;
    virtual float Float(std::string_view name) const = 0;
    virtual int Int(std::string_view name) const = 0;
};

class ProceduralClip {
public:
    virtual ~ProceduralClip() = default;
    // Seconds of one loop.
    virtual float length() const = 0;
    // Writes the pose at normalized time t (0..1 of a loop; the caller wraps or clamps).
    virtual void Sample(float t, const ClipParameters& params, Pose& out) const = 0;
};

class ClipLibrary {
public:
    static ClipLibrary& Get();
    // Null for an unknown name.
    const ProceduralClip* Find(std::string_view name) const;
    void Add(std::string name, std::unique_ptr<ProceduralClip> clip);
    std::vector<std::string> Names() const;

private:
    ClipLibrary();
    std::map<std::string, std::unique_ptr<ProceduralClip>, std::less<>> clips_;
};

}  // namespace engine
