/*
 * Checks the chain from the runner's finish animation to the victory screen, with the real
 * Runner.json controller and no finish line. PlayerAnimator starts the run and then the finish
 * dance, and the screen must stay hidden through the first and be visible during the second.
 */
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "game/race/FinishAnimatorTrigger.h"
#include "game/runner/PlayerAnimator.h"
#include "game/ui/UIManager.h"
#include "game/ui/VictoryScreen.h"

namespace {

using engine::GameObject;

TEST(FinishAnimation, TheRunnersFinishDanceShowsTheVictoryScreenOnce) {
    engine::Engine eng;
    std::string error;
    auto controller =
        engine::AnimatorController::Load(std::string(RUNNER_CONTENT_DIR) + "/animators/Runner.json", error);
    ASSERT_TRUE(controller) << error;
    GameObject::Create("UI")->AddComponent<game::UIManager>();
    GameObject* vObject = GameObject::Create("Victory");
    // Both objects stay switched off until their components are added and their fields set, so
    // activation finds domainCanvas and the animator already wired.
    vObject->SetActive(false);
    GameObject* vCanvas = GameObject::Create("Canvas", &vObject->transform());
    auto* victory = vObject->AddComponent<game::VictoryScreen>();
    victory->domainCanvas = vCanvas->AddComponent<engine::Canvas>();
    victory->deactivateOnStart = true;
    vObject->SetActive(true);

    GameObject* model = GameObject::Create("Model");
    model->SetActive(false);
    auto* animator = model->AddComponent<engine::Animator>();
    animator->SetController(controller);
    auto* anim = model->AddComponent<game::PlayerAnimator>();
    anim->animator = animator;
    model->AddComponent<game::FinishAnimatorTrigger>();
    model->SetActive(true);

    anim->StartRunAnimation();
    eng.RunFrames(60);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsTag("Reset")) << "running";
    EXPECT_FALSE(victory->mustBeVisible);
    anim->PlayFinishAnimation();
    // 90 frames are 1.5 s at 60 a second: past the event at 1 s, yet short of the end at 2 s, so
    // the state is still "finish" below.
    eng.RunFrames(90);  // the dance is 2 s long; its event sits halfway
    EXPECT_TRUE(victory->mustBeVisible);
    EXPECT_TRUE(victory->domainCanvas->gameObject()->activeSelf());
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("finish"));
}

}  // namespace
