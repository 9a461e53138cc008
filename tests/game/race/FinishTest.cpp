#include <gtest/gtest.h>

#include "RaceTestWorld.h"
#include "game/race/Finish.h"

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
        {"Player", "MainPlayer", true},
        {"InvinciblePlayer", "MainPlayer", true},
        {"Default", "MainPlayer", false},
        {"Ghost", "MainPlayer", false},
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

}  // namespace
