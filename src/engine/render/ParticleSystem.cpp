/*
 * Emits, moves and retires particles on the CPU, and records the points of trails. LateUpdate
 * drives Simulate, which first spawns what bursts, time and distance owe, then ages and moves the
 * particles. Every spawn, including Emit and EmitAt, goes through SpawnOne, which enforces the
 * particle limit and starts birth sub-emitters; deaths start theirs from Simulate. Playing,
 * emitting and paused are separate states, so a stopped system can let its live particles run out.
 * Trails share the drawn pose and the registry pattern but keep their own clock.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/content/SettingsBinder.h"
#include "engine/core/DrawnPose.h"
#include "engine/core/Engine.h"
#include "engine/render/RenderBind.h"
#include "engine/render/RenderRegistry.h"
#include "engine/time/Time.h"

namespace engine {

void MinMaxFloat::Bind(SettingsBinder& b) { b("min", min)("max", max); }

void ParticleMainModule::Bind(SettingsBinder& b) {
    // Enums are bound through an int that starts at the current value; a number outside the range
    // ends up at the nearest valid one, so 7 becomes 1 here.
    int space = static_cast<int>(simulationSpace);
    Vec3 size(0.f);
    bool hasSize = b.Has("startSize");
    b("duration", duration)("loop", loop)("playOnAwake", playOnAwake)("startLifetime", startLifetime)(
        "startSpeed", startSpeed)("startSize", size)("startSizeMin", startSizeMin)("startSizeMax", startSizeMax)(
        "startColor", startColor)("startColorMax", startColorMax)("randomColor", randomColor)(
        "gravityModifier", gravityModifier)("simulationSpace", space)("maxParticles", maxParticles)("useUnscaledTime",
                                                                                                    useUnscaledTime);
    // The local size starts at zero, so applying it without the key would pass a zero size over
    // the bound minimum and maximum.
    if (hasSize) SetStartSize(size);
    // With no second colour both ends are equal, so randomColor then yields just startColor.
    if (!b.Has("startColorMax")) startColorMax = startColor;
    simulationSpace = static_cast<ParticleSimulationSpace>(std::clamp(space, 0, 1));
}

void ParticleBurst::Bind(SettingsBinder& b) { b("time", time)("count", count); }

void ParticleEmissionModule::Bind(SettingsBinder& b) {
    b("enabled", enabled)("rateOverTime", rateOverTime)("rateOverTimeMultiplier", rateOverTimeMultiplier)(
        "rateOverDistance", rateOverDistance)("rateOverDistanceMultiplier", rateOverDistanceMultiplier)("bursts",
                                                                                                        bursts);
}

void ParticleShapeModule::Bind(SettingsBinder& b) {
    int type = static_cast<int>(shapeType);
    b("shapeType", type)("angle", angle)("radius", radius)("emitFromShell", emitFromShell);
    shapeType = static_cast<ParticleShapeType>(std::clamp(type, 0, 2));
}

void SubEmitter::Bind(SettingsBinder& b) {
    int t = static_cast<int>(type);
    b("system", system)("type", t)("emitCount", emitCount)("inheritColor", inheritColor);
    type = static_cast<SubEmitterType>(std::clamp(t, 0, 1));
}

void ParticleSystem::Bind(SettingsBinder& b) {
    int blendMode = static_cast<int>(blend);
    b("main", main)("emission", emission)("shape", shape)("subEmitters", subEmitters)("blend", blendMode)(
        "material", material)("sizeOverLifetime", sizeOverLifetime)("fadeOut", fadeOut);
    blend = static_cast<ParticleBlend>(std::clamp(blendMode, 0, 1));
}

void ParticleSystem::Reseed() {
    // Without a current engine the generator keeps the seed it already has.
    if (Engine::HasCurrent()) rng_.SetSeed(Random::Global().NextBits());
}

void ParticleSystem::Awake() {
    Reseed();
    // Room for as many particles as the system may hold, taken while the level loads: grown by
    // the spawns it would reallocate mid-race, the first burst or the first long emission.
    particles_.reserve(static_cast<size_t>(std::max(0, main.maxParticles)));
}

void ParticleSystem::OnEnable() {
    detail::RenderRegistry<ParticleSystem>::Add(this);
    // Systems used as sub-emitters only emit for their parent.
    for (auto& s : subEmitters)
        if (ParticleSystem* sub = s.system.Get(); sub && sub != this) {
            // Works in either order of enabling: a sub-emitter already playing is switched off
            // here, and one enabled later finds the flag set and skips playOnAwake. Its particles
            // still move, because Simulate advances them whether or not it is playing.
            sub->isSubEmitter_ = true;
            sub->playing_ = sub->emitting_ = false;
        }
    // The playing_ test keeps a re-enabled system that was stopped, but still had live particles,
    // from starting over.
    if (main.playOnAwake && !isSubEmitter_ && !playing_) Play(false);
}

void ParticleSystem::OnDisable() { detail::RenderRegistry<ParticleSystem>::Remove(this); }

void ParticleSystem::LateUpdate() { Simulate(main.useUnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime()); }

namespace {
template <class F>
void ForSystems(ParticleSystem* self, bool withChildren, F&& f) {
    if (!withChildren) {
        f(self);
        return;
    }
    // The list is gathered before any call, and this system is put in front if the search did not
    // return it.
    std::vector<ParticleSystem*> all;
    self->GetComponentsInChildren(all);
    if (std::find(all.begin(), all.end(), self) == all.end()) all.insert(all.begin(), self);
    for (ParticleSystem* p : all) f(p);
}
}  // namespace

void ParticleSystem::Play(bool withChildren) {
    ForSystems(this, withChildren, [](ParticleSystem* p) {
        // Playing a system that is still emitting only lifts the pause and keeps its clock.
        // Otherwise the clock, bursts and leftovers restart, while live particles stay.
        p->paused_ = false;
        if (p->playing_ && p->emitting_) return;
        p->playing_ = true;
        p->emitting_ = true;
        p->time_ = 0.f;
        p->nextBurst_ = 0;
        p->timeAccumulator_ = 0.f;
        p->distanceAccumulator_ = 0.f;
        // Forgets the old position, so a move made before this start does not leave a row of
        // distance particles.
        p->hasLastPosition_ = false;
    });
}

void ParticleSystem::Stop(bool withChildren, ParticleStopBehavior behavior) {
    ForSystems(this, withChildren, [behavior](ParticleSystem* p) {
        p->emitting_ = false;
        if (behavior == ParticleStopBehavior::StopEmittingAndClear) p->particles_.clear();
        // With particles left, playing_ stays true until Simulate removes the last one.
        if (p->particles_.empty()) p->playing_ = false;
    });
}

void ParticleSystem::Clear(bool withChildren) {
    // Emission and the clock are untouched, so a playing system fills up again.
    ForSystems(this, withChildren, [](ParticleSystem* p) { p->particles_.clear(); });
}

void ParticleSystem::Pause(bool withChildren) {
    // Freezes emission and live particles alike, since Simulate returns at once. Emit and EmitAt
    // can still add particles.
    ForSystems(this, withChildren, [](ParticleSystem* p) { p->paused_ = true; });
}

// Particles are only ever drawn: they are emitted from, and in local space carried by, the
// drawn pose, so they stay with a runner drawn between fixed steps.
Mat4 ParticleSystem::simulationMatrix() const { return DrawnPose::Matrix(transform()); }

Vec3 ParticleSystem::ToWorld(Vec3 p) const {
    if (main.simulationSpace == ParticleSimulationSpace::World) return p;
    return Vec3(simulationMatrix() * Vec4(p, 1.f));
}

namespace {
float g_density = 1.f;
}

void ParticleSystem::SetDensity(float density) {
    // The finite test comes first because clamping a NaN would let it through. The factor is
    // shared by all systems and scales bursts and rates in Simulate, not explicit Emit or EmitAt
    // counts.
    g_density = std::isfinite(density) ? std::clamp(density, 0.25f, 1.f) : 1.f;
}
float ParticleSystem::Density() { return g_density; }

void ParticleSystem::Emit(int count) {
    Mat4 world = simulationMatrix();
    // The position is ignored while atPosition is false; particles start around the object's
    // origin.
    for (int i = 0; i < count; ++i) SpawnOne(world, Vec3(0.f), false, nullptr);
}

void ParticleSystem::EmitAt(Vec3 worldPosition, int count, const Color* color) {
    Mat4 world = simulationMatrix();
    for (int i = 0; i < count; ++i) SpawnOne(world, worldPosition, true, color);
}

void ParticleSystem::SpawnOne(const Mat4& world, Vec3 at, bool atPosition, const Color* color) {
    // At the limit new particles are dropped and old ones are kept. A negative limit counts as
    // zero.
    if (static_cast<int>(particles_.size()) >= std::max(0, main.maxParticles)) return;
    auto u01 = [](Random& r) { return static_cast<float>(r.NextDouble()); };
    auto between = [&](const MinMaxFloat& m) { return m.min + (m.max - m.min) * u01(rng_); };

    Vec3 pos(0.f), dir(0.f, 0.f, 1.f);
    switch (shape.shapeType) {
        case ParticleShapeType::Point:
            break;
        case ParticleShapeType::Cone: {
            float a = 2.f * math::kPi * u01(rng_);
            // The square root spreads particles evenly over the disc: a draw of 0.25 gives 0.5, so
            // a quarter of them fall within half the radius, which is a quarter of the area.
            float r = shape.emitFromShell ? 1.f : std::sqrt(u01(rng_));
            Vec2 unit(std::cos(a) * r, std::sin(a) * r);
            pos = Vec3(unit * shape.radius, 0.f);
            // The lean grows with the distance from the axis: at 45 degrees a rim particle leaves
            // at 45 degrees and a central one goes straight along z. The limit of 89 keeps the
            // tangent finite.
            float spread = std::tan(std::clamp(shape.angle, 0.f, 89.f) * math::kDeg2Rad);
            dir = math::Normalized(Vec3(unit * spread, 1.f));
            break;
        }
        case ParticleShapeType::Sphere: {
            // An even draw of z covers the sphere's surface evenly, without crowding at the poles.
            // The max below guards the root against rounding under zero.
            float z = u01(rng_) * 2.f - 1.f, a = 2.f * math::kPi * u01(rng_);
            float s = std::sqrt(std::max(0.f, 1.f - z * z));
            dir = Vec3(s * std::cos(a), s * std::sin(a), z);
            // The cube root does the same for volume: a draw of 0.125 gives half the radius, which
            // holds an eighth of the sphere.
            float r = shape.emitFromShell ? 1.f : std::cbrt(u01(rng_));
            pos = dir * (shape.radius * r);
            break;
        }
    }
    Particle p;
    float speed = between(main.startSpeed);
    bool worldSpace = main.simulationSpace == ParticleSimulationSpace::World;
    if (worldSpace) {
        Vec3 origin = atPosition ? at : Vec3(world[3]);
        glm::mat3 rot(world);
        // Unit axes take the scale out of the direction, so a scaled object widens the emission
        // shape but leaves the particle speed as set.
        for (int i = 0; i < 3; ++i) rot[i] = math::Normalized(rot[i]);
        p.position = origin + glm::mat3(world) * pos;
        p.velocity = math::Normalized(rot * dir) * speed;
    } else {
        // Local particles are stored relative to the object, so a given world point is first taken
        // back through the inverse matrix.
        Vec3 origin = atPosition ? Vec3(glm::inverse(world) * Vec4(at, 1.f)) : Vec3(0.f);
        p.position = origin + pos;
        p.velocity = dir * speed;
    }
    float t = u01(rng_);
    p.size = main.startSizeMin + (main.startSizeMax - main.startSizeMin) * t;
    // Kept above zero, so age divided by lifetime is always defined.
    p.lifetime = std::max(1e-4f, between(main.startLifetime));
    p.color = color
                  ? *color
                  : (main.randomColor ? Color::Lerp(main.startColor, main.startColorMax, u01(rng_)) : main.startColor);
    p.rotation = 0.f;
    particles_.push_back(p);
    if (!subEmitters.empty()) TriggerSubs(SubEmitterType::Birth, p);
}

void ParticleSystem::TriggerSubs(SubEmitterType type, const Particle& p) {
    if (isSubEmitter_) return;  // one level only
    for (auto& s : subEmitters) {
        if (s.type != type) continue;
        ParticleSystem* sub = s.system.Get();
        if (!sub || sub == this) continue;
        // The position is passed in world space because the two systems may simulate in different
        // spaces.
        sub->EmitAt(ToWorld(p.position), s.emitCount, s.inheritColor ? &p.color : nullptr);
    }
}

int ParticleSystem::DueWithinRoom(float due) const {
    int room = std::max(0, main.maxParticles - static_cast<int>(particles_.size()));
    // Compared as floats before the cast, since a huge value would not fit an int: with room for
    // 40, a due of 1e12 gives 40 and a due of 3 gives 3.
    return due >= static_cast<float>(room) ? room : static_cast<int>(due);
}

void ParticleSystem::Simulate(float dt) {
    // A zero step still goes through, so a burst at time 0 can fire in it.
    if (paused_ || dt < 0.f) return;
    Mat4 world = simulationMatrix();
    Vec3 here = Vec3(world[3]);

    if (playing_ && emitting_ && emission.enabled) {
        time_ += dt;
        // Bursts (in time order) whose time passed this frame.
        while (nextBurst_ < emission.bursts.size() && emission.bursts[nextBurst_].time <= time_) {
            const int burst = emission.bursts[nextBurst_].count;
            // Density thins bursts but never removes one: at 0.25 a count of 10 becomes 2.5 and
            // rounds to 3, and a count of 1 stays 1.
            const int n = burst > 0 ? std::max(1, static_cast<int>(std::lround(burst * Density()))) : 0;
            for (int i = 0; i < n; ++i) SpawnOne(world, here, false, nullptr);
            ++nextBurst_;
        }
        // A full system spawns nothing, so the particles a frame owes beyond the free room are
        // dropped without walking them one by one (a rate far above the budget would otherwise
        // cost a loop of that many empty turns per frame).
        timeAccumulator_ += std::max(0.f, emission.rateOverTime * emission.rateOverTimeMultiplier) * Density() * dt;
        // The fraction is carried over: 50 per second at 0.016 s adds 0.8, so the first frame
        // spawns none and the second, at 1.6, spawns one and keeps 0.6.
        if (timeAccumulator_ >= 1.f) {
            float due = std::floor(timeAccumulator_);
            timeAccumulator_ -= due;
            for (int i = 0, n = DueWithinRoom(due); i < n; ++i) SpawnOne(world, here, false, nullptr);
        }
        float rate = std::max(0.f, emission.rateOverDistance * emission.rateOverDistanceMultiplier) * Density();
        if (hasLastPosition_ && rate > 0.f) {
            float moved = glm::length(here - lastPosition_);
            float before = distanceAccumulator_;
            distanceAccumulator_ += moved * rate;
            // Spread the new particles along the path of this frame.
            float due = std::floor(distanceAccumulator_);
            distanceAccumulator_ -= due;
            for (int i = 0, n = DueWithinRoom(due); i < n; ++i) {
                // Finds where along the move the running count reached each whole number. With 0.5
                // left over, a rate of 2 and a move of 1, two particles land at 0.25 and 0.75,
                // keeping the spacing of 0.5 across frames.
                float f = rate * moved > 0.f ? (static_cast<float>(i + 1) - before) / (rate * moved) : 1.f;
                Vec3 at = glm::mix(lastPosition_, here, math::Clamp01(f));
                Mat4 w = world;
                w[3] = Vec4(at, 1.f);
                SpawnOne(w, at, false, nullptr);
            }
        }
        if (time_ >= main.duration) {
            // Overshoot is kept: with a duration of 5, a time of 5.02 continues at 0.02 and the
            // bursts are armed again. A zero duration ends emission even when looping, as fmod by
            // zero gives NaN.
            if (main.loop && main.duration > 0.f) {
                time_ = std::fmod(time_, main.duration);
                nextBurst_ = 0;
            } else {
                emitting_ = false;
            }
        }
    }
    // Updated while not emitting too, so movement during a spell with emission disabled is not
    // paid out later.
    lastPosition_ = here;
    hasLastPosition_ = true;

    Vec3 gravity = Vec3(0.f, -9.81f, 0.f) * main.gravityModifier;
    // Local velocities need gravity in local axes, or it would tilt with the object. The w of 0
    // leaves out the translation.
    if (main.simulationSpace == ParticleSimulationSpace::Local && main.gravityModifier != 0.f)
        gravity = Vec3(glm::inverse(world) * Vec4(gravity, 0.f));
    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // Copied first, because the last particle overwrites this slot. The index then stays
            // put so the moved particle gets its step too; the order of particles is not kept.
            Particle dead = p;
            particles_[i] = particles_.back();
            particles_.pop_back();
            if (!subEmitters.empty()) TriggerSubs(SubEmitterType::Death, dead);
            continue;
        }
        // Velocity is updated before position, so gravity already affects this step's movement.
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
        ++i;
    }
    if (playing_ && !emitting_ && particles_.empty()) playing_ = false;
}

// ---- TrailRenderer ----

void TrailRenderer::Bind(SettingsBinder& b) {
    int blendMode = static_cast<int>(blend);
    b("time", time)("startWidth", startWidth)("endWidth", endWidth)("startColor", startColor)("endColor", endColor)(
        "minVertexDistance", minVertexDistance)("emitting", emitting)("blend", blendMode)("material", material);
    blend = static_cast<ParticleBlend>(std::clamp(blendMode, 0, 1));
}

void TrailRenderer::OnEnable() { detail::RenderRegistry<TrailRenderer>::Add(this); }
void TrailRenderer::OnDisable() { detail::RenderRegistry<TrailRenderer>::Remove(this); }
void TrailRenderer::LateUpdate() { Step(Time::deltaTime()); }
void TrailRenderer::Clear() { points_.clear(); }

void TrailRenderer::Step(float dt) {
    clock_ += std::max(0.f, dt);
    // Points are stored oldest first, so the expired ones form a run at the front and go in a
    // single erase.
    size_t expired = 0;
    while (expired < points_.size() && clock_ - points_[expired].birth > time) ++expired;
    if (expired) points_.erase(points_.begin(), points_.begin() + static_cast<std::ptrdiff_t>(expired));
    // Checked after the expiry, so a trail that stopped emitting still fades away.
    if (!emitting) return;
    Vec3 here = DrawnPose::Position(transform());
    // Measured from the last stored point, not the last frame, so slow movement adds up: with a
    // minimum of 0.1 and 0.04 per step, the third step adds a point. An empty trail gets one at
    // once.
    if (points_.empty() || glm::length(here - points_.back().position) >= minVertexDistance)
        points_.push_back({here, clock_});
}

}  // namespace engine
