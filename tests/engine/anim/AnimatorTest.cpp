// The animator state machine: transitions by trigger, bool, float and exit time, tags, Play at a
// normalized time, events once per loop, and controller validation.
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"

using namespace engine;

namespace {

// "Run" lasts 0.66 s, "Idle" 2 s, "FinishDance" 2 s, "Kick" 0.5 s (ClipLibrary).
const char* kController = R"({
  "parameters": [
    {"name": "speedRun", "type": "float", "default": 1},
    {"name": "InAir", "type": "bool"},
    {"name": "Finished", "type": "bool"},
    {"name": "startRun", "type": "trigger"},
    {"name": "vehicleIndex", "type": "int"},
    {"name": "Kick", "type": "bool"}
  ],
  "layers": [ { "name": "Base", "default": "idle",
    "states": [
      { "name": "idle", "clip": "Idle", "tag": "Reset",
        "transitions": [ { "to": "run", "conditions": [ {"parameter": "startRun", "mode": "if"} ], "duration": 0 } ] },
      { "name": "run", "clip": "Run", "speedParameter": "speedRun",
        "events": [ {"time": 0.5, "function": "Step", "argument": "run"} ],
        "transitions": [
          { "to": "kick", "conditions": [ {"parameter": "Kick", "mode": "if"} ], "duration": 0.1 },
          { "to": "fast", "conditions": [ {"parameter": "speedRun", "mode": "greater", "threshold": 1.2} ], "duration": 0 } ] },
      { "name": "fast", "clip": "Run", "tag": "Fast",
        "transitions": [ { "to": "run", "conditions": [ {"parameter": "speedRun", "mode": "less", "threshold": 1.2} ], "duration": 0 } ] },
      { "name": "kick", "clip": "Kick", "loop": false,
        "transitions": [ { "to": "kickReset", "hasExitTime": true, "exitTime": 1, "duration": 0 } ] },
      { "name": "kickReset", "clip": "Idle", "tag": "KickReset" },
      { "name": "air", "clip": "Air", "tag": "Air" },
      { "name": "finish", "clip": "FinishDance", "loop": false,
        "events": [ {"time": 0.9, "function": "OnFinish"} ] }
    ],
    "anyState": [
      { "to": "air", "conditions": [ {"parameter": "InAir", "mode": "if"} ], "duration": 0.1 },
      { "to": "finish", "conditions": [ {"parameter": "Finished", "mode": "if"} ], "duration": 0 }
    ] } ]
})";

// Collects animation events as "function:argument" strings in arrival order, so a test can compare
// both the calls and their count. An event without an argument leaves nothing after the colon, as
// in "OnFinish:".
struct EventLog : Component {
    ENGINE_COMPONENT(EventLog)
    std::vector<std::string> calls;
    bool OnMessage(std::string_view method, const std::string& arg) override {
        calls.push_back(std::string(method) + ":" + arg);
        return true;
    }
};

// Gives each test a new engine and one object that carries both the animator and the log its
// events reach. GoogleTest builds a new fixture per test, so parameters and recorded calls don't
// carry over.
class AnimatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string err;
        controller = AnimatorController::FromJson(Json::parse(kController), err);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the null anim and log
        // pointers are not dereferenced when the controller is refused.
        ASSERT_TRUE(controller) << err;
        GameObject* go = GameObject::Create("Runner");
        log = go->AddComponent<EventLog>();
        anim = go->AddComponent<Animator>();
        anim->SetController(controller);
    }
    // Looks at the current state of layer 0 only; during a cross-fade that is still the source
    // state, and the destination shows up through GetNextAnimatorStateInfo.
    bool In(const char* state) { return anim->GetCurrentAnimatorStateInfo(0).IsName(state); }

    Engine eng;
    std::shared_ptr<const AnimatorController> controller;
    Animator* anim = nullptr;
    EventLog* log = nullptr;
};

TEST_F(AnimatorTest, TriggerFiresOnceAndIsConsumed) {
    anim->Step(0.1f);
    EXPECT_TRUE(In("idle"));
    EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo(0).IsTag("Reset"));
    anim->SetTrigger("startRun");
    anim->Step(0.01f);
    EXPECT_TRUE(In("run"));
    EXPECT_FALSE(anim->GetCurrentAnimatorStateInfo(0).IsTag("Reset"));
    // Consumed: going back to idle by Play and stepping does not re-enter run.
    anim->Play("idle", 0, 0.f);
    anim->Step(0.1f);
    EXPECT_TRUE(In("idle"));
}

