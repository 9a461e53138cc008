// A real race scene for the race and runner tests: an engine with every component type the
// shipped content uses, ground pieces built in code, a finish marker, and the player runner
// instantiated from the shipped player template (as the bot tests use the shipped bot template).
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/content/ComponentRegistry.h"
#include "engine/content/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/Layers.h"
#include "engine/core/Paths.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/RegisterGame.h"
#include "game/bots/PlayerPathWriter.h"
#include "game/runner/PlayerRunner.h"

namespace racetest {

using namespace engine;

// A runner that moves only by what the test gives its body: the base pipeline with neutral
// subclass steps, counting the landings and take-offs the base reports.
class TestRunner : public game::BaseRunner {
    ENGINE_COMPONENT(TestRunner)
public:
    int landings = 0, jumps = 0, finishes = 0;
    void StopOnFinish() override {
        ++finishes;
        isFinished = true;
    }
    using BaseRunner::checkStack;

protected:
    void OnStart() override {}
    void CalculateRotation() override {}
    void OnLanding() override { ++landings; }
    void OnJump() override { ++jumps; }
    void CalculateSpeed() override { direction = Vec3(0.f); }
    void OnRunnerUpdate() override {}
};

class RaceWorld {
public:
    Engine eng;

    RaceWorld() {
        Log::SetQuiet(true);
        LayerSetup::Get().ResetToDefaults();
        Content::Get().Clear();
        RegisterAllComponents();
        ComponentRegistry::Get().Add<TestRunner>();
        Physics::SetGravity({0.f, -9.81f, 0.f});
        // The template's model names its animator controller by a content path.
        Paths::SetContentDir(RUNNER_CONTENT_DIR);
        AddShippedTemplate("Player", "templates/Player.json");
    }

    // Adds a template of the shipped content under `name`; a load error fails the test.
    static void AddShippedTemplate(const std::string& name, const std::string& path) {
        std::ifstream in(std::string(RUNNER_CONTENT_DIR) + "/" + path);
        ASSERT_TRUE(in.good()) << path;
        std::stringstream text;
        text << in.rdbuf();
        auto errors = Content::Get().AddTemplate(name, Json::parse(text.str()), path);
        ASSERT_TRUE(errors.ok()) << errors.Joined();
    }

    // The shipped player runner at `position`: its body, solid and trigger capsules, model,
    // camera rig and path recorder as the levels get them.
    game::PlayerRunner* Player(Vec3 position, const char* tag = "MainPlayer") {
        const Template* t = Content::Get().FindTemplate("Player");
        EXPECT_NE(t, nullptr);
        if (!t) return nullptr;
        GameObject* go = Content::Get().Instantiate(*t, position, Quat(1.f, 0.f, 0.f, 0.f));
        EXPECT_NE(go, nullptr);
        if (!go) return nullptr;
        go->SetTag(tag);
        std::vector<CapsuleCollider*> capsules;
        go->GetComponents(capsules);
        for (CapsuleCollider* c : capsules)
            if (c->isTrigger()) triggerOf[go] = c;
        return go->GetComponent<game::PlayerRunner>();
    }
    ~RaceWorld() {
        Content::Get().Clear();
        Log::SetQuiet(false);
    }

    // A ground box whose top face is at `top`, centred on x = 0 from z0 to z1.
    GameObject* Ground(float top, float z0, float z1, float width = 20.f) {
        GameObject* g = GameObject::Create("Ground");
        g->SetTag("Ground");
        g->SetLayer(LayerMask::NameToLayer("Ground"));
        g->transform().SetPosition({0.f, top - 0.5f, 0.5f * (z0 + z1)});
        g->AddComponent<BoxCollider>()->SetSize({width, 1.f, z1 - z0});
        return g;
    }

    // The race's own gravity (the boot scene's setting); jumps and falls are timed by it.
    static constexpr float kRaceGravity = 30.f;
    void RaceGravity() { Physics::SetGravity({0.f, -kRaceGravity, 0.f}); }

