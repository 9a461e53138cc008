/*
 * Checks how screens register with the UI manager, show and hide, using two small test screens and
 * a new engine in each test. MakeScreen builds a manager and a screen; when the screen starts it
 * hands itself to the manager under its own type. Show and Hide flip mustBeVisible and start the
 * screen's routines, and the canvas goes off only once the hide routine has ended. The tests
 * therefore step frames and compare the canvas with the counters.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Canvas.h"
#include "game/ui/UIManager.h"
#include "game/ui/UIScreen.h"

namespace {

using engine::GameObject;

// A screen whose routines take a set number of frames, counting how often each ran.
class FramesScreen : public game::UIScreen {
    ENGINE_COMPONENT(FramesScreen)
public:
    // Hiding takes longer than showing so that a test can stop in the middle of a hide.
    int showFrames = 1, hideFrames = 3;
    // hides counts routines begun and hidesFinished those that got past their wait, so a gap
    // between the two means a hide is still pending.
    int starts = 0, shows = 0, hides = 0, hidesFinished = 0;

protected:
    void OnStart() override {
        ++starts;
        // With no manager the screen still counts its start but registers nowhere.
        if (manager) manager->RegisterScreen<FramesScreen>(this);
    }
    engine::Routine OnShow() override {
        ++shows;
        co_await engine::WaitFrames{showFrames};
    }
    engine::Routine OnHide() override {
        ++hides;
        co_await engine::WaitFrames{hideFrames};
        ++hidesFinished;
    }
};

class OtherScreen : public game::UIScreen {
    ENGINE_COMPONENT(OtherScreen)
protected:
    // Reads the static instance without a check, so a manager must be awake before this screen
    // starts.
    void OnStart() override { game::UIManager::Instance->RegisterScreen<OtherScreen>(this); }
    engine::Routine OnShow() override { co_await engine::NextFrame(); }
    engine::Routine OnHide() override { co_await engine::NextFrame(); }
};

// Builds manager + screen the way a template does: the tree exists before anything wakes.
FramesScreen* MakeScreen(bool deactivateOnStart, GameObject** canvasOut = nullptr) {
    GameObject* managerObject = GameObject::Create("UI");
    managerObject->AddComponent<game::UIManager>();
    GameObject* screenObject = GameObject::Create("Screen");
    GameObject* canvas = GameObject::Create("Canvas", &screenObject->transform());
    // Kept inactive while it is put together: on an active object AddComponent would start the
    // screen at once, before domainCanvas and deactivateOnStart are set.
    screenObject->SetActive(false);
    auto* screen = screenObject->AddComponent<FramesScreen>();
    screen->domainCanvas = canvas->AddComponent<engine::Canvas>();
    screen->deactivateOnStart = deactivateOnStart;
    screenObject->SetActive(true);
    if (canvasOut) *canvasOut = canvas;
    return screen;
}

TEST(ScreenFramework, ScreensRegisterUnderTheirTypeWhenCreated) {
    engine::Engine eng;
    FramesScreen* screen = MakeScreen(false);
    auto* ui = game::UIManager::Instance.Get();
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(screen->manager.Get(), ui);
    EXPECT_EQ(ui->GetScreen<FramesScreen>(), screen);
    EXPECT_EQ(ui->GetScreen<OtherScreen>(), nullptr) << "an unregistered type reads as no screen";
    EXPECT_FALSE(ui->IsVisible<FramesScreen>());
}

TEST(ScreenFramework, SecondScreenOfATypeKeepsTheFirst) {
    engine::Engine eng;
    FramesScreen* first = MakeScreen(false);
    GameObject* again = GameObject::Create("Again");
    auto* second = again->AddComponent<FramesScreen>();
    // The object is active, so the screen has already started and tried to register by the time
    // the lookup below runs.
    EXPECT_EQ(second->starts, 1);
    EXPECT_EQ(game::UIManager::Instance->GetScreen<FramesScreen>(), first);
}

TEST(ScreenFramework, DeactivateOnStartRegistersButHides) {
    engine::Engine eng;
    GameObject* canvas = nullptr;
    FramesScreen* screen = MakeScreen(true, &canvas);
    EXPECT_EQ(screen->starts, 1);
    EXPECT_FALSE(canvas->activeSelf());
    EXPECT_EQ(game::UIManager::Instance->GetScreen<FramesScreen>(), screen);
    EXPECT_EQ(screen->shows, 0);
    screen->Show();
    EXPECT_TRUE(canvas->activeSelf());
    EXPECT_TRUE(game::UIManager::Instance->IsVisible<FramesScreen>());
    EXPECT_EQ(screen->shows, 1);
}

TEST(ScreenFramework, HideSwitchesTheCanvasOffWhenItsRoutineEnds) {
    engine::Engine eng;
    GameObject* canvas = nullptr;
    FramesScreen* screen = MakeScreen(false, &canvas);
    screen->Show();
    eng.RunFrames(2);
    screen->Hide();
    EXPECT_FALSE(screen->mustBeVisible);
    EXPECT_EQ(screen->hides, 1);
    // The hide waits 3 frames: after these 2 it is still running, and after the next 2 it has
    // ended.
    eng.RunFrames(2);
    EXPECT_TRUE(canvas->activeSelf()) << "still animating out";
    eng.RunFrames(2);
    EXPECT_EQ(screen->hidesFinished, 1);
    EXPECT_FALSE(canvas->activeSelf());
}

TEST(ScreenFramework, ShowDuringAPendingHideIsUndoneByTheHide) {
    engine::Engine eng;
    GameObject* canvas = nullptr;
    FramesScreen* screen = MakeScreen(false, &canvas);
    screen->Hide();
    // One frame into the 3-frame hide. Show turns the flag back on but does not cancel the waiting
    // routine, and the five frames after it are enough for that routine to finish.
    eng.RunFrames(1);
    screen->Show();
    EXPECT_TRUE(canvas->activeSelf());
    EXPECT_TRUE(screen->mustBeVisible);
    eng.RunFrames(5);
    EXPECT_EQ(screen->hidesFinished, 1);
    EXPECT_FALSE(canvas->activeSelf()) << "the earlier hide still ends by switching the canvas off";
    EXPECT_TRUE(screen->mustBeVisible) << "the flag follows the last call";
}

TEST(ScreenFramework, HideOfAnInactiveCanvasOnlyClearsTheFlag) {
    engine::Engine eng;
    FramesScreen* screen = MakeScreen(true);
    // Set by hand so that Hide has something to clear. The canvas is already off from
    // deactivateOnStart, so no hide routine starts.
    screen->mustBeVisible = true;
    screen->Hide();
    eng.RunFrames(4);
    EXPECT_FALSE(screen->mustBeVisible);
    EXPECT_EQ(screen->hides, 0);
}

TEST(ScreenFramework, ScreenWokenBeforeTheManagerStillFindsIt) {
    engine::Engine eng;
    // One tree, screen first: its Awake runs before the manager's.
    GameObject* root = GameObject::Create("Root");
    // Holds both components asleep until the whole tree is in place. Waking it in one go is what
    // puts the screen ahead of the manager.
    root->SetActive(false);
    GameObject* screenObject = GameObject::Create("Screen", &root->transform());
    GameObject* managerObject = GameObject::Create("UI", &root->transform());
    auto* screen = screenObject->AddComponent<OtherScreen>();
    auto* ui = managerObject->AddComponent<game::UIManager>();
    root->SetActive(true);
    EXPECT_EQ(screen->manager.Get(), ui);
    EXPECT_EQ(ui->GetScreen<OtherScreen>(), screen);
}

TEST(ScreenFramework, ADestroyedManagerIsNoLongerTheInstance) {
    {
        // The inner scope ends the engine, and the manager with it, before the last check.
        // Instance is static and outlives both, so it has to read as empty by then.
        engine::Engine eng;
        MakeScreen(false);
        ASSERT_TRUE(game::UIManager::Instance);
    }
    EXPECT_FALSE(game::UIManager::Instance);
}

}  // namespace
