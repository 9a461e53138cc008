// Throws a dead bot's ragdoll in a tumbling arc and lets it settle when it comes down on the
// ground. Sits on the ragdoll root, which carries its own body and a trigger. A body lying still
// goes to sleep, and one falling where nothing can ever see or meet it again (well below where
// it died, over no ground at all) leaves the scene at once instead of tumbling on for its time.
#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/Rigidbody.h"
#include "engine/tween/Tween.h"
#include "game/runner/PlayerCharModel.h"

namespace game {

class BotRagdollFall : public engine::Component {
    ENGINE_COMPONENT(BotRagdollFall)
public:
    engine::Tween _fallTween;
    engine::Ref<PlayerCharModel> model;
    bool _skip = false;
    engine::Ref<engine::Rigidbody> mainRg;
    // The limb bodies thrown (the model's ragdoll bodies); found under `model` when not set.
    std::vector<engine::Ref<engine::Rigidbody>> rigs;

    void Fall(engine::Vec3 vel);
    // Before the model is reused: no fall under way, and the next landing settles it again.
    void ResetFall();

    // How far below the place of death a body falling over no ground is out of sight for good
    // (the valley under the track hides what falls into it, and the death camera looks no
    // deeper than 20 below the track).
    static constexpr float kOutOfSightDepth = 60.f;
    // A body whose centre of mass drifts less than kRestSpeed × kRestSeconds over kRestSeconds,
    // with no limb faster than kLimbRestSpeed (units/s), is put to sleep.
    static constexpr float kRestSpeed = 0.3f;
    static constexpr float kLimbRestSpeed = 2.5f;
    static constexpr float kRestSeconds = 0.5f;

    // Limbs listed without allocating (a humanoid ragdoll has about a dozen).
    static constexpr size_t kRigRoom = 32;

    void Bind(engine::SettingsBinder& b) override;
    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void OnTriggerEnter(engine::Collider& other) override;

private:
    void CollectRigs();
    // The detached model is out of sight for good: every limb deep below the place of death,
    // with no ground under the highest of them.
    bool OutOfSight() const;
    bool _detached = false;        // the model was off its bot at the last step
    float _deathY = 0.f;           // the model's height when it came off its bot
    float _stillFor = 0.f;         // seconds the body has been still
    engine::Vec3 _stillFrom{0.f};  // its centre of mass when the stillness began
    // The throw under way: each limb's random push, the push they share, the gravity taken off
    // (shrinking every update) and the tween's own value.
    std::vector<engine::Vec3> _fallOffsets;
    engine::Vec3 _fallForce{0.f};
    engine::Vec3 _fallGravity{0.f};
    float _fallT = 0.f;
};

}  // namespace game
