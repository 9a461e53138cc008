// A long-jump marker: a trigger with an end point in its own space. A runner entering it has the
// end point worked out; no launch toward it is made.
#pragma once
#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"

namespace game {

class LongJumps : public engine::Component {
    ENGINE_COMPONENT(LongJumps)
public:
    engine::Vec3 endPoint{0.f};
    // The end point in world space, as last worked out for an entering runner.
    engine::Vec3 lastEndPoint{0.f};

    void Bind(engine::SettingsBinder& b) override { b("endPoint", endPoint); }
    void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace game
