// Particle systems simulated on the CPU every frame (after LateUpdate work of the object, in
// its own LateUpdate) and drawn as camera-facing billboards. Modules follow the usual shape:
// main (start values), emission (over time and over distance, each with a multiplier), shape
// (cone or sphere), sub-emitters (one level: a sub-system never triggers its own subs).
// Simulation needs no GL, so headless runs and tests behave the same as windowed ones.
#pragma once
#include <memory>
#include <random>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/render/Material.h"

namespace engine {

class ParticleSystem;

// A value picked at random between two constants for every new particle (equal = constant).
struct MinMaxFloat {
    float min = 1.f, max = 1.f;
    MinMaxFloat() = default;
    MinMaxFloat(float constant) : min(constant), max(constant) {}
    MinMaxFloat(float a, float b) : min(a), max(b) {}
    void Bind(SettingsBinder& b);
};

enum class ParticleSimulationSpace : uint8_t { Local, World };
enum class ParticleShapeType : uint8_t { Point, Cone, Sphere };
enum class ParticleStopBehavior : uint8_t { StopEmitting, StopEmittingAndClear };
enum class SubEmitterType : uint8_t { Birth, Death };

struct ParticleMainModule {
    float duration = 5.f;
    bool loop = true;
    bool playOnAwake = true;
    MinMaxFloat startLifetime{5.f};
    MinMaxFloat startSpeed{5.f};
    // 3-D start size: each axis random between startSizeMin and startSizeMax with one shared
    // random factor, so a particle keeps its proportions. Billboards use x (width) and y.
    Vec3 startSizeMin{1.f};
    Vec3 startSizeMax{1.f};
    Color startColor{1, 1, 1, 1};
    Color startColorMax{1, 1, 1, 1};  // used when randomColor: a random blend between the two
    bool randomColor = false;
    float gravityModifier = 0.f;
    ParticleSimulationSpace simulationSpace = ParticleSimulationSpace::Local;
    int maxParticles = 1000;
    bool useUnscaledTime = false;
    // Sets both ends of the start size / lifetime / colour to one value.
    void SetStartSize(Vec3 s) { startSizeMin = startSizeMax = s; }
    void SetStartSize(float s) { SetStartSize(Vec3(s)); }
    void SetStartColor(Color c) {
        startColor = startColorMax = c;
        randomColor = false;
    }
    void Bind(SettingsBinder& b);
};

struct ParticleBurst {
    float time = 0.f;
    int count = 10;
    void Bind(SettingsBinder& b);
};

struct ParticleEmissionModule {
    bool enabled = true;
    // Effective rates are rate x multiplier; with a rate of 1 the multiplier is the rate.
    float rateOverTime = 10.f;
    float rateOverTimeMultiplier = 1.f;
    float rateOverDistance = 0.f;  // particles per world unit moved by the emitter
    float rateOverDistanceMultiplier = 1.f;
    std::vector<ParticleBurst> bursts;
    void Bind(SettingsBinder& b);
};

struct ParticleShapeModule {
    ParticleShapeType shapeType = ParticleShapeType::Cone;
    float angle = 25.f;  // cone half angle, degrees, around local +z
    float radius = 1.f;  // cone base radius or sphere radius
    bool emitFromShell = false;
    void Bind(SettingsBinder& b);
};

struct SubEmitter {
    Ref<ParticleSystem> system;
    SubEmitterType type = SubEmitterType::Death;
    int emitCount = 5;  // particles the sub-system emits at the parent particle's position
    bool inheritColor = false;
    void Bind(SettingsBinder& b);
};

struct Particle {
    Vec3 position{0.f};  // world or local, per the simulation space
    Vec3 velocity{0.f};
    Vec3 size{1.f};
    Color color;
    float lifetime = 1.f;
    float age = 0.f;
    float rotation = 0.f;
};

enum class ParticleBlend : uint8_t { Alpha, Additive };

class ParticleSystem : public Component {
    ENGINE_COMPONENT(ParticleSystem)
public:
    ParticleMainModule main;
    ParticleEmissionModule emission;
    ParticleShapeModule shape;
    std::vector<SubEmitter> subEmitters;
    // Drawing: blend mode and an optional material ("_BaseColor" tint, mainTexture).
    ParticleBlend blend = ParticleBlend::Alpha;
    std::shared_ptr<Material> material;
    // Shrinks particles to zero size over their life (a common look for dust and wind).
    bool sizeOverLifetime = false;
    // Alpha fades to zero over the last part of the life (fraction of the lifetime).
    float fadeOut = 0.3f;

