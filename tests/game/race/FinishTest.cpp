#include <gtest/gtest.h>

#include "RaceTestWorld.h"
#include "game/race/Finish.h"
#include "game/race/PlayerRespawn.h"

using namespace racetest;
using game::PlayerRunner;

namespace {

struct FinishCase {
    const char* layer;
    const char* tag;
    bool stops;
};

TEST(Finish, StopsOnlyTaggedPlayerRunnersOnTheRunnerLayers) {
    const FinishCase cases[] = {
        {"Player", "MainPlayer", true},   {"InvinciblePlayer", "MainPlayer", true},
        {"Default", "MainPlayer", false}, {"Ghost", "MainPlayer", false},
        {"Player", "Untagged", false},  // left behind by a mount swap
    };
    for (const FinishCase& c : cases) {
        RaceWorld w;
        w.Ground(0.f, -50.f, 400.f);
        w.FinishMarker(60.f);
        GameObject* line = GameObject::Create("Finish");
        line->transform().SetPosition({0.f, 2.f, 40.f});
        auto* box = line->AddComponent<BoxCollider>();
        box->SetIsTrigger(true);
        box->SetSize({20.f, 6.f, 2.f});
        line->AddComponent<game::Finish>();
        auto* r = w.Runner<PlayerRunner>({0.f, 1.f, 0.f}, c.tag);
        r->gameObject()->SetLayer(LayerMask::NameToLayer(c.layer));
        w.Settle();
        w.Steps(30);
        r->startRun();
        for (int i = 0; i < 300 && r->transform().position().z < 45.f; ++i) w.Steps(1);
        EXPECT_EQ(r->isFinished, c.stops) << c.layer << " " << c.tag;
    }
}

TEST(Finish, BotRunnersOnTheRunnerAndGhostLayersStopToo) {
    // A bot far behind the player runs as a ghost; it has finished when it crosses the line.
    const std::pair<const char*, bool> cases[] = {{"Player", true}, {"Ghost", true}, {"Default", false}};
    for (const auto& [layer, stops] : cases) {
        RaceWorld w;
        w.RaceGravity();
        w.Ground(0.f, -50.f, 400.f);
        GameObject* line = GameObject::Create("Finish");
        line->transform().SetPosition({0.f, 2.f, 10.f});
        auto* box = line->AddComponent<BoxCollider>();
        box->SetIsTrigger(true);
        box->SetSize({20.f, 6.f, 2.f});
        line->AddComponent<game::Finish>();
        auto* bot = w.Runner<TestRunner>({0.f, 1.f, 0.f}, "Bot");
        bot->gameObject()->SetLayer(LayerMask::NameToLayer(layer));
        w.Settle();
        w.Steps(30);
        bot->rigidbody->SetVelocity({0.f, 0.f, 20.f});
        w.Steps(40);
        EXPECT_EQ(bot->isFinished, stops) << layer;
        if (stops) {
            EXPECT_EQ(bot->finishes, 2) << layer << ": once per collider of the runner (solid and trigger)";
        }
    }
}

TEST(Finish, ARunnerFasterThanTheTriggerIsDeepPerStepFinishesToo) {
    // Once the player is in, bots sprint at several hundred units a second: 15 per physics step
    // against a trigger 2 deep. Slow or fast, a runner that crosses the line has finished, and
    // one that passes beside the line has not. A line moved across the track after the race
    // began is the line where it now stands.
    struct Case {
        float speed, x;
        bool finishes;
        float lineX = 0.f;
    };
    const Case cases[] = {{20.f, 0.f, true},       {400.f, 0.f, true},        {800.f, 0.f, true},
                          {800.f, 30.f, false},    {800.f, 30.f, true, 30.f}, {800.f, 0.f, false, 30.f},
                          {20.f, 30.f, true, 30.f}};
    for (const Case& c : cases) {
        RaceWorld w;
        w.Ground(0.f, -50.f, 2000.f, 100.f);
        GameObject* line = GameObject::Create("Finish");
        line->transform().SetPosition({0.f, 2.f, 100.f});
        auto* box = line->AddComponent<BoxCollider>();
        box->SetIsTrigger(true);
        box->SetSize({20.f, 6.f, 2.f});
        line->AddComponent<game::Finish>();
        auto* bot = w.Runner<TestRunner>({c.x, 1.f, 0.f}, "Bot");
        w.Settle();
        game::PlayerRespawn* session = GameObject::Create("Session")->AddComponent<game::PlayerRespawn>();
        w.Settle();
        ASSERT_EQ(session->ActiveCharacters.size(), 1u);
        w.Steps(30);
        line->transform().SetPosition({c.lineX, 2.f, 100.f});
        bot->rigidbody->SetUseGravity(false);
        bot->rigidbody->SetVelocity({0.f, 0.f, c.speed});
        for (int i = 0; i < 2000 && bot->transform().position().z < 300.f; ++i) {
            bot->rigidbody->SetVelocity({0.f, 0.f, c.speed});
            w.Steps(1);
        }
        ASSERT_GT(bot->transform().position().z, 300.f) << c.speed;
        EXPECT_EQ(bot->isFinished, c.finishes)
            << "at " << c.speed << " units a second, x " << c.x << ", the line at x " << c.lineX;
    }
}

}  // namespace
