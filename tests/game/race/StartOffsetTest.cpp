/*
 * Checks, with a controller of a single state, that an offset set on the component reaches the
 * animator's float parameter of the same name once the engine has run one frame, and not before.
 */
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "game/race/StartOffsetForEnd.h"

namespace {

TEST(StartOffsetForEnd, WritesItsOffsetToTheAnimatorBeforeTheFirstFrame) {
    engine::Engine eng;
    std::string error;
    auto controller = engine::AnimatorController::FromJson(
        nlohmann::json::parse(R"({"parameters": [{"name": "offset", "type": "float"}],
                                  "layers": [{"name": "Base", "default": "idle",
                                              "states": [{"name": "idle", "clip": "Idle"}]}]})"),
        error);
    ASSERT_TRUE(controller) << error;
    engine::GameObject* figure = engine::GameObject::Create("Figure");
    auto* animator = figure->AddComponent<engine::Animator>();
    animator->SetController(controller);
    auto* offset = figure->AddComponent<game::StartOffsetForEnd>();
    // Assigned after AddComponent but before a frame runs, so the component has to read the field
    // at that later point and not while it is being added.
    offset->offset = 0.37f;
    EXPECT_FLOAT_EQ(animator->GetFloat("offset"), 0.f);
    eng.RunFrames(1);
    EXPECT_FLOAT_EQ(animator->GetFloat("offset"), 0.37f);
}

}  // namespace
