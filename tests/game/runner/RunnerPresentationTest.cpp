/*
 * Checks what a player sees of the runner: the animator wrapper, the particle effects and the
 * ragdoll model. Objects are built switched off, given their components and references, and
 * switched on last, so that start-up code finds a complete set. The tests then call the components
 * directly and read the outcome from animator parameters, particle systems or bodies. Frames are
 * run where a wait or a state change needs time to happen.
 */
#include <gtest/gtest.h>

#include "../race/RaceTestWorld.h"

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "game/runner/PlayerAnimator.h"
#include "game/runner/PlayerCharModel.h"
#include "game/runner/PlayerParticlesController.h"
#include "game/runner/StopParticlesRoll.h"

namespace {

using engine::GameObject;

// A character controller with the parameters the runner writes and a state tagged "Reset" that
// the air state returns to on the "back" trigger, and one tagged "KickReset" after a kick.
std::shared_ptr<const engine::AnimatorController> Controller() {
    std::string error;
    // The default state carries no tag, so a wait for "Reset" cannot end until "back" leads to
    // run. Kick is looked at in run alone, and the zero durations leave no blend during which two
    // states would be active.
    auto c = engine::AnimatorController::FromJson(nlohmann::json::parse(R"({
      "parameters": [{"name": "speedRun", "type": "float"}, {"name": "InAir", "type": "bool"},
                     {"name": "Finished", "type": "bool"}, {"name": "startRun", "type": "trigger"},
                     {"name": "jumpAnimationBlend", "type": "float"}, {"name": "airAnimationBlend", "type": "float"},
                     {"name": "Kick", "type": "bool"}, {"name": "KickSide", "type": "float"},
                     {"name": "back", "type": "trigger"}, {"name": "rocketFree", "type": "trigger"}],
      "layers": [{"name": "Base", "default": "air", "states": [
        {"name": "air", "clip": "Idle", "transitions": [{"to": "run", "conditions": [{"parameter": "back", "mode": "if"}], "duration": 0}]},
        {"name": "run", "clip": "Idle", "tag": "Reset",
         "transitions": [{"to": "kickEnd", "conditions": [{"parameter": "Kick", "mode": "if"}], "duration": 0}]},
        {"name": "kickEnd", "clip": "Idle", "tag": "KickReset"},
        {"name": "idle", "clip": "Idle"}]}]})"),
                                                  error);
    // EXPECT is used because ASSERT returns without a value, which does not compile in a function
    // that returns one.
    EXPECT_TRUE(c) << error;
    return c;
}

// Two components of one model, returned together because the tests act on the wrapper and read the
// result from the animator.
struct Character {
    engine::Animator* animator;
    game::PlayerAnimator* anim;
};

Character MakeCharacter() {
    GameObject* model = GameObject::Create("Model");
    // Kept off so that neither component wakes before the controller and the animator reference
    // are in place.
    model->SetActive(false);
    auto* animator = model->AddComponent<engine::Animator>();
    animator->SetController(Controller());
    auto* anim = model->AddComponent<game::PlayerAnimator>();
    anim->animator = animator;
    model->SetActive(true);
    return {animator, anim};
}

TEST(PlayerAnimator, WritesTheNamedParameters) {
    engine::Engine eng;
    Character c = MakeCharacter();
    c.anim->SetSpeed(1.25f);
    c.anim->SetAirMode(true);
    c.anim->PlayFinishAnimation();
    EXPECT_FLOAT_EQ(c.animator->GetFloat("speedRun"), 1.25f);
    EXPECT_TRUE(c.animator->GetBool("InAir"));
    EXPECT_TRUE(c.anim->finished());
    // The three variants spread evenly over the blend range, half a unit apart, with the front
    // flip in the middle.
    const std::pair<game::TypeInnerJumps, float> variants[] = {{game::TypeInnerJumps::normal, -0.5f},
                                                               {game::TypeInnerJumps::FrontFlip, 0.f},
                                                               {game::TypeInnerJumps::BackFlip, 0.5f}};
    for (auto [type, blend] : variants) {
        c.anim->SetJumpVariant(static_cast<int>(type));
        EXPECT_FLOAT_EQ(c.animator->GetFloat("jumpAnimationBlend"), blend);
    }
    // The stored id must equal the hash of the parameter's name, otherwise writes by id would miss
    // the parameter.
    EXPECT_EQ(game::PlayerAnimator::ids().speedRun, engine::Animator::StringToHash("speedRun"));
}

