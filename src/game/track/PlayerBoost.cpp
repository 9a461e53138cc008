/*
 * Turns the main player's entry into a timed entry in the runner's velocity modifiers, keyed by
 * the pad's own id. Boost applies the starting effects and hands the rest to a tween, whose shared
 * state lets it finish after the pad is gone. An animated pad then flies into the runner and is
 * destroyed, while another kind stays and can boost again once its entry is erased.
 */
#include "game/track/PlayerBoost.h"

#include <memory>

#include "engine/core/Engine.h"
#include "engine/tween/Tweens.h"
#include "game/camera/CameraFOVControl.h"
#include "game/race/PlayerRespawn.h"
#include "game/runner/PlayerRunner.h"
#include "game/track/PickupStats.h"
#include "game/ui/MainScreen.h"
#include "game/ui/UIManager.h"

namespace game {

void PlayerBoost::Bind(engine::SettingsBinder& b) {
    b("animatedDestroy", animatedDestroy)("boostDuration", boostDuration)("boostPower", boostPower)(
        "boostCurve", boostCurve)("boostBarIcon", boostBarIcon)("barType", barType);
}

// The id keeps this pad's modifier apart from those of other pads, so their boosts can run side by
// side.
void PlayerBoost::Start() { _guid = engine::Guid::NewGuid(); }

void PlayerBoost::OnTriggerEnter(engine::Collider& other) {
    if (!other.CompareTag("MainPlayer") || !other.gameObject()->GetComponent<PlayerRunner>()) return;
    PlayerRespawn* session = PlayerRespawn::Instance.Get();
    PlayerRunner* player = session ? session->currentPlayer.Get() : nullptr;
    if (!player) return;
    Boost(*player);
    if (animatedDestroy) {
        if (UIManager* ui = UIManager::Get())
            if (MainScreen* hud = ui->GetScreen<MainScreen>()) hud->ShowSpeedBooster();
        DestroyAnimation();
    }
}

namespace {
// One running pad boost; like the ring's, it outlives the pad and touches only a live runner.
struct PadRun {
    engine::Ref<PlayerRunner> player;
    engine::Ref<PlayerBoost> pad;
    engine::Guid key;
    engine::Curve curve;
    float power = 0.f;
    bool faded = false;
};
}  // namespace

void PlayerBoost::Boost(PlayerRunner& player) {
    // The entry exists for as long as this pad's boost runs, so touching the pad again neither
    // stacks nor restarts it.
    if (player.innerZVelocityModifiers.count(_guid)) return;
    PickupStats::Add(PickupStats::PlayerBoost);
    if (animatedDestroy)
        if (UIManager* ui = UIManager::Get())
            if (auto* bars = ui->GetScreen<DurationIndicatorsScreen>())
                bars->AddProgressBar(barType, boostBarIcon, boostDuration);
    // Claims the key at once, before the tween writes its first value.
    player.innerZVelocityModifiers[_guid] = _boost;
    player.maxVirtualSpeed += kVirtualSpeedBonus;
    if (auto* p = player.particlesController.Get()) p->SwitchToBoostedDust();
    // Uses the same 0.8 share at which the tween ends the speed bonus and dust: a duration of 5
    // passes 4.
    if (PlayerRespawn* session = PlayerRespawn::Instance.Get())
        if (CameraFOVControl* fov = session->_FovControl.Get()) fov->addSpeedFOV(0.8f * boostDuration);

    auto run = std::make_shared<PadRun>();
    run->player = &player;
    run->pad = this;
    run->key = _guid;
    run->curve = boostCurve;
    run->power = boostPower;
    engine::Tweens::To([] { return 0.f; },
                       [run](float x) {
                           // x is progress from 0 to 1, not seconds: a curve value of 0.5 with
                           // power 40 gives a boost of 20.
                           float boost = run->curve.Evaluate(x) * run->power;
                           if (PlayerBoost* pad = run->pad.Get()) pad->_boost = boost;
                           PlayerRunner* r = run->player.Get();
                           if (!r) return;
                           r->innerZVelocityModifiers[run->key] = boost;
                           // The flag makes the subtraction happen once, matching the single
                           // addition in Boost; later steps also have x above 0.8.
                           if (x > 0.8f && !run->faded) {
                               run->faded = true;
                               r->maxVirtualSpeed -= kVirtualSpeedBonus;
                               if (auto* p = r->particlesController.Get()) p->SwitchToRegularDust();
                           }
                       },
                       1.f, boostDuration)
        .OnComplete([run] {
            // Erasing the key removes the modifier and reopens the guard in Boost.
            if (PlayerRunner* r = run->player.Get()) r->innerZVelocityModifiers.erase(run->key);
        });
}

void PlayerBoost::DestroyAnimation() {
    PlayerRespawn* session = PlayerRespawn::Instance.Get();
    PlayerRunner* player = session ? session->currentPlayer.Get() : nullptr;
    if (!player) {
        engine::Destroy(gameObject());
        return;
    }
    // As a child of the runner, the pad reaches it by moving to local zero, even while the runner
    // keeps moving.
    transform().SetParent(&player->transform(), true);
    // A checked reference, since the pad may be destroyed before the flight ends.
    engine::Ref<engine::GameObject> self(gameObject());
    engine::Tweens::MoveLocal(transform(), engine::Vec3(0.f), kFlySeconds).OnComplete([self] {
        if (self) engine::Destroy(self.Get());
    });
    engine::Tweens::Scale(transform(), 0.f, kFlySeconds);
}

}  // namespace game
