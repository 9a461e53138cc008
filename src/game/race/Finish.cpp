#include "game/race/Finish.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/physics/BoxCollider.h"
#include "game/race/PlayerRespawn.h"
#include "game/runner/PlayerRunner.h"
#include "game/ui/MainScreen.h"
#include "game/ui/UIManager.h"

namespace game {

void Finish::OnTriggerEnter(engine::Collider& other) { Cross(*other.gameObject()); }

void Finish::FixedUpdate() {
    // Once the player is in, the bots sprint for the line (hundreds of units a second): a step
    // of a runner that fast is longer than the trigger is deep, so it is never inside the
    // trigger and would run on past the line unfinished. Such a crossing is found from where
    // the runner was the step before.
    auto* box = GetComponent<engine::BoxCollider>();
    PlayerRespawn* session = PlayerRespawn::Instance.Get();
    if (!box || !session) return;
    const engine::Bounds b = LineBounds(*box);
    // The list of this step is built in the one of two steps back, so a steady field
    // allocates nothing.
    std::vector<std::pair<engine::Ref<BaseRunner>, engine::Vec3>>& now = _nextPositions;
    now.clear();
    for (const auto& r : session->ActiveCharacters) {
        BaseRunner* runner = r.Get();
        if (!runner) continue;
        const engine::Vec3 p = runner->transform().position();
        now.emplace_back(r, p);
        if (runner->isFinished || runner->isDead) continue;
        for (const auto& [ref, before] : _lastPositions) {
            if (ref.Get() != runner) continue;
            if (before.z < b.min().z && p.z > b.max().z) {
                const float t = (b.center.z - before.z) / (p.z - before.z);
                const engine::Vec3 at = before + (p - before) * t;
                if (std::fabs(at.x - b.center.x) <= b.extents.x && std::fabs(at.y - b.center.y) <= b.extents.y)
                    Cross(*runner->gameObject());
            }
            break;
        }
    }
    _lastPositions.swap(now);
}

engine::Bounds Finish::LineBounds(const engine::BoxCollider& box) {
    const uint64_t stamp = box.transform().HierarchyStamp();
    if (&box != _measured || stamp != _measuredStamp || box.size() != _measuredSize ||
        box.center() != _measuredCenter) {
        _lineBounds = box.bounds();
        _measured = &box;
        _measuredStamp = stamp;
        _measuredSize = box.size();
        _measuredCenter = box.center();
    }
    return _lineBounds;
}

void Finish::Cross(engine::GameObject& object) {
    engine::GameObject* go = &object;
    const int layer = go->layer();
    if (layer != kRunnerLayer && layer != kInvincibleLayer && layer != kGhostLayer) return;
    if (PlayerRunner* player = go->GetComponent<PlayerRunner>()) {
        if (layer == kGhostLayer) return;
        // A player runner without the tag is one left behind by a mount swap.
        if (!go->CompareTag("MainPlayer")) return;
        player->StopOnFinish();
        if (UIManager* ui = UIManager::Get())
            if (MainScreen* hud = ui->GetScreen<MainScreen>()) hud->offInteractableButtonRestart();
        return;
    }
    // The only other runners are the bots.
    if (BaseRunner* bot = go->GetComponent<BaseRunner>()) bot->StopOnFinish();
}

}  // namespace game