TEST(PlayerAnimator, TwoRocketWaitsBothEndAtTheFirstResetState) {
    engine::Engine eng;
    Character c = MakeCharacter();
    // Starts the first wait. The second call comes three frames later, while the first is still
    // looking, so both are open at the same time.
    c.anim->ActivateRocketAnimation();
    eng.RunFrames(3);
    c.anim->ActivateRocketAnimation();
    EXPECT_FLOAT_EQ(c.animator->GetFloat("jumpAnimationBlend"), -1.f);
    EXPECT_FLOAT_EQ(c.animator->GetFloat("airAnimationBlend"), 0.f);
    // The state is still air, which has no tag, so twenty more frames end neither wait.
    eng.RunFrames(20);
    EXPECT_FLOAT_EQ(c.animator->GetFloat("jumpAnimationBlend"), -1.f) << "no Reset state yet: the waits keep looking";
    // Moves from air to run, whose tag ends both waits; the blends then go from -1 to 0 and from 0
    // to 1.
    c.animator->SetTrigger("back");
    eng.RunFrames(3);
    EXPECT_FLOAT_EQ(c.animator->GetFloat("jumpAnimationBlend"), 0.f);
    EXPECT_FLOAT_EQ(c.animator->GetFloat("airAnimationBlend"), 1.f);
    // A later value is left alone: both waits have ended.
    c.animator->SetFloat("airAnimationBlend", 0.3f);
    // A wait still open would use these frames to write 1 over the 0.3, since the tagged state is
    // still the current one.
    eng.RunFrames(10);
    EXPECT_FLOAT_EQ(c.animator->GetFloat("airAnimationBlend"), 0.3f);
}

TEST(PlayerAnimator, KickIsClearedOnceTheKickResetStateIsReached) {
    engine::Engine eng;
    Character c = MakeCharacter();
    // The kick can be entered from run but not from air, so the character is brought there first.
    c.animator->SetTrigger("back");
    eng.RunFrames(2);
    c.anim->KickAnimation(true);
    EXPECT_FLOAT_EQ(c.animator->GetFloat("KickSide"), 1.f);
    EXPECT_TRUE(c.animator->GetBool("Kick"));
    // Kick is a bool and does not clear itself as a trigger would. It has to stay set until the
    // move to kickEnd has happened, and that state's tag is the sign to clear it.
    eng.RunFrames(10);
    EXPECT_FALSE(c.animator->GetBool("Kick"));
    EXPECT_TRUE(c.animator->GetCurrentAnimatorStateInfo(0).IsTag("KickReset"));
}

// The lists hold plain pointers in the same order as the controller's own, so a test can address a
// system by its index.
struct Effects {
    game::PlayerParticlesController* fx;
    std::vector<engine::ParticleSystem*> dust, boosted, victory;
    GameObject* root;
};

Effects MakeEffects(int victoryCount) {
    Effects e;
    e.root = GameObject::Create("Model");
    e.root->SetActive(false);
    auto add = [&](const std::string& n) {
        auto* p = GameObject::Create(n, &e.root->transform())->AddComponent<engine::ParticleSystem>();
        // With this off, a system found emitting or playing was started by a call in the test and
        // not by being switched on.
        p->main.playOnAwake = false;
        return p;
    };
    e.fx = e.root->AddComponent<game::PlayerParticlesController>();
    for (int i = 0; i < 2; ++i) {
        e.dust.push_back(add("Dust" + std::to_string(i)));
        e.fx->dustRegular.emplace_back(e.dust.back());
        e.boosted.push_back(add("Boost" + std::to_string(i)));
        e.fx->dustBoosted.emplace_back(e.boosted.back());
    }
    for (int i = 0; i < victoryCount; ++i) {
        e.victory.push_back(add("Victory" + std::to_string(i)));
        e.fx->victoryParticle.emplace_back(e.victory.back());
    }
    e.fx->windTop = add("WindTop");
    e.fx->windBottom = add("WindBottom");
    e.root->SetActive(true);
    return e;
}

TEST(PlayerParticlesController, DustLifetimeSetsLifeSizeAndAlpha) {
    engine::Engine eng;
    Effects e = MakeEffects(3);
    // In these cases alpha is 8 times the lifetime, held at 1: 0.05 gives 0.4, 0.1 gives 0.8, and
    // 0.25 would give 2. Sizes run from one to four times the lifetime, so 0.1 gives 0.1 to 0.4.
    const struct { float life, alpha; } cases[] = {{0.25f, 1.f}, {0.05f, 0.4f}, {0.1f, 0.8f}};
    for (auto c : cases) {
        e.fx->setDustLifetime(c.life);
        for (auto* p : e.dust) {
            EXPECT_FLOAT_EQ(p->main.startLifetime.min, c.life);
            EXPECT_FLOAT_EQ(p->main.startSizeMin.x, c.life);
            EXPECT_FLOAT_EQ(p->main.startSizeMax.x, 4.f * c.life);
            EXPECT_NEAR(p->main.startColor.a, c.alpha, 1e-5f);
            EXPECT_EQ(p->main.startColor.r, 1.f);
        }
    }
    EXPECT_FLOAT_EQ(e.boosted[0]->main.startLifetime.min, 5.f) << "boosted dust is left alone";
}

