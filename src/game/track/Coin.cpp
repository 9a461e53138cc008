/*
 * Handles a coin from its spin to its pickup. A touch by the main player is counted and paid at
 * once, while the coin itself lives on for the short flight and is destroyed at its end.
 */
#include "game/track/Coin.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/tween/Tweens.h"
#include "game/race/PlayerRespawn.h"
#include "game/runner/PlayerRunner.h"
#include "game/track/PickupStats.h"

#include "engine/anim/Animator.h"

namespace game {

void Coin::Bind(engine::SettingsBinder& b) { b("offset", offset)("sphere", sphere); }

void Coin::OnEnable() {
    // Neighbouring coins spin out of step.
    if (auto* animator = GetComponent<engine::Animator>())
        animator->SetFloat("offset", std::fabs(std::sin(transform().position().z)));
}

void Coin::OnTriggerEnter(engine::Collider& other) {
    if (!other.CompareTag("MainPlayer")) return;
    // The switched-off sphere doubles as the mark of a collected coin, so a second entry pays
    // nothing.
    if (sphere && !sphere->enabled()) return;
    if (sphere) sphere->SetEnabled(false);
    PickupStats::Add(PickupStats::Coin);
    if (PlayerRespawn* session = PlayerRespawn::Instance.Get())
        if (PlayerRunner* player = session->currentPlayer.Get()) player->addMoney();
    // Parented first, so that local zero is the runner's own origin and the flight follows a
    // moving runner.
    transform().SetParent(&other.gameObject()->transform(), true);
    // As a child of the runner the coin can be destroyed before the flight ends, hence the checked
    // reference.
    engine::Ref<engine::GameObject> self(gameObject());
    engine::Tweens::MoveLocal(transform(), engine::Vec3(0.f), kFlySeconds).OnComplete([self] {
        if (self) engine::Destroy(self.Get());
    });
    engine::Tweens::Scale(transform(), 0.f, kFlySeconds);
}

}  // namespace game
