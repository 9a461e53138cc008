// Particle and trail simulation without rendering: counts, lifetimes, emission over time and
// distance, sub-emitters, stop/clear; the motion blur's fade-to-zero reset.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/render/MotionBlur.h"
#include "engine/render/ParticleSystem.h"

using namespace engine;

namespace {

// Steps particle systems, a trail and the motion blur through a local Engine with RunFrames, then
// checks counts, flags and particle values. Each test creates the Engine before its objects, so
// they are built and updated while it lives. The helper returns a system with playOnAwake off and,
// by default, a zero rate, so particles come from an explicit Emit or from Play with a rate or
// burst set. Expected numbers follow from lifetime, rate and frame count together: a 100 s
// lifetime keeps deaths out of a count, a short one forces them.
ParticleSystem* MakeSystem(float lifetime, float rate = 0.f) {
    GameObject* go = GameObject::Create("PS");
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->main.startLifetime = MinMaxFloat(lifetime);
    ps->main.playOnAwake = false;
    ps->main.maxParticles = 10000;
    ps->emission.rateOverTime = rate;
    return ps;
}

TEST(ParticleSystem, EmitsTheRequestedCountAndTheyDieAfterTheirLifetime) {
    Engine eng;
    ParticleSystem* ps = MakeSystem(0.5f);
    ps->Emit(40);
    EXPECT_EQ(ps->particleCount(), 40);
    eng.RunFrames(27, 1.f / 60.f);  // 0.45 s
    EXPECT_EQ(ps->particleCount(), 40);
    eng.RunFrames(4, 1.f / 60.f);  // 0.516 s
    EXPECT_EQ(ps->particleCount(), 0);
}

TEST(ParticleSystem, StartValuesStayBetweenTheirConstants) {
    Engine eng;
    ParticleSystem* ps = MakeSystem(1.f);
    ps->main.startLifetime = MinMaxFloat(0.25f, 0.75f);
    // Both ends have the proportions 1:2:4, so a single random factor per particle keeps them:
    // halfway gives (0.625, 1.25, 2.5). A separate factor for each axis would break the ratio
    // checks below.
    ps->main.startSizeMin = Vec3(0.25f, 0.5f, 1.f);
    ps->main.startSizeMax = Vec3(1.f, 2.f, 4.f);
    ps->main.SetStartColor(Color(1, 1, 1, 0.4f));
    ps->Emit(200);
    // Both start outside the 0.25 to 0.75 range, so the first particle replaces them.
    float minLife = 9, maxLife = 0;
    for (const Particle& p : ps->particles()) {
        minLife = std::min(minLife, p.lifetime);
        maxLife = std::max(maxLife, p.lifetime);
        EXPECT_GE(p.size.x, 0.25f);
        EXPECT_LE(p.size.x, 1.f);
        // One shared factor keeps the proportions of the two ends.
        EXPECT_NEAR(p.size.y, p.size.x * 2.f, 1e-5f);
        EXPECT_NEAR(p.size.z, p.size.x * 4.f, 1e-5f);
        EXPECT_FLOAT_EQ(p.color.a, 0.4f);
    }
    EXPECT_GE(minLife, 0.25f);
    EXPECT_LE(maxLife, 0.75f);
    // Among 200 draws some must land in the lowest and the highest fifth of the range; a constant
    // lifetime would fail one of the two checks.
    EXPECT_LT(minLife, 0.35f);  // the range is really used
    EXPECT_GT(maxLife, 0.65f);
}

TEST(ParticleSystem, RateOverTimeTimesItsMultiplier) {
    Engine eng;
    // 30 per second times the multiplier 2 over 60 frames of 1/60 s gives 60. The tolerance of one
    // covers a particle falling just before or after the last frame through rounding.
    ParticleSystem* ps = MakeSystem(100.f, 30.f);
    ps->emission.rateOverTimeMultiplier = 2.f;
    ps->Play();
    eng.RunFrames(60, 1.f / 60.f);
    EXPECT_NEAR(ps->particleCount(), 60, 1);
}

TEST(ParticleSystem, RateOverDistanceFollowsTheEmitterAndItsMultiplier) {
    Engine eng;
    ParticleSystem* ps = MakeSystem(100.f, 0.f);
    // In world space particles stay where they were emitted while the emitter moves on, so their z
    // values record the path.
    ps->main.simulationSpace = ParticleSimulationSpace::World;
    ps->emission.rateOverDistance = 1.f;
    ps->emission.rateOverDistanceMultiplier = 0.25f;  // one particle every 4 units
    // With no speed and a point shape nothing shifts a particle from its emission point, which the
    // exact z checks need.
    ps->main.startSpeed = MinMaxFloat(0.f);
    ps->shape.shapeType = ParticleShapeType::Point;
    ps->Play();
    eng.RunFrames(1);
    EXPECT_EQ(ps->particleCount(), 0);  // standing still emits nothing
    for (int i = 1; i <= 40; ++i) {
        // Each frame moves 1 unit and earns a quarter of a particle, so the fraction must carry
        // over between frames; dropping it would emit nothing at all.
        ps->transform().SetPosition(Vec3(0.f, 0.f, static_cast<float>(i)));
        eng.RunFrames(1);
    }
    EXPECT_EQ(ps->particleCount(), 10);
    // Spread along the path, not heaped at the end of each frame.
    float minZ = 1e9f, maxZ = -1e9f;
    for (const Particle& p : ps->particles()) {
        minZ = std::min(minZ, p.position.z);
        maxZ = std::max(maxZ, p.position.z);
    }
    // 40 units at 0.25 per unit give ten particles at z = 4, 8, up to 40.
    EXPECT_NEAR(minZ, 4.f, 1e-3f);
    EXPECT_NEAR(maxZ, 40.f, 1e-3f);
}

// Rates far beyond the particle budget fill the system to its cap and no further, also when the
// particles a frame owes do not fit in an int.
TEST(ParticleSystem, RatesBeyondTheBudgetFillTheSystemToItsCap) {
    // At 1e12 per unit, a step of 2 units owes 2e12 particles, far above the int limit of about
    // 2.1e9, so the count has to be limited before it is converted.
    const struct { float overTime, overDistance; } cases[] = {{1e6f, 0.f}, {0.f, 1e6f}, {0.f, 1e12f}, {1e12f, 0.f}};
    for (auto c : cases) {
        Engine eng;
        ParticleSystem* ps = MakeSystem(100.f, c.overTime);
        ps->main.maxParticles = 50;
        ps->main.simulationSpace = ParticleSimulationSpace::World;
        ps->emission.rateOverDistance = c.overDistance;
        ps->Play();
        eng.RunFrames(1);  // the distance counts from here
        // Drops what the first frame emitted in the rate-over-time cases but leaves the system
        // playing, so the next frame must refill it from zero to 50.
        ps->Clear(false);
        for (int i = 1; i <= 4; ++i) {
            ps->transform().SetPosition(Vec3(0.f, 0.f, 2.f * static_cast<float>(i)));
            eng.RunFrames(1);
            EXPECT_EQ(ps->particleCount(), 50) << c.overTime << " " << c.overDistance << " frame " << i;
        }
    }
}

TEST(ParticleSystem, StopEmittingLetsLiveParticlesFadeButClearRemovesThem) {
    Engine eng;
    // Half a second at 100 per second gives about 50 particles, and none reaches its 1 s lifetime
    // before the stop.
    ParticleSystem* ps = MakeSystem(1.f, 100.f);
    ps->Play();
    eng.RunFrames(30, 1.f / 60.f);
    int alive = ps->particleCount();
    EXPECT_GT(alive, 40);
    ps->Stop();
    EXPECT_FALSE(ps->isEmitting());
    EXPECT_TRUE(ps->isPlaying());  // still playing while particles live
    eng.RunFrames(1, 1.f / 60.f);
    EXPECT_LE(ps->particleCount(), alive);
    EXPECT_GT(ps->particleCount(), 0);
    // With the single frame above this makes 62 frames, about 1.03 s since the stop, so even the
    // youngest particle has expired and isPlaying turns false.
    eng.RunFrames(61, 1.f / 60.f);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying());
    ps->Play();
    eng.RunFrames(30, 1.f / 60.f);
    EXPECT_GT(ps->particleCount(), 0);
    ps->Clear();
    EXPECT_EQ(ps->particleCount(), 0);
}

