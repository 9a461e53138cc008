/*
 * Spins and bobs pickup models, and switches particle objects by their distance to the player
 * along z. Start records where things rest, and Update works out each pose from that rest pose and
 * the clock, not from the previous frame, so skipped frames cause no drift. Both components share
 * PlayerZThisFrame, and both treat its NaN as the player being near.
 */
#include "game/track/TrackSpinner.h"

#include <cmath>

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSystem.h"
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
    homeZ_ = transform().position().z;
    restRotation_ = target->localRotation();
    if (auto* animator = GetComponentInParent<engine::Animator>()) phase_ = animator->GetFloat("offset");
    const engine::GameObject* model = target->gameObject();
    // A body or collider below the model, or a body above it, ties its pose to physics, so such a
    // model keeps moving even when nothing is drawn.
    visualOnly_ = !model->GetComponentInChildren<engine::Rigidbody>(true) &&
                  !model->GetComponentInChildren<engine::Collider>(true) &&
                  !model->GetComponentInParent<engine::Rigidbody>();
}

float PlayerZThisFrame() {
    static uint64_t frame = ~0ull;
    static float z = 0.f;
    uint64_t now = engine::Time::frameCount();
    if (now != frame) {
        frame = now;
        // Reset before the lookup, so a player that has gone yields NaN and not the z of an
        // earlier frame.
        z = std::nanf("");
        if (PlayerRespawn* session = PlayerRespawn::Instance.Get())
            if (PlayerRunner* player = session->currentPlayer.Get()) z = player->transform().position().z;
    }
    return z;
}

void TrackSpinner::Update() {
    engine::Transform* t = target.Get();
    if (!t || (visualOnly_ && !engine::RenderSystem::AnyLive())) return;
    // Only what the player can see moves; the rest of the track costs one distance check. A
    // pickup stands still until it is taken, so its own z is read once.
    float playerZ = PlayerZThisFrame();
    if (!std::isnan(playerZ) && std::fabs(playerZ - homeZ_) > activeDistance) return;
    float time = engine::Time::time() + phase_;
    // At 180 degrees per second, 3 seconds give 540, which wraps to 180. The turn is applied on
    // top of the rest rotation, so a tilted model keeps its tilt.
    float angle = std::fmod(time * degreesPerSecond, 360.f);
    t->SetLocalRotation(restRotation_ * engine::math::Euler({0.f, angle, 0.f}));
    // bobPerSecond counts full up-and-down cycles per second. At bobHeight 0 the position is not
    // written at all.
    if (bobHeight != 0.f)
        t->SetLocalPosition(rest_ + engine::Vec3(0.f, bobHeight * std::sin(time * bobPerSecond * 6.2831853f), 0.f));
}

void TrackEffectsNearPlayer::Start() {
    homeZ_ = transform().position().z;
    // Settles the effects at once instead of leaving them as they were set up until the next
    // frame.
    Update();
}

void TrackEffectsNearPlayer::Update() {
    float playerZ = PlayerZThisFrame();
    bool on = std::isnan(playerZ) || std::fabs(playerZ - homeZ_) <= distance;
    // The initial -1 matches neither 0 nor 1, so the first check always switches; after that the
    // targets are touched only when the player crosses the distance.
    if (state_ != static_cast<int>(on)) Switch(on);
}

void TrackEffectsNearPlayer::Switch(bool on) {
    state_ = static_cast<int>(on);
    for (auto& ref : targets) {
        engine::GameObject* go = ref.Get();
        if (!go) continue;
        go->SetActive(on);
        if (on)
            if (auto* ps = go->GetComponent<engine::ParticleSystem>(); ps && !ps->isPlaying()) ps->Play();
    }
}

}  // namespace game
