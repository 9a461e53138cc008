/*
 * Tweens the position, rotation and scale of real transforms and reads them back after a known
 * number of frames. Values on the way are mostly checked under linear easing, where half the time
 * means half the change; tweens left on the default ease are checked at their end. Further tests
 * cover punches, paths and what becomes of a tween when its transform is destroyed or its target
 * is killed.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/tween/Tweens.h"

using namespace engine;

namespace {
// Exact in binary, so 8 frames make exactly 1 s and the half-way checks fall on a frame.
constexpr float kFrame = 0.125f;

void ExpectNear(Vec3 a, Vec3 b, float tol, const char* what) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

// Takes the turn about y from where the forward axis points, so whole turns vanish: 270 degrees
// reads as -90 and 360 as 0.
float Heading(const Transform& t) {
    Vec3 f = t.forward();
    return std::atan2(f.x, f.z) * math::kRad2Deg;  // 0 along +z, positive toward +x
}
}  // namespace

TEST(TransformTween, MoveInWorldAndLocalSpace) {
    Engine eng;
    auto* parent = GameObject::Create("parent");
    parent->transform().SetPosition({10, 0, 0});
    auto* child = GameObject::Create("child", &parent->transform());
    Tween world = Tweens::Move(child->transform(), {10, 0, 8}, 1.f).SetEase(Ease::Linear);
    eng.RunFrames(4, kFrame);
    ExpectNear(child->transform().position(), {10, 0, 4}, 1e-5f, "world half way");
    // The first tween would run on to 1 s and write the same position as the local one, so it has
    // to go first.
    world.Kill();
    Tweens::MoveLocal(child->transform(), {0, 2, 0}, 0.5f);
    eng.RunFrames(4, kFrame);
    ExpectNear(child->transform().localPosition(), {0, 2, 0}, 1e-5f, "local end");
    // The parent stands at x = 10 without rotation, so local (0, 2, 0) is world (10, 2, 0).
    ExpectNear(child->transform().position(), {10, 2, 0}, 1e-5f, "local end in world");
}

// From 0 to 270 the short way is -90, which makes -45 at half time; taken as asked it is 135. For
// 720 the half is 360, which reads as 0.
TEST(TransformTween, RotateModes) {
    struct Case {
        RotateMode mode;
        float targetY;
        float halfHeading;  // heading at half time, in (-180, 180]
    };
    const Case cases[] = {
        {RotateMode::Fast, 270.f, -45.f},           // the short way round
        {RotateMode::FastBeyond360, 270.f, 135.f},  // the long way, as asked
        {RotateMode::Fast, 90.f, 45.f},
        {RotateMode::FastBeyond360, 720.f, 0.f},  // two turns: a full turn at half time
    };
    for (const Case& c : cases) {
        Engine eng;
        auto* go = GameObject::Create("spinner");
        Tweens::Rotate(go->transform(), {0, c.targetY, 0}, 1.f, c.mode).SetEase(Ease::Linear);
        eng.RunFrames(4, kFrame);
        EXPECT_NEAR(Heading(go->transform()), c.halfHeading, 1e-3) << "target " << c.targetY;
        eng.RunFrames(4, kFrame);
        // Brings 720 down to 0. The end is compared as an orientation, so -90 reached the short
        // way equals 270.
        float end = std::fmod(c.targetY, 360.f);
        EXPECT_NEAR(math::Angle(go->transform().rotation(), math::Euler(0, end, 0)), 0.f, 0.05f);
    }
}

TEST(TransformTween, RotateLocalUnderARotatedParentAndSpinsForever) {
    Engine eng;
    auto* parent = GameObject::Create("parent");
    parent->transform().SetEulerAngles({0, 90, 0});
    auto* child = GameObject::Create("coin", &parent->transform());
    Tweens::RotateLocal(child->transform(), {0, 360, 0}, 1.f, RotateMode::FastBeyond360)
        .SetEase(Ease::Linear)
        .SetLoops(-1, LoopType::Restart);
    // A quarter of a turn in local space; the parent's own 90 degrees make it 180 in world space.
    eng.RunFrames(2, kFrame);
    EXPECT_NEAR(child->transform().localEulerAngles().y, 90.f, 1e-3);
    EXPECT_NEAR(Heading(child->transform()), 180.f, 1e-3);
    // The endless loops have now made 2.25 turns in all, so the local angle is back at 90.
    eng.RunFrames(16, kFrame);  // two more turns, still going
    EXPECT_NEAR(child->transform().localEulerAngles().y, 90.f, 1e-3);
    EXPECT_TRUE(Tweens::IsTweening(&child->transform()));
}

TEST(TransformTween, IncrementalRotationKeepsTurning) {
    Engine eng;
    auto* go = GameObject::Create("wheel");
    // Each loop goes on from the end of the one before: 3 * 90 = 270 over 1.5 s. With restarting
    // loops the wheel would end at 90.
    Tweens::Rotate(go->transform(), {0, 90, 0}, 0.5f).SetEase(Ease::Linear).SetLoops(3, LoopType::Incremental);
    eng.RunFrames(12, kFrame);
    EXPECT_NEAR(Heading(go->transform()), -90.f, 1e-3);  // 270 degrees in all
}

TEST(TransformTween, ScaleUniformAndPerAxis) {
    Engine eng;
    auto* go = GameObject::Create("icon");
    Tweens::Scale(go->transform(), 3.f, 0.5f).SetEase(Ease::Linear);
    eng.RunFrames(2, kFrame);
    ExpectNear(go->transform().localScale(), Vec3(2.f), 1e-5f, "half way");
    eng.RunFrames(2, kFrame);
    // Started when the first scale tween has had its full 0.5 s, so the two do not write the scale
    // in the same frame.
    Tweens::Scale(go->transform(), {1, 2, 3}, 0.25f);
    eng.RunFrames(2, kFrame);
    ExpectNear(go->transform().localScale(), {1, 2, 3}, 1e-5f, "per axis");
}

TEST(TransformTween, PunchSwingsAndSettlesBack) {
    Engine eng;
    auto* go = GameObject::Create("button");
    go->transform().SetLocalScale(Vec3(2.f));
    go->transform().SetLocalPosition({1, 1, 1});
    Tweens::PunchScale(go->transform(), Vec3(0.5f), 1.f, 4, 0.5f);
    Tweens::PunchPosition(go->transform(), {0, 1, 0}, 1.f, 2, 1.f);
    float maxScale = 0.f, minScale = 10.f;
    // 59 frames stop just short of the 1 s end, so the extremes come from the swing itself; the 5
    // frames after the loop pass the end.
    for (int i = 0; i < 59; ++i) {
        eng.Frame(1.f / 60.f);
        maxScale = std::max(maxScale, go->transform().localScale().x);
        minScale = std::min(minScale, go->transform().localScale().x);
    }
    EXPECT_GT(maxScale, 2.3f);
    // The rest value 2 plus the full punch of 0.5 is the upper limit.
    EXPECT_LE(maxScale, 2.5f);
    EXPECT_LT(minScale, 1.95f);        // swings to the other side too,
    EXPECT_GT(minScale, 2.f - 0.25f);  // at most half as far (elasticity 0.5)
    eng.RunFrames(5, 1.f / 60.f);
    ExpectNear(go->transform().localScale(), Vec3(2.f), 1e-5f, "scale settles");
    ExpectNear(go->transform().localPosition(), {1, 1, 1}, 1e-5f, "position settles");
}

TEST(TransformTween, PathGoesThroughEveryPointAtConstantSpeed) {
    Engine eng;
    auto* go = GameObject::Create("mover");
    // The path also includes the position the object starts from, here the origin, so two points
    // make two legs.
    Tween t = Tweens::Path(go->transform(), {{0, 0, 10}, {10, 0, 10}}, 1.f).SetEase(Ease::Linear);
    std::vector<Vec3> samples{go->transform().position()};
    bool passedCorner = false;
    for (int i = 0; i < 64; ++i) {
        eng.Frame(1.f / 64.f);
        samples.push_back(go->transform().position());
        // Frame 32 of 64, exactly half the time.
        if (i == 31) {
            // The two legs are mirror images, so half the arc length is the middle point.
            ExpectNear(samples.back(), {0, 0, 10}, 0.02f, "middle point");
            passedCorner = true;
        }
    }
    EXPECT_TRUE(passedCorner);
    EXPECT_FALSE(t.IsActive());
    ExpectNear(samples.back(), {10, 0, 10}, 1e-4f, "last point");
    float shortest = 1e9f, longest = 0.f;
    for (size_t i = 1; i < samples.size(); ++i) {
        // Equal frames must cover nearly equal distances. Stepping evenly in the spline's own
        // parameter instead of along its length would make these differ.
        float d = glm::length(samples[i] - samples[i - 1]);
        shortest = std::min(shortest, d);
        longest = std::max(longest, d);
    }
    EXPECT_LT(longest / shortest, 1.03f);
    // A spline, not a polyline: somewhere it leaves the straight legs.
    bool curved = false;
    // The straight legs are x = 0 and z = 10, so a point more than 0.05 away from both lies on
    // neither.
    for (Vec3 p : samples) curved |= std::fabs(p.x) > 0.05f && std::fabs(p.z - 10.f) > 0.05f;
    EXPECT_TRUE(curved);
}

TEST(TransformTween, RelativePathAndIncrementalLoops) {
    Engine eng;
    auto* go = GameObject::Create("mover");
    go->transform().SetPosition({5, 0, 0});
    // The points are offsets from the start: the first loop ends at (5, 0, 4), and the second
    // starts there and adds 4 more.
    Tweens::Path(go->transform(), {{0, 0, 2}, {0, 0, 4}}, 0.5f).SetRelative().SetLoops(2, LoopType::Incremental);
    eng.RunFrames(8, kFrame);
    ExpectNear(go->transform().position(), {5, 0, 8}, 1e-4f, "two legs of 4 each");
}

TEST(TransformTween, DestroyedTransformEndsItsTweens) {
    Engine eng;
    auto* go = GameObject::Create("short-lived");
    Transform* tr = &go->transform();
    int completes = 0;
    Tween move = Tweens::Move(*tr, {0, 0, 10}, 1.f).OnComplete([&] { ++completes; });
    // Still in its delay when the object goes at 0.25 s, so both a playing and a waiting tween are
    // covered.
    Tween path = Tweens::Path(*tr, {{1, 1, 1}}, 1.f).SetDelay(0.5f);
    eng.RunFrames(2, kFrame);
    DestroyImmediate(go);
    // Runs past the end of the move and the start of the path, the moments at which either would
    // write or complete.
    eng.RunFrames(8, kFrame);  // must not touch the freed transform
    EXPECT_FALSE(move.IsActive());
    EXPECT_FALSE(path.IsActive());
    EXPECT_EQ(completes, 0);
}

TEST(TransformTween, KillByTransformTarget) {
    Engine eng;
    auto* a = GameObject::Create("a");
    auto* b = GameObject::Create("b");
    Tweens::Move(a->transform(), {1, 0, 0}, 1.f);
    Tweens::Scale(a->transform(), 2.f, 1.f);
    Tween keep = Tweens::Move(b->transform(), {1, 0, 0}, 1.f);
    // The count covers the move and the scale of the first object; the tween on the other one is
    // left alone.
    EXPECT_EQ(Tweens::Kill(&a->transform()), 2);
    EXPECT_TRUE(keep.IsActive());
    eng.RunFrames(2, kFrame);
    // No frame ran before the kill, so the position must be exactly zero, hence no tolerance.
    ExpectNear(a->transform().position(), {0, 0, 0}, 0.f, "killed before it moved");
}
