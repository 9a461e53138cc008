// The renderer's demo scene, built in code: a bent track of boxes, runners as capsules with
// blob shadows and a trail, particle effects and a red marker box in the middle of the view.
// `runner-race --demo-scene --screenshot out.png` draws it; tests and benchmarks build it too.
#include "Demos.h"

#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/MotionBlur.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Shader.h"
#include "engine/time/Time.h"

using namespace engine;

namespace {

// Runs forward at a steady pace so trails and distance-driven particles have something to follow.
class DemoRunner : public Component {
    ENGINE_COMPONENT(DemoRunner)
public:
    float speed = 6.f;
    void Update() override { transform().Translate(Vec3(0.f, 0.f, speed * Time::deltaTime()), Space::World); }
};

GameObject* Box(const char* name, Vec3 position, Vec3 scale, const std::shared_ptr<Material>& material,
                const std::shared_ptr<Mesh>& mesh) {
    GameObject* go = GameObject::Create(name);
    go->transform().SetPosition(position);
    go->transform().SetLocalScale(scale);
    auto* r = go->AddComponent<MeshRenderer>();
    r->mesh = mesh;
    r->sharedMaterial = material;
    return go;
}

ParticleSystem* Particles(const char* name, Vec3 position, Color color, int maxParticles, float rate, bool additive) {
    GameObject* go = GameObject::Create(name);
    go->transform().SetPosition(position);
    go->transform().SetRotation(math::Euler(-90.f, 0.f, 0.f));  // cone up
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->main.maxParticles = maxParticles;
    ps->main.startLifetime = MinMaxFloat(1.5f, 2.5f);
    ps->main.startSpeed = MinMaxFloat(1.5f, 3.f);
    ps->main.startSizeMin = Vec3(0.2f);
    ps->main.startSizeMax = Vec3(0.5f);
    ps->main.SetStartColor(color);
    ps->main.gravityModifier = 0.1f;
    ps->main.simulationSpace = ParticleSimulationSpace::World;
    ps->emission.rateOverTime = rate;
    ps->shape.shapeType = ParticleShapeType::Cone;
    ps->shape.angle = 20.f;
    ps->shape.radius = 0.3f;
    ps->blend = additive ? ParticleBlend::Additive : ParticleBlend::Alpha;
    return ps;
}

GameObject* Runner(Vec3 position, Color color, bool trail) {
    static auto capsule = Mesh::Capsule();
    auto mat = std::make_shared<Material>(ShaderKind::Toon, "Runner");
    mat->SetColor(color);
    GameObject* go = GameObject::Create("Runner");
    go->transform().SetPosition(position);
    GameObject* body = GameObject::Create("Body", &go->transform());
    body->transform().SetLocalPosition(Vec3(0.f, 1.f, 0.f));
    auto* r = body->AddComponent<MeshRenderer>();
    r->mesh = capsule;
    r->sharedMaterial = mat;
    auto* shadow = go->AddComponent<BlobShadow>();
    shadow->radius = 0.6f;
    if (trail) {
        auto* t = body->AddComponent<TrailRenderer>();
        t->time = 0.6f;
        t->startWidth = 0.5f;
        t->startColor = Color(1.f, 0.9f, 0.3f, 0.9f);
        t->endColor = Color(1.f, 0.4f, 0.1f, 0.f);
        t->blend = ParticleBlend::Additive;
    }
    return go;
}

void Camera3rdPerson() {
    GameObject* cam = GameObject::Create("Main Camera");
    cam->SetTag("MainCamera");
    cam->transform().SetPosition(Vec3(0.f, 4.f, -7.f));
    cam->transform().LookAt(Vec3(0.f, 1.5f, 10.f));
    auto* c = cam->AddComponent<Camera>();
    c->fieldOfView = 60.f;
    c->farClipPlane = 600.f;
    cam->AddComponent<MotionBlur>();
}

}  // namespace

