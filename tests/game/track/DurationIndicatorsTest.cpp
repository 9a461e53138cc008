// The indicator column on the real engine clock: bars time themselves on fixed steps, fade and
// slide on frames, and stack by age.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/content/ComponentRegistry.h"
#include "engine/content/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/time/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RegisterUi.h"
#include "game/RegisterGame.h"
#include "game/ui/DurationIndicatorsScreen.h"
#include "game/ui/DurationProgressBar.h"
#include "game/ui/UIManager.h"

namespace {

using engine::GameObject;
using engine::Json;
using game::DurationIndicatorsScreen;
using game::DurationProgressBar;
using BarType = DurationIndicatorsScreen::BarType;

class Indicators : public ::testing::Test {
protected:
    engine::Engine eng;
    DurationIndicatorsScreen* screen = nullptr;
    engine::TemplateRef icon{"TestIcon"};
    // Whether the screen builds both test icons into its bars as it makes them.
    bool prepareIcons = false;
    static constexpr float kRows[3] = {700.f, 640.f, 580.f};
    // Where the canvas has put the markers (it lays its children out on its first frame).
    float Row(int i) const { return screen->markers[static_cast<size_t>(i)]->position().y; }
    float SlotX() const { return screen->markers.back()->position().x; }

    void SetUp() override {
        engine::Log::SetQuiet(true);
        engine::Content::Get().Clear();
        engine::RegisterUiComponents();
        RegisterGameComponents();
        Json bar = Json::parse(R"({"name": "Bar",
            "components": [{"type": "CanvasGroup", "alpha": 0},
                           {"type": "DurationProgressBar", "group": "", "fill": "Fill", "icon": "Icon"}],
            "children": [{"name": "Fill", "components": [{"type": "Image"}]}, {"name": "Icon"}]})");
        auto errors = engine::Content::Get().AddTemplate("TestBar", bar);
        ASSERT_TRUE(errors.ok()) << errors.Joined();
        ASSERT_TRUE(engine::Content::Get().AddTemplate("TestIcon", {{"name", "Glyph"}}).ok());
        ASSERT_TRUE(engine::Content::Get().AddTemplate("OtherIcon", {{"name", "Wheel"}}).ok());

        GameObject::Create("UI")->AddComponent<game::UIManager>();
        GameObject* root = GameObject::Create("Indicators");
        root->SetActive(false);
        root->AddComponent<engine::Canvas>();
        screen = root->AddComponent<DurationIndicatorsScreen>();
        for (float y : kRows) {
            GameObject* m = GameObject::Create("Marker", &root->transform());
            m->transform().SetPosition({100.f, y, 0.f});
            screen->markers.push_back(&m->transform());
        }
        GameObject* spawn = GameObject::Create("Spawn", &root->transform());
        spawn->transform().SetPosition({-200.f, 700.f, 0.f});
        screen->spawnPoint = &spawn->transform();
        screen->barsDomain = &GameObject::Create("Bars", &root->transform())->transform();
        screen->progressBarTemplate = engine::TemplateRef{"TestBar"};
        screen->slideSpeed = 5.f;
        if (prepareIcons) screen->barIcons = {icon, engine::TemplateRef{"OtherIcon"}};
        root->SetActive(true);
        Frames(1);
    }
    void TearDown() override {
        engine::Content::Get().Clear();
        engine::Log::SetQuiet(false);
    }

    // One fixed step per frame, so game time advances in whole steps.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) eng.Frame(eng.time().fixedDeltaTime);
    }
    void Seconds(float s) { Frames(static_cast<int>(std::lround(s / eng.time().fixedDeltaTime))); }
};

