/*
 * Builds throwaway runners with a list of skin objects and checks which one the selector leaves
 * active. Both tests go through the same builder and then compare the skins' own active flags with
 * the selector's recorded index. The engine object must exist first, and frames must run for a
 * delayed switch to show.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "game/runner/SkinSelector.h"

namespace {

using engine::GameObject;

struct SkinnedRunner {
    std::vector<GameObject*> skins;
    game::SkinSelector* selector;
};

SkinnedRunner Make(int count) {
    SkinnedRunner r;
    GameObject* root = GameObject::Create("Runner");
    // Kept inactive until the selector has its full skin list, so activation never meets an empty
    // one.
    root->SetActive(false);
    for (int i = 0; i < count; ++i) {
        GameObject* s = GameObject::Create("Skin" + std::to_string(i), &root->transform());
        s->SetActive(i == 0);  // content shows the first skin; the rest start hidden
        r.skins.push_back(s);
    }
    r.selector = root->AddComponent<game::SkinSelector>();
    for (auto* s : r.skins) r.selector->skins.emplace_back(s);
    root->SetActive(true);
    return r;
}

// Leaves which untouched when no skin is active; with several, it holds the last index.
int VisibleCount(const SkinnedRunner& r, int* which) {
    int n = 0;
    for (size_t i = 0; i < r.skins.size(); ++i)
        if (r.skins[i]->activeSelf()) {
            ++n;
            *which = static_cast<int>(i);
        }
    return n;
}

TEST(SkinSelector, CreationShowsExactlyTheRandomlySelectedSkin) {
    engine::Engine eng;
    engine::Random::Seed(11);
    std::vector<bool> chosen(4, false);
    for (int i = 0; i < 40; ++i) {
        SkinnedRunner r = Make(4);
        int which = -1;
        ASSERT_EQ(VisibleCount(r, &which), 1);
        EXPECT_EQ(which, r.selector->selectedIndex);
        chosen[static_cast<size_t>(which)] = true;
    }
    EXPECT_EQ(std::count(chosen.begin(), chosen.end(), true), 4) << "every skin can be drawn";
}

TEST(SkinSelector, SetSkinSwitchesAfterATenthOfARealSecondAndRecordsIt) {
    engine::Engine eng;
    SkinnedRunner r = Make(3);
    // Always differs from the current skin: index 2 of 3 wraps to 0.
    int target = (r.selector->selectedIndex + 1) % 3;
    r.selector->SetSkin(target);
    EXPECT_EQ(r.selector->selectedIndex, target) << "a replacement runner reads the look it carries over";
    eng.RunFrames(3);  // 0.05 s
    int which = -1;
    // The comma operator counts first, then reads the updated which.
    EXPECT_NE((VisibleCount(r, &which), which), target);
    // Nine frames in total, 0.15 s, pass the tenth of a second.
    eng.RunFrames(6);
    ASSERT_EQ(VisibleCount(r, &which), 1);
    EXPECT_EQ(which, target);
}

}  // namespace
