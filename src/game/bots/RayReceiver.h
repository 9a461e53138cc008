// A ray request for GlobalRaycast, owned by its caller, who may enqueue it again every frame.
#pragma once
#include <functional>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/core/Math.h"
#include "engine/physics/RaycastHit.h"

namespace game {

struct Ray {
    engine::Vec3 origin{0.f};
    engine::Vec3 direction{0.f, 0.f, 1.f};
};

// An event carrying one ray hit.
class ReceiveEvent {
public:
    void AddListener(std::function<void(const engine::RaycastHit&)> f) { listeners_.push_back(std::move(f)); }
    void RemoveAllListeners() { listeners_.clear(); }
    void Invoke(const engine::RaycastHit& hit) const {
        for (const auto& f : listeners_) f(hit);
    }

private:
    std::vector<std::function<void(const engine::RaycastHit&)>> listeners_;
};

struct RayReceiver {
    Ray ray;
    float distance = 0.f;
    engine::LayerMask layerMask = engine::LayerMask::Everything();
    bool hasDataToReceive = false;
    ReceiveEvent onReceive;
};

}  // namespace game
