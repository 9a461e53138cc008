// A place pill is drawn only while its text has something to say: hidden until the race counter
// writes the first position, hidden again if the text is cleared.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UiText.h"
#include "game/ui/ShowWithText.h"

namespace {

using engine::GameObject;

TEST(ShowWithText, ThePillIsHiddenWhileItsTextIsEmpty) {
    engine::Engine eng;
    GameObject* pill = GameObject::Create("Pill");
    pill->SetActive(false);
    pill->AddComponent<engine::Canvas>();
    auto* group = pill->AddComponent<engine::CanvasGroup>();
    group->alpha = 1.f;  // as content might leave it: the text decides
    auto* text = GameObject::Create("Place", &pill->transform())->AddComponent<engine::UiText>();
    auto* show = pill->AddComponent<game::ShowWithText>();
    show->text = text;
    pill->SetActive(true);
    EXPECT_EQ(group->alpha, 0.f) << "an empty pill showed the moment it appeared";
    eng.Frame(1.f / 60.f);
    EXPECT_EQ(group->alpha, 0.f);
    text->SetText("3<size=12><color=#FDDF40>RD</color></size>");
    eng.Frame(1.f / 60.f);
    EXPECT_EQ(group->alpha, 1.f) << "the pill did not show its text";
    text->SetText("");
    eng.Frame(1.f / 60.f);
    EXPECT_EQ(group->alpha, 0.f);
}

}  // namespace