// A scene of `boxes` instanced track boxes, `capsules` runners and `systems` particle systems of
// `particlesEach` particles (the benchmark's load); the demo uses a smaller one.
bool BuildRenderBenchScene(int boxes, int capsules, int systems, int particlesEach) {
    RenderSettings::Reset();
    Shader::SetGlobalVector("_V_CW_Bend", Vec4(1.5f, 0.6f, 0.f, 0.f));
    Shader::SetGlobalVector("_V_CW_Bias", Vec4(8.f, 0.f, 0.f, 0.f));
    Shader::SetGlobalVector("_V_CW_Offset", Vec4(0.f));
    Camera3rdPerson();

    // Track segments carry extra vertices so the world bend curves them; blocks are small.
    auto segment = Mesh::Box(Vec3(1.f), 4);
    auto box = Mesh::Box(Vec3(1.f));
    auto trackA = std::make_shared<Material>(ShaderKind::Toon, "TrackA");
    trackA->SetColor(Color(0.85f, 0.85f, 0.9f));
    auto trackB = std::make_shared<Material>(ShaderKind::Toon, "TrackB");
    trackB->SetColor(Color(0.35f, 0.75f, 0.95f));
    auto side = std::make_shared<Material>(ShaderKind::Toon, "Side");
    side->SetColor(Color(0.3f, 0.8f, 0.35f));
    auto marker = std::make_shared<Material>(ShaderKind::Toon, "Marker");
    marker->SetColor(Color(0.95f, 0.1f, 0.1f));

    // Track: segments 6 wide and 8 long; the remaining boxes line both sides as blocks.
    int segments = std::min(boxes, 60);
    for (int i = 0; i < segments; ++i)
        Box("Track", Vec3(0.f, -0.25f, -4.f + 8.f * i + 4.f), Vec3(6.f, 0.5f, 8.f), i % 2 ? trackB : trackA, segment);
    for (int i = segments; i < boxes; ++i) {
        int k = i - segments;
        float sideX = (k % 2 ? 1.f : -1.f) * (5.f + static_cast<float>(k % 7));
        float z = 2.f + static_cast<float>(k / 2) * 0.9f;
        float h = 0.5f + static_cast<float>((k * 7) % 5) * 0.4f;
        Box("Block", Vec3(sideX, h * 0.5f, z), Vec3(0.8f, h, 0.8f), side, box);
    }
    Box("Marker", Vec3(0.f, 1.5f, 10.f), Vec3(2.f), marker, box);

    for (int i = 0; i < capsules; ++i) {
        float x = -2.2f + static_cast<float>(i % 5) * 1.1f;
        float z = 2.f + static_cast<float>(i / 5) * 3.f;
        Color c = Color::Lerp(Color(1.f, 0.55f, 0.1f), Color(0.6f, 0.2f, 0.9f), static_cast<float>(i % 5) / 4.f);
        GameObject* r = Runner(Vec3(x == 0.f ? 0.6f : x, 0.f, z), c, i < 2);
        if (i < 2) r->AddComponent<DemoRunner>();
    }
    const Color colors[] = {{1.f, 0.6f, 0.2f, 1.f},
                            {0.4f, 0.8f, 1.f, 1.f},
                            {1.f, 1.f, 1.f, 0.8f},
                            {1.f, 0.3f, 0.6f, 1.f},
                            {0.6f, 1.f, 0.4f, 1.f}};
    for (int i = 0; i < systems; ++i) {
        float x = (i % 2 ? 1.f : -1.f) * (2.2f + static_cast<float>(i) * 0.3f);
        ParticleSystem* ps = Particles("Particles", Vec3(x, 0.2f, 6.f + 4.f * i), colors[i % 5], particlesEach,
                                       static_cast<float>(particlesEach) / 2.f, i % 2 == 0);
        ps->Emit(particlesEach);  // start full so a first picture shows them
    }
    return true;
}

bool BuildDemoScene() { return BuildRenderBenchScene(400, 8, 3, 150); }