TEST_F(Indicators, BarEmptiesOverItsDurationThenLeavesWithinHalfASecond) {
    DurationProgressBar* bar = screen->AddProgressBar(BarType::Boost, icon, 3.f);
    ASSERT_NE(bar, nullptr);
    engine::Ref<DurationProgressBar> ref(bar);
    EXPECT_EQ(bar->transform().Find("Icon/Glyph") != nullptr, true) << "the icon is built in the bar's slot";
    Seconds(0.5f);
    EXPECT_NEAR(bar->transform().position().x, SlotX(), 0.5f) << "slid in to the markers' x in 0.25 s";
    EXPECT_GT(bar->group->alpha, 0.3f) << "fading in";
    Seconds(2.4f);  // 2.9 s
    EXPECT_GT(bar->fillAmount(), 0.f);
    EXPECT_TRUE(screen->HasIndicator(BarType::Boost));
    Seconds(0.2f);  // 3.1 s: empty, leaving
    EXPECT_FLOAT_EQ(bar->fillAmount(), 0.f);
    EXPECT_TRUE(screen->HasIndicator(BarType::Boost)) << "a fading bar still counts";
    Seconds(0.34f);  // 3.44 s
    EXPECT_TRUE(screen->HasIndicator(BarType::Boost));
    EXPECT_LT(bar->transform().position().x, SlotX() - 50.f) << "sliding back toward the spawn point";
    Seconds(0.14f);  // 3.58 s
    EXPECT_FALSE(screen->HasIndicator(BarType::Boost));
    ASSERT_TRUE(ref) << "kept for a later effect";
    EXPECT_FALSE(ref->gameObject()->activeSelf()) << "switched off once it has left";
}

TEST_F(Indicators, RenewalRefillsInAQuarterSecondAndKeepsTheRow) {
    DurationProgressBar* bar = screen->AddProgressBar(BarType::Boost, icon, 3.f);
    float added = bar->addTime;
    Seconds(1.f);
    float before = bar->fillAmount();
    EXPECT_LT(before, 0.95f);
    Seconds(0.5f);
    EXPECT_EQ(screen->AddProgressBar(BarType::Boost, icon, 3.f), bar) << "the same bar is renewed";
    Seconds(0.1f);
    EXPECT_GT(bar->fillAmount(), before) << "refilling";
    Seconds(0.16f);  // 0.26 s after the renewal: full again, then emptying over 2.75 s
    EXPECT_GT(bar->fillAmount(), 0.97f);
    EXPECT_FLOAT_EQ(bar->_duration, 2.75f);
    EXPECT_FLOAT_EQ(bar->addTime, added);
    EXPECT_EQ(bar->transform().Find("Icon")->childCount(), 1u) << "a renewal does not add an icon";
    Seconds(2.7f);  // 2.96 s after the renewal
    EXPECT_GT(bar->fillAmount(), 0.f);
    Seconds(0.5f);  // 3.46 s
    EXPECT_TRUE(screen->HasIndicator(BarType::Boost));
    Seconds(0.12f);  // 3.58 s
    EXPECT_FALSE(screen->HasIndicator(BarType::Boost));
}

TEST_F(Indicators, RenewalShorterThanTheRefillEmptiesAtOnceAfterIt) {
    DurationProgressBar* bar = screen->AddProgressBar(BarType::Rocket, icon, 2.f);
    Seconds(1.f);
    screen->AddProgressBar(BarType::Rocket, icon, 0.1f);
    EXPECT_FLOAT_EQ(bar->_duration, 0.f);
    Seconds(0.24f);
    EXPECT_GT(bar->fillAmount(), 0.9f);
    Seconds(0.06f);  // 0.3 s: full reached, emptied at once, leaving
    EXPECT_FLOAT_EQ(bar->fillAmount(), 0.f);
    Seconds(0.56f);
    EXPECT_FALSE(screen->HasIndicator(BarType::Rocket));
}

TEST_F(Indicators, BarWithAHideConditionWaitsEmptyForIt) {
    bool onFoot = false;
    DurationProgressBar* bar = screen->AddProgressBar(BarType::Mount, icon, 1.f);
    bar->SetHideCondition([&] { return onFoot; });
    Seconds(3.f);
    EXPECT_FLOAT_EQ(bar->fillAmount(), 0.f);
    EXPECT_TRUE(screen->HasIndicator(BarType::Mount)) << "empty but waiting";
    EXPECT_NEAR(bar->transform().position().x, SlotX(), 0.5f);
    onFoot = true;
    Seconds(0.1f);
    EXPECT_TRUE(screen->HasIndicator(BarType::Mount));
    Seconds(0.5f);
    EXPECT_FALSE(screen->HasIndicator(BarType::Mount));
}

