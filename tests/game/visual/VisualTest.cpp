// Visual helpers on a real race world: the bots' distance scaler against the live player runner,
// the distance scaler, the world bend driven by the player's progress, the emitter direction and
// the toon colour accessor.
#include <gtest/gtest.h>

#include "../race/RaceTestWorld.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"
#include "game/bots/BotRunner.h"
#include "game/race/PlayerRespawn.h"
#include "game/visual/AnimationUnSync.h"
#include "game/visual/DistanceBasedScaler.h"
#include "game/visual/DynamicLevelDisplacing.h"
#include "game/visual/InvertedDistanceScaler.h"
#include "game/visual/LockGlobalRotation.h"
#include "game/visual/ParticleDirectionController.h"
#include "game/visual/ToonCurvedControl.h"
#include "game/visual/ToonMaterial.h"

using namespace engine;
using racetest::RaceWorld;

namespace {

struct VisualWorld {
    RaceWorld w;
    game::PlayerRunner* player = nullptr;
    game::PlayerRespawn* session = nullptr;
    VisualWorld() {
        Shader::ResetGlobals();
        w.Ground(0.f, -50.f, 3000.f);
        w.FinishMarker(1000.f);
        player = w.Runner<game::PlayerRunner>({0.f, 1.f, 0.f});
        session = GameObject::Create("Session")->AddComponent<game::PlayerRespawn>();
        w.Settle();
    }
    ~VisualWorld() { Shader::ResetGlobals(); }
    // The player's runner moved along the track (a teleport, so the step keeps it there).
    void PlayerAt(float z) {
        Vec3 p = player->transform().position();
        player->transform().SetPosition({p.x, p.y, z});
    }
};

TEST(InvertedDistanceScaler, ScaleFollowsTheDistanceBeyondTheStartGap) {
    VisualWorld v;
    auto* bot = v.w.Runner<game::BotRunner>({2.f, 1.f, 10.f}, "Bot");
    auto* scaler = bot->gameObject()->AddComponent<game::InvertedDistanceScaler>();
    scaler->maxDistance = 40.f;
    scaler->minScale = 1.f;
    scaler->maxScale = 3.f;
    v.w.Steps(10);  // the scaler measures its start gap after 0.1 s
    ASSERT_NE(scaler->_step, 0.f);
    EXPECT_EQ(scaler->distanceTarget.Get(), &v.player->transform());
    float gap = scaler->_step;
    Vec3 botAt = bot->transform().position();
    struct Case {
        float extra;  // distance along z beyond the start gap
        float maxScale;
        float expected;
    } cases[] = {
        {-5.f, 3.f, 1.f},   // nearer than at start: minScale
        {0.f, 3.f, 1.f},    // at the start gap
        {20.f, 3.f, 2.f},   // half the range
        {40.f, 3.f, 3.f},   // the whole range
        {90.f, 3.f, 3.f},   // beyond it
        {20.f, 0.5f, 1.f},  // maxScale below minScale: always minScale
    };
    for (const Case& c : cases) {
        scaler->maxScale = c.maxScale;
        // Moving the player away along z; the bot's own x and y offsets make the 3-D start gap.
        v.PlayerAt(botAt.z - (gap + c.extra));
        v.w.Steps(1);
        float d = std::abs(bot->transform().position().z - v.player->transform().position().z) - gap;
        EXPECT_NEAR(scaler->ScaleAt(d), c.expected, 0.05f) << "extra " << c.extra;
        EXPECT_NEAR(bot->transform().localScale().x, scaler->ScaleAt(d), 1e-4f) << "extra " << c.extra;
        bot->transform().SetPosition(botAt);
    }
    // A finished bot goes back to minScale and stays there however far it is.
    scaler->maxScale = 3.f;
    v.PlayerAt(botAt.z - 200.f);
    v.w.Steps(1);
    EXPECT_GT(bot->transform().localScale().x, 2.9f);
    bot->isFinished = true;
    v.w.Steps(1);
    EXPECT_FLOAT_EQ(bot->transform().localScale().x, 1.f);
    bot->isFinished = false;
    v.w.Steps(3);
    EXPECT_FLOAT_EQ(bot->transform().localScale().x, 1.f);
}

TEST(DistanceBasedScaler, TwiceAsFarIsTwiceTheStartScale) {
    RaceWorld w;
    GameObject* target = GameObject::Create("Target");
    GameObject* go = GameObject::Create("Sign");
    go->transform().SetPosition({0.f, 0.f, 10.f});
    go->transform().SetLocalScale({1.f, 2.f, 0.5f});
    auto* s = go->AddComponent<game::DistanceBasedScaler>();
    s->distanceTarget = &target->transform();
    w.Steps(1);
    EXPECT_FLOAT_EQ(s->_step, 10.f);
    go->transform().SetPosition({0.f, 0.f, 20.f});
    w.Steps(1);
    EXPECT_EQ(go->transform().localScale(), Vec3(2.f, 4.f, 1.f));
    // A target on the object itself gives no ratio to keep: the scale stays finite and unchanged.
    GameObject* same = GameObject::Create("Same");
    auto* z = same->AddComponent<game::DistanceBasedScaler>();
    z->distanceTarget = &same->transform();
    w.Steps(2);
    EXPECT_EQ(same->transform().localScale(), Vec3(1.f));
}

TEST(DynamicLevelDisplacing, BendFollowsThePlayersProgressAfterEveryFrame) {
    VisualWorld v;
    GameObject* bend = GameObject::Create("Bend");
    auto* control = bend->AddComponent<game::ToonCurvedControl>();
    control->Blend = Vec3(0.f, 0.4f, 0.f);
    control->Bias = Vec3(30.f, 0.f, 0.f);
    control->Offset = Vec3(0.f, 0.f, 5.f);
    control->WriteAll();
    auto* d = bend->AddComponent<game::DynamicLevelDisplacing>();
    d->_curvedControl = control;
    d->worldYChange = Curve::Linear(0.f, 0.5f, 1.f, 2.5f);
    d->worldXChange = Curve::Constant(99.f);  // not read
    for (float progress : {0.f, 0.25f, 1.f}) {
        v.player->_wayCompleteness = progress;
        v.w.eng.RunFrames(1);
        v.player->_wayCompleteness = progress;  // the runner may have measured itself this frame
        v.w.eng.RunFrames(1);
        Vec4 b = Shader::GetGlobalVector("_V_CW_Bend");
        EXPECT_NEAR(b.x, 0.5f + 2.f * v.player->_wayCompleteness, 1e-4f);
        EXPECT_FLOAT_EQ(b.y, 0.4f);
        EXPECT_FLOAT_EQ(b.w, 0.f);
        EXPECT_EQ(Shader::GetGlobalVector("_V_CW_Bias"), Vec4(30.f, 0.f, 0.f, 0.f));
        EXPECT_EQ(Shader::GetGlobalVector("_V_CW_Offset"), Vec4(0.f, 0.f, 5.f, 0.f));
    }
    // The level's bend goes with it.
    v.w.eng.DestroyImmediate(bend);
    EXPECT_EQ(Shader::GetGlobalVector("_V_CW_Bend"), Vec4(0.f));
}

TEST(ToonCurvedControl, BentPointIsWhereTheShadersDrawAPoint) {
    // Past Bias.x the point drops by Blend.x and slides by Blend.y times a thousandth of the
    // square of its horizontal distance from the pivot (the camera moved by Offset).
    Engine eng;
    Shader::ResetGlobals();
    auto* control = GameObject::Create("Bend")->AddComponent<game::ToonCurvedControl>();
    control->Blend = Vec3(1.f, 0.5f, 0.f);
    control->Bias = Vec3(20.f, 0.f, 0.f);
    control->Offset = Vec3(0.f, 0.f, 10.f);
    control->WriteAll();
    const Vec3 cam(0.f, 5.f, -10.f);
    struct Case {
        Vec3 p, bent;
    };
    for (const Case& c : {Case{{0.f, 0.f, 120.f}, {5.f, -10.f, 120.f}},                     // 100 past the bias: k = 10
                          Case{{0.f, 7.f, 15.f}, {0.f, 7.f, 15.f}},                         // within the bias: unmoved
                          Case{{-60.f, 0.f, 80.f}, {-60.f + 0.5f * 6.4f, -6.4f, 80.f}}}) {  // 80 past
        const Vec3 b = game::ToonCurvedControl::BentPoint(c.p, cam);
        EXPECT_NEAR(b.x, c.bent.x, 1e-3f);
        EXPECT_NEAR(b.y, c.bent.y, 1e-3f);
        EXPECT_NEAR(b.z, c.bent.z, 1e-3f);
    }
    eng.DestroyImmediate(control->gameObject());
    EXPECT_EQ(game::ToonCurvedControl::BentPoint(Vec3(0.f, 0.f, 500.f), cam), Vec3(0.f, 0.f, 500.f)) << "no bend left";
}

TEST(ParticleDirectionController, FollowsTheVelocityAndKeepsItsRotationAtRest) {
    RaceWorld w;
    GameObject* body = GameObject::Create("Body");
    auto* rb = body->AddComponent<Rigidbody>();
    rb->SetUseGravity(false);
    GameObject* emitter = GameObject::Create("Dust");
    Quat start = math::Euler({10.f, 20.f, 30.f});
    emitter->transform().SetRotation(start);
    auto* c = emitter->AddComponent<game::ParticleDirectionController>();
    c->playerRg = rb;
    w.Steps(3);
    EXPECT_NEAR(glm::abs(glm::dot(emitter->transform().rotation(), start)), 1.f, 1e-5f) << "at rest nothing turns";
    rb->SetVelocity({0.f, 0.f, -8.f});
    w.Steps(2);
    Vec3 fwd = emitter->transform().forward();
    EXPECT_NEAR(fwd.z, -1.f, 1e-4f);
    // x only: the pitch follows a falling body, yaw and roll stay.
    c->xAxisOnly = true;
    emitter->transform().SetEulerAngles({0.f, 45.f, 0.f});
    rb->SetVelocity({0.f, -5.f, 5.f});
    w.Steps(1);
    Vec3 e = emitter->transform().eulerAngles();
    EXPECT_NEAR(e.y, 45.f, 1e-3f);
    EXPECT_NEAR(std::fmod(e.x + 360.f, 360.f), 45.f, 1e-2f);
}

TEST(ToonMaterial, ColourOfItsMaterialOrOfItsOwnRenderers) {
    RaceWorld w;
    auto shared = std::make_shared<Material>(ShaderKind::Toon, "Shared");
    shared->SetColor(Color(0.2f, 0.4f, 0.6f, 1.f));
    GameObject* a = GameObject::Create("A");
    a->AddComponent<MeshRenderer>()->sharedMaterial = shared;
    GameObject* b = GameObject::Create("B");
    b->AddComponent<MeshRenderer>()->sharedMaterial = shared;
    auto* own = a->AddComponent<game::ToonMaterial>();
    EXPECT_EQ(own->Color(), Color(0.2f, 0.4f, 0.6f, 1.f));
    own->SetColor(Color(0.2f, 0.4f, 0.6f, 0.25f));
    EXPECT_FLOAT_EQ(a->GetComponent<MeshRenderer>()->material()->color().a, 0.25f);
    EXPECT_FLOAT_EQ(shared->color().a, 1.f) << "the other renderer keeps the shared colour";
    auto* direct = b->AddComponent<game::ToonMaterial>();
    direct->_target = shared;
    direct->SetColor(Color(1.f, 0.f, 0.f, 1.f));
    EXPECT_EQ(shared->GetColor("_BaseColor"), Color(1.f, 0.f, 0.f, 1.f));
    direct->SetUseCameraDistanceGradient(true);
    direct->SetNormalTextureWeight(0.5f);
    EXPECT_TRUE(direct->UseCameraDistanceGradient());
    EXPECT_FLOAT_EQ(shared->GetFloat("_NormalTextureWeight"), 0.5f);
}

TEST(LockGlobalRotation, KeepsTheWorldOrientationUnderATurningParent) {
    RaceWorld w;
    GameObject* parent = GameObject::Create("Parent");
    GameObject* child = GameObject::Create("Label", &parent->transform());
    child->AddComponent<game::LockGlobalRotation>();
    parent->transform().SetEulerAngles({0.f, 70.f, 10.f});
    w.Steps(1);
    EXPECT_NEAR(glm::abs(child->transform().rotation().w), 1.f, 1e-5f);
}

TEST(AnimationUnSync, GivesEachPropItsOwnRateAndPhase) {
    RaceWorld w;
    std::string error;
    auto controller =
        AnimatorController::FromJson(Json::parse(R"({"parameters": [{"name": "Speed", "type": "float", "default": 1},
                                        {"name": "Offset", "type": "float", "default": 0}],
                        "layers": [{"name": "Base", "default": "idle",
                                    "states": [{"name": "idle", "clip": "Idle", "speedParameter": "Speed",
                                                "cycleOffsetParameter": "Offset"}]}]})"),
                                     error);
    ASSERT_TRUE(controller) << error;
    std::vector<Animator*> animators;
    for (int i = 0; i < 6; ++i) {
        GameObject* go = GameObject::Create("Prop");
        auto* a = go->AddComponent<Animator>();
        a->SetController(controller);
        auto* u = go->AddComponent<game::AnimationUnSync>();
        u->speedMin = 0.5f;
        u->speedMax = 1.5f;
        animators.push_back(a);
    }
    w.Steps(1);
    float firstSpeed = animators[0]->GetFloat("Speed");
    bool differ = false;
    for (Animator* a : animators) {
        EXPECT_GE(a->GetFloat("Speed"), 0.5f);
        EXPECT_LE(a->GetFloat("Speed"), 1.5f);
        EXPECT_GE(a->GetFloat("Offset"), 0.f);
        EXPECT_LE(a->GetFloat("Offset"), 1.1f);
        EXPECT_EQ(a->cullingMode, AnimatorCullingMode::CullCompletely);
        differ |= a->GetFloat("Speed") != firstSpeed;
    }
    EXPECT_TRUE(differ);
    // Culled completely: nothing draws them here, so their state machines stand still.
    float before = animators[0]->GetCurrentAnimatorStateInfo(0).normalizedTime;
    w.Steps(10);
    EXPECT_FLOAT_EQ(animators[0]->GetCurrentAnimatorStateInfo(0).normalizedTime, before);
    animators[0]->cullingMode = AnimatorCullingMode::AlwaysAnimate;
    w.Steps(10);
    EXPECT_GT(animators[0]->GetCurrentAnimatorStateInfo(0).normalizedTime, before);
}

}  // namespace
