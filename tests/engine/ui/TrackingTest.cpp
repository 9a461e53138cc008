// UI that tracks a world object follows it where it is drawn: a position constraint on a source
// that moves in fixed steps and is drawn between them sits on the drawn pose every frame.
#include <gtest/gtest.h>

#include "engine/core/DrawnPose.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/PositionConstraint.h"
#include "engine/ui/UiSystem.h"

namespace engine {
namespace {

// Moves its object along z by a fixed amount every fixed step, as a body would.
class StepMover : public Component {
    ENGINE_COMPONENT(StepMover)
public:
    void FixedUpdate() override { transform().SetPosition(transform().position() + Vec3(0.f, 0.f, 0.2f)); }
};

TEST(Tracking, PositionConstraintFollowsTheDrawnPoseOfItsSource) {
    Engine eng;
    DrawnPose::SetEnabled(true);
    UiSystem::Get();
    GameObject* source = GameObject::Create("Runner");
    source->AddComponent<StepMover>();
    DrawnPose::Add(source->transform());
    GameObject* point = GameObject::Create("SpeedBarPoint", &source->transform());
    point->transform().SetLocalPosition({1.f, 2.f, 0.f});
    GameObject* gauge = GameObject::Create("Gauge");
    auto* c = gauge->AddComponent<PositionConstraint>();
    c->constraintActive = true;
    c->weight = 1.f;
    c->AddSource({&point->transform(), 1.f});
    eng.RunFrames(4);
    int between = 0;
    for (int i = 0; i < 30; ++i) {
        eng.RunFrames(1);
        Vec3 drawn = DrawnPose::Position(point->transform());
        EXPECT_LT(glm::length(gauge->transform().position() - drawn), 1e-5f) << "frame " << i;
        if (glm::length(drawn - point->transform().position()) > 1e-3f) ++between;
    }
    EXPECT_GT(between, 20) << "the drawn pose is between steps on most frames, so the check sees a difference";
}

}  // namespace
}  // namespace engine
