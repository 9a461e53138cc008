/*
 * Checks when destroyed objects really go away, and which objects the find functions return.
 * Destroy only marks its target, which lives to the end of the frame or until a delay has passed,
 * while DestroyImmediate acts at once. Handles show the result by turning empty, and recorders
 * write their callbacks to a log that is declared before the engine so that it outlives it.
 */
#include <gtest/gtest.h>

#include "Recorder.h"

using namespace engine;

TEST(Destroy, DeferredToTheEndOfTheFrame) {
    CallLog log;  // outlives the engine, whose teardown still logs
    Engine eng;
    GameObject* go = GameObject::Create("victim");
    Ref<GameObject> handle = go;
    // The order -1 puts the killer's update ahead of the victim's, which has 1, so the victim is
    // already marked when its turn comes.
    Recorder* killer = AddRecorder(GameObject::Create("killer"), log, "killer", -1);
    killer->logUpdates = false;
    bool seenAliveAfterDestroy = false;
    killer->onUpdate = [&](Recorder&) {
        if (!handle) return;
        Destroy(handle.Get());
        seenAliveAfterDestroy = static_cast<bool>(handle);
    };
    AddRecorder(go, log, "victim", 1);
    eng.Frame(0.f);
    EXPECT_TRUE(seenAliveAfterDestroy) << "an object lives until the end of the frame";
    EXPECT_FALSE(handle) << "and reads as empty after it";
    EXPECT_EQ(log.Count("victim.Update"), 1) << "later components still update that frame";
    EXPECT_EQ(log.Count("victim.OnDestroy"), 1);
}

TEST(Destroy, AfterADelayInGameTime) {
    Engine eng;
    Ref<GameObject> go = GameObject::Create("timed");
    Destroy(go.Get(), 0.5f);
    // Half a second is 30 frames at 60 per second. The checks stand at 29 and 31, so rounding in
    // the summed time cannot decide the result.
    eng.RunFrames(29, 1.f / 60.f);
    EXPECT_TRUE(go);
    eng.RunFrames(2, 1.f / 60.f);
    EXPECT_FALSE(go);
}

TEST(Destroy, ChildrenAndComponentsGoWithTheirParent) {
    CallLog log;  // outlives the engine, whose teardown still logs
    Engine eng;
    GameObject* parent = GameObject::Create("p");
    GameObject* child = GameObject::Create("c", &parent->transform());
    Ref<GameObject> childRef = child;
    Ref<Recorder> rec = AddRecorder(child, log, "c");
    eng.Frame(0.f);
    DestroyImmediate(parent);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(rec);
    // Destroying the parent must disable and destroy the child's component exactly once each.
    EXPECT_EQ(log.Count("c.OnDisable"), 1);
    EXPECT_EQ(log.Count("c.OnDestroy"), 1);
    EXPECT_EQ(eng.scenes().activeScene().objectCount(), 0u);
}

TEST(Destroy, ComponentAloneLeavesItsObject) {
    CallLog log;  // outlives the engine, whose teardown still logs
    Engine eng;
    GameObject* go = GameObject::Create("o");
    Ref<Recorder> rec = AddRecorder(go, log, "r");
    Destroy(rec.Get());
    // Still there, because no frame has ended yet.
    EXPECT_TRUE(rec);
    eng.Frame(0.f);
    EXPECT_FALSE(rec);
    EXPECT_EQ(go->GetComponent<Recorder>(), nullptr);
    EXPECT_EQ(log.Count("r.OnDestroy"), 1);
}

TEST(DestroyDeathTest, UsingAnEmptyHandleIsACheckedError) {
    Engine eng;
    Ref<GameObject> go = GameObject::Create("gone");
    DestroyImmediate(go.Get());
    // The statement runs in a child process, which must die with this message; the test process
    // itself goes on.
    EXPECT_DEATH({ (void)go->name; }, "empty or destroyed object handle");
}

TEST(Find, ByTagAndByType) {
    CallLog log;  // outlives the engine, whose teardown still logs
    Engine eng;
    GameObject* a = GameObject::Create("a");
    a->SetTag("Bot");
    GameObject* b = GameObject::Create("b");
    b->SetTag("Bot");
    GameObject* hidden = GameObject::Create("hidden");
    hidden->SetTag("Bot");
    AddRecorder(hidden, log, "h");
    hidden->SetActive(false);
    AddRecorder(a, log, "a");
    // Three objects carry the tag, but the inactive one is left out.
    EXPECT_EQ(FindGameObjectsWithTag("Bot").size(), 2u);
    EXPECT_EQ(FindWithTag("Bot"), a);
    EXPECT_EQ(FindWithTag("MainPlayer"), nullptr);
    EXPECT_EQ(FindObjectsOfType<Recorder>().size(), 1u);
    // Passing true includes components on inactive objects, which adds the one on hidden.
    EXPECT_EQ(FindObjectsOfType<Recorder>(true).size(), 2u);
}