TEST(ParticleSystem, PlayAndStopReachChildSystems) {
    Engine eng;
    ParticleSystem* parent = MakeSystem(1.f, 60.f);
    GameObject* child = GameObject::Create("Child", &parent->transform());
    auto* c = child->AddComponent<ParticleSystem>();
    c->main.playOnAwake = false;
    c->emission.rateOverTime = 60.f;
    parent->Play();
    EXPECT_TRUE(c->isEmitting());
    // The argument decides whether children are included: false leaves the child emitting, true
    // stops it too.
    parent->Stop(false);
    EXPECT_TRUE(c->isEmitting());
    parent->Stop(true);
    EXPECT_FALSE(c->isEmitting());
}

TEST(ParticleSystem, NonLoopingSystemStopsEmittingAfterItsDuration) {
    Engine eng;
    ParticleSystem* ps = MakeSystem(0.1f, 60.f);
    ps->main.loop = false;
    ps->main.duration = 0.5f;
    ps->emission.bursts.push_back({0.f, 7});
    ps->Play();
    eng.RunFrames(1, 1.f / 60.f);
    EXPECT_EQ(ps->particleCount(), 8);  // the burst plus one from the rate
    // Emission ends at 0.5 s and the last particles live 0.1 s more, so after about 1.02 s none
    // remain.
    eng.RunFrames(60, 1.f / 60.f);
    EXPECT_FALSE(ps->isEmitting());
    EXPECT_EQ(ps->particleCount(), 0);
}