TEST(PlayerParticlesController, DustSwitchOnTheGroundIsAtOnceAndInTheAirWaitsForTheLanding) {
    racetest::RaceWorld w;
    Effects e = MakeEffects(3);
    auto* runner = w.Runner<racetest::TestRunner>({0.f, 1.f, 0.f});
    // The effects look at this runner's inAir to decide whether a switch may start the new dust at
    // once.
    e.fx->_characterControl = runner;
    e.fx->PlayDustParticles();
    EXPECT_TRUE(e.dust[0]->isEmitting());
    e.fx->SwitchToBoostedDust();  // on the ground
    EXPECT_FALSE(e.dust[0]->isEmitting());
    EXPECT_TRUE(e.boosted[1]->isEmitting());
    EXPECT_FLOAT_EQ(e.fx->TopWind().startSizeMax.x, 1.2f);
    EXPECT_FLOAT_EQ(e.fx->BottomWind().startSizeMax.x, 1.2f);
    e.fx->SwitchToRegularDust();
    EXPECT_FLOAT_EQ(e.fx->TopWind().startSizeMax.x, 0.6f);
    // The two winds share 1.2 while boosted but have regular sizes of their own, 0.6 above and 0.3
    // below, so one common value would not restore them.
    EXPECT_FLOAT_EQ(e.fx->BottomWind().startSizeMax.x, 0.3f);
    EXPECT_TRUE(e.dust[0]->isEmitting());
    EXPECT_FALSE(e.boosted[1]->isEmitting());

    // In the air the old dust stops and the new one waits: there is no ground to raise it from.
    runner->inAir = true;
    e.fx->SwitchToBoostedDust();
    EXPECT_FALSE(e.dust[0]->isEmitting());
    EXPECT_FALSE(e.boosted[0]->isEmitting());
    EXPECT_FALSE(e.boosted[1]->isEmitting());
    EXPECT_FLOAT_EQ(e.fx->TopWind().startSizeMax.x, 1.2f) << "the wind changes at once";
    // The landing plays the runner's dust again: the boosted one now.
    runner->inAir = false;
    // The same call started the regular dust at the top of the test; it follows the kind chosen
    // last, even if that choice was made in the air.
    e.fx->PlayDustParticles();
    EXPECT_TRUE(e.boosted[1]->isEmitting());
    EXPECT_FALSE(e.dust[0]->isEmitting());
}

TEST(PlayerParticlesController, EachVictoryTakesTheNextSystemOffTheRunner) {
    engine::Engine eng;
    Effects e = MakeEffects(3);
    // Each call takes the system at the current index and moves the index on, so three calls use
    // up all three.
    for (int i = 0; i < 3; ++i) e.fx->PlayVictory();
    for (auto* v : e.victory) {
        EXPECT_EQ(v->transform().parent(), nullptr) << "left in place when the runner moves on";
        EXPECT_TRUE(v->isPlaying());
    }
    e.fx->PlayVictory();  // a fourth call needs a fourth system: logged, nothing breaks
    // The index goes up even when no system is left, so it counts calls and can pass the end of
    // the list.
    EXPECT_EQ(e.fx->indx, 4);
}

TEST(PlayerCharModel, RagdollBodiesWakeOnlyAtDeath) {
    engine::Engine eng;
    GameObject* model = GameObject::Create("Model");
    // The limbs have to be in place before the model wakes, because that is when their bodies and
    // colliders are collected.
    model->SetActive(false);
    std::vector<engine::Rigidbody*> bodies;
    for (int i = 0; i < 3; ++i) {
        GameObject* limb = GameObject::Create("Limb" + std::to_string(i), &model->transform());
        bodies.push_back(limb->AddComponent<engine::Rigidbody>());
        limb->AddComponent<engine::CapsuleCollider>();
    }
    auto* cm = model->AddComponent<game::PlayerCharModel>();
    model->SetActive(true);
    EXPECT_EQ(cm->rigs.size(), 3u);
    EXPECT_EQ(cm->_colliders.size(), 3u);
    EXPECT_FALSE(cm->enabledRig);
    for (auto* b : bodies) {
        // At rest a limb is held back twice, by its switched-off object and by its kinematic body.
        EXPECT_FALSE(b->gameObject()->activeSelf());
        EXPECT_TRUE(b->isKinematic());
    }
    // One call has to lift both holds on every limb and leave the colliders enabled, or part of
    // the body would stay behind.
    cm->enableRagdol(true, {0, 0, 40});
    EXPECT_TRUE(cm->enabledRig);
    for (auto* b : bodies) {
        EXPECT_TRUE(b->gameObject()->activeSelf());
        EXPECT_FALSE(b->isKinematic());
        EXPECT_TRUE(b->GetComponent<engine::CapsuleCollider>()->enabled());
    }
}

}  // namespace