    void Play(bool withChildren = true);
    void Stop(bool withChildren = true, ParticleStopBehavior behavior = ParticleStopBehavior::StopEmitting);
    void Clear(bool withChildren = true);
    void Pause(bool withChildren = true);
    // Emits `count` particles at once (also when not playing).
    void Emit(int count);
    // Emits at a world position (sub-emitters).
    void EmitAt(Vec3 worldPosition, int count, const Color* color = nullptr);

    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return playing_ && emitting_; }
    bool isStopped() const { return !playing_ && particles_.empty(); }
    bool isPaused() const { return paused_; }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    // Share of every system's emission (over time, over distance, bursts) that is spawned, for
    // weak devices: 0.25 to 1, 1 by default. Particles have their own random streams, so the
    // density never changes anything else in the game.
    static void SetDensity(float density);
    // Takes a new random stream from the game's, as waking does: a system built ahead of time
    // and taken into use later draws it when a new one would have been made.
    void Reseed();
    static float Density();
    float time() const { return time_; }
    const std::vector<Particle>& particles() const { return particles_; }
    // Advances the simulation (LateUpdate calls it with the frame's delta).
    void Simulate(float dt);
    // World matrix used for local-space particles.
    Mat4 simulationMatrix() const;

    void Bind(SettingsBinder& b) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

    size_t registryIndex = ~size_t(0);

private:
    void SpawnOne(const Mat4& world, Vec3 worldPos, bool atPosition, const Color* color);
    void TriggerSubs(SubEmitterType type, const Particle& p);
    // How many of `due` new particles fit under maxParticles now.
    int DueWithinRoom(float due) const;
    Vec3 ToWorld(Vec3 p) const;

    std::vector<Particle> particles_;
    Random rng_{12345};
    float time_ = 0.f;
    float timeAccumulator_ = 0.f;
    float distanceAccumulator_ = 0.f;
    Vec3 lastPosition_{0.f};
    bool hasLastPosition_ = false;
    bool playing_ = false;
    bool emitting_ = false;
    bool paused_ = false;
    bool isSubEmitter_ = false;
    size_t nextBurst_ = 0;
};

// A ribbon behind a moving object: a point is added when the object moved minVertexDistance;
// points live `time` seconds. Width and colour run from start (newest) to end (oldest).
class TrailRenderer : public Component {
    ENGINE_COMPONENT(TrailRenderer)
public:
    float time = 0.5f;
    float startWidth = 0.3f;
    float endWidth = 0.f;
    Color startColor{1, 1, 1, 1};
    Color endColor{1, 1, 1, 0};
    float minVertexDistance = 0.1f;
    bool emitting = true;
    ParticleBlend blend = ParticleBlend::Alpha;
    std::shared_ptr<Material> material;

    void Clear();
    int positionCount() const { return static_cast<int>(points_.size()); }
    Vec3 GetPosition(int i) const { return points_.at(static_cast<size_t>(i)).position; }

    struct Point {
        Vec3 position;
        float birth;  // trail clock at creation
    };
    const std::vector<Point>& points() const { return points_; }
    float clock() const { return clock_; }
    // Advances the trail (LateUpdate calls it).
    void Step(float dt);

    void Bind(SettingsBinder& b) override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

    size_t registryIndex = ~size_t(0);

private:
    std::vector<Point> points_;
    float clock_ = 0.f;
};

}  // namespace engine