TEST(ParticleSystem, DeathSubEmitterEmitsWhereTheParticleDiedOneLevelOnly) {
    Engine eng;
    ParticleSystem* parent = MakeSystem(0.2f);
    parent->main.simulationSpace = ParticleSimulationSpace::World;
    parent->main.startSpeed = MinMaxFloat(0.f);
    parent->shape.shapeType = ParticleShapeType::Point;
    parent->transform().SetPosition({5, 0, 0});
    ParticleSystem* sub = MakeSystem(10.f);
    sub->main.simulationSpace = ParticleSimulationSpace::World;
    sub->main.startSpeed = MinMaxFloat(0.f);
    sub->shape.shapeType = ParticleShapeType::Point;
    sub->main.playOnAwake = true;  // a sub-emitter never plays on its own
    // The sub's own sub-emitter must not fire: one level only.
    ParticleSystem* subSub = MakeSystem(10.f);
    // If nesting went deeper, the 8 births in the sub would put 24 particles here.
    sub->subEmitters.push_back({subSub, SubEmitterType::Birth, 3, false});
    parent->subEmitters.push_back({sub, SubEmitterType::Death, 4, false});
    // The sub-emitter lists were filled after AddComponent, so enabling is repeated by hand to
    // take them in.
    parent->OnEnable();  // subs are marked when the parent is enabled
    sub->Stop(true, ParticleStopBehavior::StopEmittingAndClear);
    parent->Emit(2);
    // 0.3 s outlasts the parent's 0.2 s lifetime: both particles die and emit 4 each, and the
    // sub's 10 s lifetime keeps all 8 countable.
    eng.RunFrames(6, 0.05f);
    EXPECT_EQ(parent->particleCount(), 0);
    EXPECT_EQ(sub->particleCount(), 8);
    EXPECT_EQ(subSub->particleCount(), 0);
    // The sub itself stands at the origin, so particles at x = 5 show that the place of death was
    // used.
    for (const Particle& p : sub->particles()) EXPECT_NEAR(glm::length(p.position - Vec3(5, 0, 0)), 0.f, 1e-4f);
}

TEST(ParticleSystem, ConeShapeKeepsDirectionsInsideItsAngle) {
    Engine eng;
    ParticleSystem* ps = MakeSystem(1.f);
    ps->shape.shapeType = ParticleShapeType::Cone;
    ps->shape.angle = 30.f;
    // A zero radius starts every particle at the apex, leaving the angle alone to spread the
    // directions.
    ps->shape.radius = 0.f;
    ps->main.startSpeed = MinMaxFloat(2.f);
    ps->Emit(100);
    for (const Particle& p : ps->particles()) {
        float angle = std::acos(glm::dot(glm::normalize(p.velocity), Vec3(0, 0, 1))) * math::kRad2Deg;
        EXPECT_LE(angle, 30.01f);
        EXPECT_NEAR(glm::length(p.velocity), 2.f, 1e-4f);
    }
}

TEST(TrailRenderer, PointsFollowTheObjectAndExpire) {
    Engine eng;
    GameObject* go = GameObject::Create("T");
    auto* t = go->AddComponent<TrailRenderer>();
    t->time = 0.5f;
    t->minVertexDistance = 0.5f;
    for (int i = 0; i < 30; ++i) {
        go->transform().SetPosition({0, 0, i * 0.25f});
        eng.RunFrames(1, 0.01f);
    }
    // Points fall at z = 0, 0.5, up to 7, which makes 15. The loop lasts 0.3 s, less than the
    // trail's 0.5 s, so none has expired yet.
    EXPECT_EQ(t->positionCount(), 15);  // every second step moves 0.5
    t->emitting = false;
    // 0.6 s without new points is longer than the trail time, so the last one expires as well.
    eng.RunFrames(60, 0.01f);
    EXPECT_EQ(t->positionCount(), 0);
}

TEST(MotionBlur, ResetFadesToZeroOverItsDurationAndSetCancelsIt) {
    Engine eng;
    auto* mb = GameObject::Create("Cam")->AddComponent<MotionBlur>();
    mb->fadeDuration = 0.5f;
    mb->SetIntensity(1.5f);
    // SetIntensity clamps to one, so the fade below starts from 1 and not 1.5.
    EXPECT_FLOAT_EQ(mb->intensity(), 1.f);
    mb->Reset();
    eng.RunFrames(15, 1.f / 60.f);
    // 0.25 s is half the fade, hence 0.5; one frame changes the value by about 0.033, which the
    // tolerance covers.
    EXPECT_NEAR(mb->intensity(), 0.5f, 0.05f);
    eng.RunFrames(16, 1.f / 60.f);
    EXPECT_FLOAT_EQ(mb->intensity(), 0.f);
    EXPECT_FALSE(mb->fading());
    mb->SetIntensity(0.8f);
    mb->Reset();
    // Setting a value in the middle of a fade ends it; otherwise the ten frames below would pull
    // 0.6 down.
    mb->SetIntensity(0.6f);
    eng.RunFrames(10, 1.f / 60.f);
    EXPECT_FLOAT_EQ(mb->intensity(), 0.6f);
    EXPECT_EQ(MotionBlur::Active(), mb);
}

}  // namespace