    // A ramp as the levels place them: a 14 × 1 × 10 ground box pitched up 15°, its high end
    // (about 2.6 above the track) at `endZ`, where the track under it ends too.
    GameObject* Ramp(float endZ) {
        GameObject* g = GameObject::Create("Ramp");
        g->SetTag("Ground");
        g->SetLayer(LayerMask::NameToLayer("Ground"));
        g->transform().SetPosition({0.f, 0.811f, endZ - 4.83f});
        g->transform().SetEulerAngles({-15.f, 0.f, 0.f});
        g->AddComponent<BoxCollider>()->SetSize({14.f, 1.f, 10.f});
        return g;
    }

    // A pit zone: a tall trigger tagged "Pit" centred on `centre`, `depth` long along z.
    GameObject* Pit(Vec3 centre, float depth) {
        GameObject* g = GameObject::Create("Pit");
        g->SetTag("Pit");
        g->SetLayer(LayerMask::NameToLayer("Ignore Raycast"));
        g->transform().SetPosition(centre);
        auto* box = g->AddComponent<BoxCollider>();
        box->SetSize({60.f, 400.f, depth});
        box->SetIsTrigger(true);
        return g;
    }

    GameObject* FinishMarker(float z) {
        GameObject* f = GameObject::Create("FinishMarker");
        f->SetTag("FinishMarker");
        f->transform().SetPosition({0.f, 0.f, z});
        return f;
    }

    // Body, solid and trigger capsules and a model child, like the runner templates; a player
    // runner is the shipped template itself.
    template <class R>
    R* Runner(Vec3 position, const char* tag = "MainPlayer") {
        if constexpr (std::is_same_v<R, game::PlayerRunner>) return Player(position, tag);
        GameObject* go = GameObject::Create("Runner");
        go->SetTag(tag);
        go->SetLayer(LayerMask::NameToLayer("Player"));
        go->transform().SetPosition(position);
        auto* body = go->AddComponent<Rigidbody>();
        body->SetConstraints(RigidbodyConstraints::FreezeRotation);
        auto* solid = go->AddComponent<CapsuleCollider>();
        solid->SetRadius(0.5f);
        solid->SetHeight(2.f);
        auto* trigger = go->AddComponent<CapsuleCollider>();
        trigger->SetIsTrigger(true);
        trigger->SetRadius(0.6f);
        trigger->SetHeight(2.4f);
        GameObject* model = GameObject::Create("Model", &go->transform());
        R* r = go->AddComponent<R>();
        r->rigidbody = body;
        r->_model = &model->transform();
        triggerOf[go] = trigger;
        return r;
    }

    // Runs whole fixed steps (one step per frame).
    void Steps(int n) {
        for (int i = 0; i < n; ++i) eng.Frame(eng.time().fixedDeltaTime);
    }
    // Starts pending components without running a fixed step.
    void Settle() { eng.Frame(0.f); }

    std::map<GameObject*, CapsuleCollider*> triggerOf;
};

// The player runner set-up the runner tests share: the shipped player on flat ground from −50 to
// `trackEnd` with the finish marker at `finishZ`, started (Settle) but not yet running.
struct PlayerOnTrack {
    RaceWorld w;
    game::PlayerRunner* r = nullptr;

    explicit PlayerOnTrack(float trackEnd = 300.f, float finishZ = 250.f, bool raceGravity = false) {
        if (raceGravity) w.RaceGravity();
        w.Ground(0.f, -50.f, trackEnd);
        w.FinishMarker(finishZ);
        r = w.Runner<game::PlayerRunner>({0.f, 1.f, 0.f});
        w.Settle();
    }
    // Lets the runner drop onto the ground from the start snap (a second), then starts its run.
    void LandAndRun() {
        w.Steps(60);
        r->startRun();
    }
};

}  // namespace racetest
