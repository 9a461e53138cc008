/*
 * Loads scenes through a builder callback that fills a scene for a build index, and checks when
 * the swap happens and which objects outlast it. Outside a frame LoadScene builds at once; called
 * during a frame it takes effect at that frame's end, and an async load completes in a later Frame
 * call. Objects of the old scene go, except those marked with DontDestroyOnLoad and their
 * children.
 */
#include <gtest/gtest.h>

#include "Recorder.h"

using namespace engine;

TEST(Scenes, AsyncLoadCompletesOnALaterFrameAndKeepsSurvivors) {
    Engine eng;
    int builds = 0;
    eng.scenes().SetSceneBuilder(
        [&](int index, Scene& scene) {
            ++builds;
            scene.NewObject(index == 0 ? "boot-object" : "level-object");
            // The count after the callback bounds the valid indexes: 2 allows 0 and 1.
            return true;
        },
        2);
    ASSERT_TRUE(eng.scenes().LoadScene(0));  // outside a frame: at once
    EXPECT_NE(FindGameObject("boot-object"), nullptr);

    // A Ref turns false once its object is destroyed, so it can be tested after the load, when a
    // raw pointer might dangle.
    Ref<GameObject> keeper = GameObject::Create("keeper");
    DontDestroyOnLoad(keeper.Get());
    // Not marked itself: it survives through its parent.
    Ref<GameObject> child = GameObject::Create("keeper-child", &keeper->transform());
    Ref<GameObject> doomed = GameObject::Create("doomed");

    eng.RunFrames(3);
    auto op = eng.scenes().LoadSceneAsync(1);
    bool callbackRan = false;
    // Stores isDone rather than true, which shows the flag is already set when callbacks run.
    op->completed.push_back([&](AsyncOperation& o) { callbackRan = o.isDone; });
    EXPECT_FALSE(op->isDone);
    EXPECT_EQ(builds, 1);
    eng.Frame(1.f / 60.f);
    EXPECT_TRUE(op->isDone);
    EXPECT_TRUE(callbackRan);
    EXPECT_EQ(builds, 2);
    EXPECT_FALSE(doomed);
    EXPECT_TRUE(keeper);
    EXPECT_TRUE(child);
    EXPECT_EQ(FindGameObject("boot-object"), nullptr);
    EXPECT_NE(FindGameObject("level-object"), nullptr);
    EXPECT_EQ(eng.scenes().activeScene().buildIndex, 1);
    EXPECT_NEAR(Time::timeSinceLevelLoad(), 0.f, 1e-6);
    eng.RunFrames(30);
    // RunFrames without a length steps 1/60 s, so 30 frames make 0.5 s since the load.
    EXPECT_NEAR(Time::timeSinceLevelLoad(), 0.5f, 1e-4);
}

TEST(Scenes, SyncLoadInsideAFrameHappensAtItsEnd) {
    CallLog log;  // outlives the engine, whose teardown still logs
    Engine eng;
    eng.scenes().SetSceneBuilder(
        [](int, Scene& s) {
            s.NewObject("fresh");
            return true;
        },
        1);
    ASSERT_TRUE(eng.scenes().LoadScene(0));
    Recorder* r = AddRecorder(GameObject::Create("loader"), log, "loader");
    bool loadedDuringUpdate = false;
    r->onUpdate = [&](Recorder&) {
        // Limited to the first frame, and the lookup comes after LoadScene returns: the loader is
        // still there, so its own Update can finish.
        if (Time::frameCount() == 1) {
            eng.scenes().LoadScene(0);
            loadedDuringUpdate = FindGameObject("loader") != nullptr;
        }
    };
    eng.Frame(0.f);
    EXPECT_TRUE(loadedDuringUpdate);
    EXPECT_EQ(FindGameObject("loader"), nullptr);
    EXPECT_EQ(log.Count("loader.OnDestroy"), 1);
}

TEST(Scenes, UnknownBuildIndexFails) {
    Engine eng;
    eng.scenes().SetSceneBuilder([](int, Scene&) { return true; }, 2);
    Log::SetQuiet(true);
    EXPECT_FALSE(eng.scenes().LoadScene(5));
    auto op = eng.scenes().LoadSceneAsync(-1);
    Log::SetQuiet(false);
    // A rejected async load is done at once, without a frame, so code waiting for isDone does not
    // hang; failed tells it from a success.
    EXPECT_TRUE(op->isDone);
    EXPECT_TRUE(op->failed);
}
