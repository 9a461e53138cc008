/*
 * Chooses which look a runner shows, either by activating one object out of `skins` or by passing
 * a colour skin number to `rig`. Awake makes a random choice and shows it at once, while SetSkin
 * replaces it after a short wait. Both end in Apply, which decides between objects and rig.
 */
#include "game/runner/SkinSelector.h"
#include "engine/core/Random.h"

#include <random>

#include "engine/anim/CharacterRig.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace game {

void SkinSelector::Bind(engine::SettingsBinder& b) { b("skins", skins)("selectedIndex", selectedIndex)("rig", rig); }

// Skin objects take precedence: the rig's built-in skins count only when the list is empty.
int SkinSelector::skinCount() const {
    if (!skins.empty()) return static_cast<int>(skins.size());
    return rig ? static_cast<int>(engine::CharacterRig::Skins().size()) : 0;
}

void SkinSelector::Awake() {
    int n = skinCount();
    if (n == 0) return;
    if (!skins.empty() && skins[0]) skins[0]->SetActive(false);
    // The upper bound is exclusive, so three skins give 0, 1 or 2.
    selectedIndex = engine::Random::Range(0, n);
    Apply(selectedIndex);
}

void SkinSelector::Apply(int index) {
    if (!skins.empty()) {
        // Checked before anything is hidden, so a bad index leaves the current look in place.
        if (index < 0 || index >= static_cast<int>(skins.size())) return;
        for (auto& s : skins)
            if (s) s->SetActive(false);
        if (skins[static_cast<size_t>(index)]) skins[static_cast<size_t>(index)]->SetActive(true);
        return;
    }
    if (auto* r = rig.Get()) r->SetSkin(index);
}

void SkinSelector::SetSkin(int index) {
    if (index < 0 || index >= skinCount()) return;
    // Recorded at once, so a reader of selectedIndex gets the new choice before the delayed switch
    // shows it.
    selectedIndex = index;
    if (gameObject()->activeInHierarchy())
        StartRoutine(SetSkinLater(index));
    else
        Apply(index);
}

engine::Routine SkinSelector::SetSkinLater(int index) {
    co_await engine::WaitRealSeconds(0.1f);
    Apply(index);
}

}  // namespace game
