// On a mount character: runs the mount's own animator from the runner that carries it (the run
// state plays while the runner runs on the ground, at the rider's stride) and swings its legs
// with the run state's cycle, so the footfall events of the run clip (stompR, stompL, which reach
// StompTRex) come as each foot comes down. Nothing stomps in the air, before the start, after
// the finish or in death.
#pragma once
#include "engine/anim/Animator.h"
#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace game {

class BaseRunner;

class MountGait : public engine::Component {
    ENGINE_COMPONENT(MountGait)
public:
    // The mount's animator (this object's when not set) and the hips its legs hang from.
    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::Transform> legL, legR;
    // How far each leg swings forward and back, in degrees.
    float swing = 28.f;
    // Normalized times of the run cycle at which the right and the left foot come down; the run
    // clip's stompR and stompL events sit at these times.
    static constexpr float kRightDown = 0.25f;
    static constexpr float kLeftDown = 0.75f;

    void Bind(engine::SettingsBinder& b) override {
        b("animator", animator)("legL", legL)("legR", legR)("swing", swing);
    }
    void Start() override;
    void Update() override;
    void LateUpdate() override;

    // A runner's ground check misses a step now and then on uneven ground; only this long in the
    // air stops the run (and would start the cycle over on landing).
    static constexpr float kAirGrace = 0.15f;

    // Whether the mount is running now (what the animator is told).
    bool running() const { return running_; }

private:
    engine::Ref<BaseRunner> runner_;
    engine::Quat restL_{1.f, 0.f, 0.f, 0.f}, restR_{1.f, 0.f, 0.f, 0.f};
    bool running_ = false;
    float airTime_ = 0.f;
};

}  // namespace game