TEST_F(AnimatorTest, FloatThresholdsSwitchBothWays) {
    anim->SetTrigger(Animator::StringToHash("startRun"));
    anim->Step(0.01f);
    // 1.5 is above the 1.2 threshold that leads from run to fast, and 1.0 further down is below
    // the one that leads back.
    anim->SetFloat("speedRun", 1.5f);
    anim->Step(0.01f);
    EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo(0).IsTag("Fast"));
    anim->SetFloat("speedRun", 1.0f);
    anim->Step(0.01f);
    EXPECT_TRUE(In("run"));
}

TEST_F(AnimatorTest, BoolCrossFadeThenExitTime) {
    anim->SetTrigger("startRun");
    anim->Step(0.01f);
    anim->SetBool("Kick", true);
    // Starts the 0.1 s fade. Kick remains true for the rest of the test, but only run has a
    // transition on it, so the later states don't react.
    anim->Step(0.01f);
    EXPECT_TRUE(anim->IsInTransition(0));
    EXPECT_TRUE(anim->GetNextAnimatorStateInfo(0).IsName("kick"));
    EXPECT_TRUE(In("run"));  // the current state stays until the 0.1 s fade ends
    anim->Step(0.1f);
    EXPECT_FALSE(anim->IsInTransition(0));
    EXPECT_TRUE(In("kick"));
    float t = anim->GetCurrentAnimatorStateInfo(0).normalizedTime;
    EXPECT_NEAR(t, 0.1f / 0.5f, 1e-4f);  // the destination runs from the step after the fade began
    // The exit time of 1 is reached after the rest of the 0.5 s clip, not before.
    anim->Step(0.5f * (1.f - t) - 0.01f);
    // The clock stood at 0.1 s, normalized 0.2; adding 0.5 * 0.8 - 0.01 = 0.39 s gives 0.49 s, or
    // 0.98, just under the exit time.
    EXPECT_TRUE(In("kick"));
    anim->Step(0.02f);
    // 0.51 s is 1.02 normalized, past the exit time, and the zero duration makes kickReset current
    // in the same step.
    EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo(0).IsTag("KickReset"));
}

TEST_F(AnimatorTest, AnyStateTransitionsDoNotRestartTheirOwnState) {
    anim->SetBool("InAir", true);
    anim->Step(0.01f);
    // Longer than the 0.1 s fade, so air is current afterwards. InAir stays true, which means the
    // any-state condition holds on the later step as well.
    anim->Step(0.2f);
    ASSERT_TRUE(In("air"));
    float t0 = anim->GetCurrentAnimatorStateInfo(0).normalizedTime;
    anim->Step(0.3f);
    EXPECT_TRUE(In("air"));
    EXPECT_GT(anim->GetCurrentAnimatorStateInfo(0).normalizedTime, t0);  // not restarted every frame
}

TEST_F(AnimatorTest, PlayAtNormalizedTime) {
    anim->Play("run", 0, 0.25f);
    EXPECT_TRUE(In("run"));
    EXPECT_FLOAT_EQ(anim->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.25f);
    anim->Step(0.066f);  // a tenth of the 0.66 s loop at speedRun 1
    EXPECT_NEAR(anim->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.35f, 1e-4f);
    // The keep-time default does not rewind a state that is already playing.
    anim->Play("run");
    EXPECT_NEAR(anim->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.35f, 1e-4f);
    anim->Play("nope");  // unknown: ignored
    EXPECT_TRUE(In("run"));
}

TEST_F(AnimatorTest, EventsFireOncePerLoopEvenOnLongSteps) {
    anim->Play("run", 0, 0.f);
    // The event at 0.5 falls near 0.33 s, mid-loop, so rounding in 66 additions of 0.01 can't move
    // it across the end of the loop.
    for (int i = 0; i < 66; ++i) anim->Step(0.01f);  // exactly one loop
    EXPECT_EQ(log->calls, std::vector<std::string>{"Step:run"});
    // The clock goes from about 1.0 to 3.0 loops and passes the event at 1.5 and 2.5, so two calls
    // join the first.
    anim->Step(0.66f * 2.f);  // two more loops in one step
    EXPECT_EQ(log->calls.size(), 3u);
    // Animator speed scales the clock.
    anim->speed = 0.f;
    anim->Step(10.f);
    EXPECT_EQ(log->calls.size(), 3u);
}

TEST_F(AnimatorTest, NonLoopingEventFiresOnceAndTimeKeepsCounting) {
    anim->SetBool("Finished", true);
    anim->Step(0.01f);
    ASSERT_TRUE(In("finish"));
    anim->SetBool("Finished", false);
    // The event at 0.9 is due at 1.8 s. The time isn't held at 1 when the clip ends: 300 * 0.02 /
    // 2 brings it to about 3.0, and the 2.9 limit leaves room for rounding.
    for (int i = 0; i < 300; ++i) anim->Step(0.02f);  // 6 s of a 2 s clip
    EXPECT_EQ(log->calls, std::vector<std::string>{"OnFinish:"});
    EXPECT_GT(anim->GetCurrentAnimatorStateInfo(0).normalizedTime, 2.9f);
}

