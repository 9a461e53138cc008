#include "game/track/TrackSpinner.h"

#include <cmath>

#include "engine/time/Time.h"
#include "game/race/PlayerRespawn.h"
#include "game/runner/PlayerRunner.h"

#include "engine/anim/Animator.h"

namespace game {

void TrackSpinner::Bind(engine::SettingsBinder& b) {
    b("target", target)("degreesPerSecond", degreesPerSecond)("bobHeight", bobHeight)("bobPerSecond", bobPerSecond)(
        "activeDistance", activeDistance);
}

void TrackSpinner::Start() {
    if (!target) target = &transform();
    rest_ = target->localPosition();
    restRotation_ = target->localRotation();
    if (auto* animator = GetComponentInParent<engine::Animator>()) phase_ = animator->GetFloat("offset");
}

void TrackSpinner::Update() {
    engine::Transform* t = target.Get();
    if (!t) return;
    // Only what the player can see moves; the rest of the track costs one distance check.
    if (PlayerRespawn* session = PlayerRespawn::Instance.Get())
        if (PlayerRunner* player = session->currentPlayer.Get())
            if (std::fabs(player->transform().position().z - transform().position().z) > activeDistance) return;
    float time = engine::Time::time() + phase_;
    float angle = std::fmod(time * degreesPerSecond, 360.f);
    t->SetLocalRotation(restRotation_ * engine::math::Euler({0.f, angle, 0.f}));
    if (bobHeight != 0.f)
        t->SetLocalPosition(rest_ + engine::Vec3(0.f, bobHeight * std::sin(time * bobPerSecond * 6.2831853f), 0.f));
}

}  // namespace game
