// Keyframed curve (time -> value) with Hermite tangents, for the game's tuning curves
// (speed curves, field-of-view responses). Outside the keys it clamps to the end values.
#pragma once
#include <vector>

namespace engine {

struct CurveKey {
    float time = 0.f;
    float value = 0.f;
    float inTangent = 0.f;
    float outTangent = 0.f;
};

class Curve {
public:
    Curve() = default;
    explicit Curve(std::vector<CurveKey> keys) : keys_(std::move(keys)) {}
    static Curve Linear(float t0, float v0, float t1, float v1);
    static Curve Constant(float v) { return Curve({{0.f, v, 0.f, 0.f}}); }
    static Curve EaseInOut(float t0, float v0, float t1, float v1);

    float Evaluate(float t) const;
    const std::vector<CurveKey>& keys() const { return keys_; }
    std::vector<CurveKey>& keys() { return keys_; }
    bool empty() const { return keys_.empty(); }

private:
    std::vector<CurveKey> keys_;
};

}  // namespace engine