TEST_F(AnimatorTest, EventAtTimeZeroFiresOnEntry) {
    std::string err;
    auto c = AnimatorController::FromJson(Json::parse(R"({"layers":[{"states":[
        {"name":"a","clip":"Idle","events":[{"time":0,"function":"Begin"}]}]}]})"),
                                          err);
    ASSERT_TRUE(c) << err;
    anim->SetController(c);
    anim->Step(0.01f);
    EXPECT_EQ(log->calls, std::vector<std::string>{"Begin:"});
    anim->Step(1.98f);  // up to 1.99 s of 2: no second loop yet
    EXPECT_EQ(log->calls.size(), 1u);
    // 1.99 + 0.02 = 2.01 s, normalized 1.005: the loop has wrapped, and time 0 of the second loop
    // fires Begin again.
    anim->Step(0.02f);
    EXPECT_EQ(log->calls.size(), 2u);
}

TEST_F(AnimatorTest, DisabledAnimatorDoesNotAdvanceInTheFrame) {
    anim->Play("run", 0, 0.f);
    eng.RunFrames(3);
    float t = anim->GetCurrentAnimatorStateInfo(0).normalizedTime;
    EXPECT_GT(t, 0.f);
    anim->SetEnabled(false);
    eng.RunFrames(3);
    EXPECT_FLOAT_EQ(anim->GetCurrentAnimatorStateInfo(0).normalizedTime, t);
}

TEST_F(AnimatorTest, WrongParameterTypesAreIgnored) {
    anim->SetFloat("InAir", 1.f);  // a bool
    anim->SetBool("missing", true);
    anim->Step(0.01f);
    EXPECT_TRUE(In("idle"));
    // The stored value tells more than the state: a 0.1 s fade to air would still show idle as
    // current after 0.01 s.
    EXPECT_FALSE(anim->GetBool("InAir"));
}

// One controller that must be refused, with the part of the error text that names the offending
// place.
struct BadCase {
    const char* json;
    const char* expectPath;
};

class ControllerValidation : public ::testing::TestWithParam<BadCase> {};

// The path is searched for as a substring, so a case may give just its tail, such as
// conditions/0/mode, and the wording around it is free to change.
TEST_P(ControllerValidation, RejectsWithPath) {
    std::string err;
    auto c = AnimatorController::FromJson(Json::parse(GetParam().json), err);
    EXPECT_FALSE(c);
    EXPECT_NE(err.find(GetParam().expectPath), std::string::npos) << err;
}

// In order: an empty layer list, an unknown clip, a missing target state, the mode "if" on a
// float, an undeclared parameter, an unknown key, a transition with neither condition nor exit
// time, and a trigger with a default. Numbers in a path are zero-based array positions, so
// /layers/0/states/0/clip is the clip of the first layer's first state.
INSTANTIATE_TEST_SUITE_P(
    Cases, ControllerValidation,
    ::testing::Values(
        BadCase{R"({"layers":[]})", "/layers"},
        BadCase{R"({"layers":[{"states":[{"name":"a","clip":"NoSuchClip"}]}]})", "/layers/0/states/0/clip"},
        BadCase{R"({"layers":[{"states":[{"name":"a","transitions":[{"to":"b","hasExitTime":true}]}]}]})",
                "/layers/0/states/0/transitions/0/to"},
        BadCase{R"({"parameters":[{"name":"x","type":"float"}],
                   "layers":[{"states":[{"name":"a","transitions":[{"to":"a","conditions":[{"parameter":"x","mode":"if"}]}]}]}]})",
                "conditions/0/mode"},
        BadCase{R"({"layers":[{"states":[{"name":"a","transitions":[{"to":"a","conditions":[{"parameter":"y"}]}]}]}]})",
                "conditions/0/parameter"},
        BadCase{R"({"layers":[{"states":[{"name":"a","speeed":2}]}]})", "/layers/0/states/0/speeed"},
        BadCase{R"({"layers":[{"states":[{"name":"a","transitions":[{"to":"a"}]}]}]})",
                "/layers/0/states/0/transitions/0"},
        BadCase{R"({"parameters":[{"name":"t","type":"trigger","default":true}],"layers":[{"states":[{"name":"a"}]}]})",
                "/parameters/0/default"}));

}  // namespace
