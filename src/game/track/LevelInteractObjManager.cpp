/*
 * Chooses which of the level's interactive objects are shown. It collects them from all chunks
 * into one list per kind, switches every one off, then draws a set number of each kind at random
 * and switches those on. The lists and the summed length are rebuilt on each call, so a repeated
 * call makes a fresh choice.
 */
#include "game/track/LevelInteractObjManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "game/visual/TweenAnimation.h"

namespace game {

namespace {
// Inactive children are included, because the objects are still switched off at this point.
void PlayOnStart(engine::GameObject* go) {
    std::vector<TweenAnimation*> anims;
    go->GetComponentsInChildren(anims, true);
    for (TweenAnimation* a : anims) a->autoPlay = true;
}
}  // namespace

bool LevelInteractObjManager::ActivateRandomObjects() {
    if (chunks.empty()) return false;
    boosts.clear();
    mashkas.clear();
    rockets.clear();
    dinos.clear();
    dynamicObjects.clear();
    currentActiveObjects.clear();
    sum = 0.f;
    for (const auto& ref : chunks) {
        const ChunkTemplate* c = ref.Get();
        if (!c) continue;
        boosts.insert(boosts.end(), c->speedsBoost.begin(), c->speedsBoost.end());
        mashkas.insert(mashkas.end(), c->mashka.begin(), c->mashka.end());
        rockets.insert(rockets.end(), c->rockets.begin(), c->rockets.end());
        dinos.insert(dinos.end(), c->dino_TRex.begin(), c->dino_TRex.end());
        dynamicObjects.insert(dynamicObjects.end(), c->dynamicProps.begin(), c->dynamicProps.end());
        // The end floors' local z values add up to the level's length: 100, 120 and 80 give 300,
        // so half is 150 below.
        if (const engine::GameObject* end = c->endFloor.Get()) sum += end->transform().localPosition().z;
    }
    for (auto* list : {&boosts, &mashkas, &rockets, &dinos, &dynamicObjects})
        for (auto& o : *list)
            if (engine::GameObject* go = o.Get()) go->SetActive(false);

    const float half = sum / 2.f;
    auto pick = [&](const std::vector<engine::Ref<engine::GameObject>>& all, int count, bool firstHalf, bool play) {
        std::vector<engine::GameObject*> candidates;
        for (const auto& o : all)
            if (engine::GameObject* go = o.Get(); go && (!firstHalf || go->transform().position().z < half))
                candidates.push_back(go);
        // Too few candidates means none are shown, not fewer: with a count of 3 and two
        // candidates, this kind is left out.
        if (count <= 0 || static_cast<int>(candidates.size()) < count) return;
        // Candidates stay in the list: the same object can be drawn twice.
        for (int i = 0; i < count; ++i) {
            engine::GameObject* go =
                candidates[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(candidates.size())))];
            // Set before activation, so that the flag is already in place when the object's
            // animations come on.
            if (play) PlayOnStart(go);
            go->SetActive(true);
            currentActiveObjects.emplace_back(go);
        }
    };
    pick(boosts, countBoosts, false, false);
    pick(dynamicObjects, countDynamicObject, false, false);
    // Rockets and dinos are drawn only from objects whose world z is below half the length; the
    // other kinds may come from anywhere.
    pick(mashkas, countMashek, false, true);
    pick(rockets, countRockets, true, true);
    pick(dinos, countDino, true, false);
    return true;
}

}  // namespace game
