/*
 * Launches a runner on a rocket by adding one entry to its table of vertical speeds and letting
 * tweens change that entry over time. The trigger hands the player to Launch, which sets up the
 * bar, animation, entry and tweens, then switches the pickup off. The tweens and EndFlight share
 * one Flight record; EndFlight closes it and removes the entry when the time is up.
 */
#include "game/track/RocketBonus.h"

#include "engine/core/Engine.h"
#include "engine/time/Time.h"
#include "engine/tween/Tweens.h"
#include "game/runner/PlayerRunner.h"
#include "game/track/PickupStats.h"
#include "game/ui/DurationIndicatorsScreen.h"
#include "game/ui/UIManager.h"

namespace game {

void RocketBonus::Bind(engine::SettingsBinder& b) {
    b("flyDuration", flyDuration)("maxHeight", maxHeight)("collider", collider)("fallDuration", fallDuration)(
        "_rocketAnimate", _rocketAnimate)("rocketBarIcon", rocketBarIcon);
}

// One flight's vertical-speed entry. The tweens write it only until the flight has ended: a last
// tween update after the removal must not put the key back, which would pin the runner's vertical
// speed at 0 for good.
struct RocketBonus::Flight {
    engine::Ref<PlayerRunner> player;
    engine::Guid key;
    bool ended = false;
    void Write(float v) const {
        if (ended) return;
        if (PlayerRunner* p = player.Get()) p->innerYVelocityApplicant[key] = v;
    }
};

void RocketBonus::OnTriggerEnter(engine::Collider& other) {
    if (!other.CompareTag("MainPlayer")) return;
    PlayerRunner* player = other.gameObject()->GetComponent<PlayerRunner>();
    if (!player) return;
    Launch(*player);
}

void RocketBonus::Launch(PlayerRunner& player) {
    DurationIndicatorsScreen* bars = nullptr;
    if (UIManager* ui = UIManager::Get()) bars = ui->GetScreen<DurationIndicatorsScreen>();
    using BarType = DurationIndicatorsScreen::BarType;
    // The HUD bar doubles as the mark of a flight in progress, so this test must come before
    // AddProgressBar. Returning here leaves the pickup untouched and still usable.
    if (bars && bars->HasIndicator(BarType::Rocket)) return;
    if (player.IsMainPlayer) PickupStats::Add(PickupStats::RocketBonus);
    const float total = flyDuration + fallDuration;
    if (bars) bars->AddProgressBar(BarType::Rocket, rocketBarIcon, total);
    if (engine::Collider* c = collider.Get()) c->SetEnabled(false);
    auto flight = std::make_shared<Flight>();
    flight->player = &player;
    flight->key = engine::Guid::NewGuid();
    if (auto* a = player.playerAnimator.Get()) a->ActivateRocketAnimation();
    // Gives the runner its starting speed before the first tween update: with maxHeight 30 the
    // entry begins at 10.
    player.innerYVelocityApplicant[flight->key] = maxHeight / 3.f;

    auto write = [flight](float v) { flight->Write(v); };
    // maxHeight is used as a speed: 30 gives 10 rising to 30 over flyDuration, then falling to 0
    // over fallDuration. The lambdas capture copies, so no tween reaches back into the pickup.
    float top = maxHeight, start = maxHeight / 3.f;
    engine::Sequence climb = engine::Tweens::NewSequence();
    climb
        .Append(engine::Tweens::To([start] { return start; }, write, top, flyDuration).SetEase(engine::Ease::InOutSine))
        .Append(engine::Tweens::To([top] { return top; }, write, 0.f, fallDuration));
    // Started on the engine because this object is deactivated below, while the entry still has to
    // be removed later.
    engine::Engine::Current().routines().Start(EndFlight(flight, total), nullptr);
    if (RocketAnimate* rocket = _rocketAnimate.Get()) rocket->connectToTaarget(&player, total);
    player.IgnoreYVelocityClamp = true;
    gameObject()->SetActive(false);
}

engine::Routine RocketBonus::EndFlight(std::shared_ptr<Flight> flight, float seconds) {
    // Counted in the fixed-step loop on real time, so the removal lands on a physics step.
    const float end = engine::Time::unscaledTime() + seconds;
    while (engine::Time::unscaledTime() < end) co_await engine::WaitFixedStep();
    // Closing the record turns Write into a no-op, so the erase below is final even if a tween is
    // still running.
    flight->ended = true;
    if (PlayerRunner* p = flight->player.Get()) p->innerYVelocityApplicant.erase(flight->key);
}

}  // namespace game
