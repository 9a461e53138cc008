// A prop on the track (cone, barrel, crate) that a runner knocks away: it stands as scenery until
// then (see LooseParts.h), flies off ahead of the runner and is cleared once the player is well
// past it or it has fallen off the world.
#pragma once
#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "engine/physics/ConstantForce.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/routine/Routine.h"

namespace game {

class BaseRunner;
class PlayerRespawn;

class LocalTouchImpulse : public engine::Component {
    ENGINE_COMPONENT(LocalTouchImpulse)
public:
    float force = 0.f;
    float time = 0.f;
    engine::Ref<engine::Rigidbody> localRg;
    engine::Ref<engine::SphereCollider> collider;
    engine::Ref<engine::ConstantForce> cforce;
    bool _activate = false;
    bool _canActivate = false;
    int _playerLayer = 0;
    engine::Ref<PlayerRespawn> _respawn;
    float _colliderRadius = 0.f;
    float _fallOutY = -1e30f;  // below this the prop has fallen off the world

    // How near a runner must be to knock the prop (3-D distance between their positions).
    static constexpr float kPlayerReach = 120.f;
    static constexpr float kBotReach = 65.f;
    // The player's kick lands this long before the prop flies.
    static constexpr float kKickWait = 0.1f;
    // A prop this far behind the player is removed.
    static constexpr float kBehindPlayer = 100.f;

    // Whether `runner` may knock the prop from where it is now.
    bool InReach(const BaseRunner& runner) const;

    void Bind(engine::SettingsBinder& b) override;
    void Start() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void LateUpdate() override;

private:
    engine::Routine KickThenKnock(engine::Ref<BaseRunner> runner);
    void Knock(BaseRunner& runner);
    // Set from the first qualifying touch: two colliders of one runner enter together, and the
    // prop is knocked once.
    bool _touched = false;
};

}  // namespace game