TEST_F(Indicators, ColumnStacksByAgeAndClosesTheGapAtSlideSpeed) {
    DurationProgressBar* boost = screen->AddProgressBar(BarType::Boost, icon, 1.f);
    Seconds(0.1f);
    DurationProgressBar* rocket = screen->AddProgressBar(BarType::Rocket, icon, 5.f);
    Seconds(0.1f);
    DurationProgressBar* mount = screen->AddProgressBar(BarType::Mount, icon, 5.f);
    Seconds(0.8f);  // 1.0 s: the boost's fill runs out now
    EXPECT_NEAR(boost->transform().position().y, Row(0), 0.5f);
    EXPECT_NEAR(rocket->transform().position().y, Row(1), 1.f);
    EXPECT_NEAR(mount->transform().position().y, Row(2), 2.f);
    Seconds(0.6f);  // the boost has gone
    ASSERT_FALSE(screen->HasIndicator(BarType::Boost));
    // From here each frame closes slideSpeed × Δt of the remaining gap.
    float y0 = rocket->transform().position().y;
    Frames(1);
    float y1 = rocket->transform().position().y;
    float k = 5.f * eng.time().fixedDeltaTime;
    EXPECT_NEAR(y1, y0 + (Row(0) - y0) * k, 0.01f);
    Seconds(2.f);
    EXPECT_NEAR(rocket->transform().position().y, Row(0), 0.5f);
    EXPECT_NEAR(mount->transform().position().y, Row(1), 0.5f);
}

TEST_F(Indicators, ClearDuringTheSlideInRemovesEverythingAtOnce) {
    DurationProgressBar* bar = screen->AddProgressBar(BarType::Boost, icon, 3.f);
    engine::Ref<DurationProgressBar> ref(bar);
    Frames(5);
    ASSERT_LT(bar->transform().position().x, SlotX() - 1.f) << "still sliding in";
    screen->Clear();
    EXPECT_FALSE(screen->HasIndicator(BarType::Boost));
    EXPECT_FALSE(bar->gameObject()->activeInHierarchy()) << "gone from the column at once";
    Frames(1);
    ASSERT_TRUE(ref);
    EXPECT_FALSE(ref->gameObject()->activeSelf()) << "kept switched off";
    DurationProgressBar* fresh = screen->AddProgressBar(BarType::Boost, icon, 3.f);
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(screen->HasIndicator(BarType::Boost));
    EXPECT_FLOAT_EQ(fresh->fillAmount(), 1.f);
    Seconds(3.6f);
    EXPECT_FALSE(screen->HasIndicator(BarType::Boost)) << "the new bar times itself as usual";
}

TEST_F(Indicators, AKeptBarShowsTheNextEffectAsANewOneWould) {
    // The screen builds its bars when it starts; an effect takes one of them, and a bar that
    // left shows a later effect without anything of the one before.
    const size_t spares = screen->spareCount();
    EXPECT_EQ(spares, static_cast<size_t>(DurationIndicatorsScreen::kSpareBars));
    DurationProgressBar* mount = screen->AddProgressBar(BarType::Mount, icon, 1.f);
    ASSERT_NE(mount, nullptr);
    EXPECT_EQ(screen->spareCount(), spares - 1) << "a kept bar, not a new one";
    bool onFoot = false;
    mount->SetHideCondition([&] { return onFoot; });
    Seconds(2.f);  // empty, slid in, faded in, waiting for its condition
    ASSERT_FLOAT_EQ(mount->fillAmount(), 0.f);
    ASSERT_GT(mount->group->alpha, 0.9f);
    screen->Clear();  // the player died
    Frames(1);
    // The boost takes the mount's bar, whose icon it replaces; the others take the bars made at
    // the start. The column holds no more bars than it was given.
    std::vector<DurationProgressBar*> shown;
    for (BarType type : {BarType::Boost, BarType::Rocket, BarType::Mount}) {
        DurationProgressBar* bar =
            screen->AddProgressBar(type, type == BarType::Boost ? engine::TemplateRef{"OtherIcon"} : icon, 1.f);
        ASSERT_NE(bar, nullptr);
        shown.push_back(bar);
    }
    EXPECT_EQ(screen->spareCount(), 0u);
    EXPECT_NE(std::find(shown.begin(), shown.end(), mount), shown.end()) << "the mount's bar shows again";
    for (DurationProgressBar* bar : shown) {
        EXPECT_FLOAT_EQ(bar->fillAmount(), 1.f);
        EXPECT_FLOAT_EQ(bar->group->alpha, 0.f) << "fades in from its template's alpha";
        EXPECT_NEAR(bar->transform().position().x, screen->spawnPoint->position().x, 1e-3f)
            << "slides in from the spawn point";
        engine::Transform* slot = bar->transform().Find("Icon");
        ASSERT_NE(slot, nullptr);
    }
    DurationProgressBar* boost = shown.front();
    EXPECT_EQ(boost, mount) << "the bar that left last goes first";
    Frames(1);  // the replaced icon has gone
    engine::Transform* slot = boost->transform().Find("Icon");
    ASSERT_EQ(slot->childCount(), 1u) << "one icon";
    EXPECT_EQ(slot->GetChild(0)->gameObject()->name, "Wheel") << "the boost's own icon";
    Seconds(1.6f);
    // No hide condition came along: every bar left when its fill ran out.
    EXPECT_FALSE(screen->HasIndicator(BarType::Rocket));
    EXPECT_FALSE(screen->HasIndicator(BarType::Mount));
    EXPECT_FALSE(screen->HasIndicator(BarType::Boost));
    EXPECT_EQ(screen->spareCount(), static_cast<size_t>(DurationIndicatorsScreen::kSpareBars));
}

// Icons the level's effects show are built into every bar when the bar is made: an effect shows
// its icon without building one, a bar that shows another effect's icon later puts the first one
// away (switched off, out of the slot) and shows the kept one, and the slot never holds two.
class PreparedIcons : public Indicators {
protected:
    void SetUp() override {
        prepareIcons = true;
        Indicators::SetUp();
    }
};

TEST_F(PreparedIcons, ABarShowsAKeptIconAndPutsAwayTheOneBefore) {
    const engine::TemplateRef other{"OtherIcon"};
    auto shownIcon = [](DurationProgressBar* bar) -> GameObject* {
        engine::Transform* slot = bar->transform().Find("Icon");
        if (!slot || slot->childCount() != 1) {
            ADD_FAILURE() << "the slot holds " << (slot ? slot->childCount() : 0) << " icons";
            return nullptr;
        }
        return slot->GetChild(0)->gameObject();
    };
    DurationProgressBar* bar = screen->AddProgressBar(BarType::Boost, icon, 1.f);
    ASSERT_NE(bar, nullptr);
    GameObject* glyph = shownIcon(bar);
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(glyph->name, "Glyph");
    EXPECT_TRUE(glyph->activeInHierarchy());
    // The other icon waits in the same bar, switched off and out of the slot.
    engine::Transform* wheel = bar->transform().Find("Wheel");
    ASSERT_NE(wheel, nullptr) << "built when the bar was made";
    EXPECT_FALSE(wheel->gameObject()->activeSelf());
    for (const char* kind : {"other effect", "first effect again"}) {
        SCOPED_TRACE(kind);
        const bool first = std::string(kind) == "first effect again";
        screen->Clear();
        Frames(1);
        DurationProgressBar* again = screen->AddProgressBar(BarType::Rocket, first ? icon : other, 1.f);
        ASSERT_EQ(again, bar) << "the bar that left last goes first";
        GameObject* shown = shownIcon(again);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown, first ? glyph : wheel->gameObject()) << "the kept icon, not a new one";
        EXPECT_TRUE(shown->activeInHierarchy());
        GameObject* away = first ? wheel->gameObject() : glyph;
        EXPECT_FALSE(away->activeSelf()) << "the icon before is switched off";
        EXPECT_EQ(away->transform().parent(), &bar->transform()) << "and put beside the slot";
        Frames(1);
        EXPECT_EQ(shownIcon(again), shown) << "nothing replaces it a frame later";
    }
}

}  // namespace
