// Track objects in the race test scene: a trigger volume with one track component, placed where
// a runner is, with the shipped gravity.
#pragma once
#include "../race/RaceTestWorld.h"
#include "engine/physics/SphereCollider.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RegisterUi.h"
#include "game/race/PlayerRespawn.h"
#include "game/ui/DurationIndicatorsScreen.h"
#include "game/ui/UIManager.h"

namespace tracktest {

using namespace engine;

class TrackWorld : public racetest::RaceWorld {
public:
    TrackWorld() { Physics::SetGravity({0.f, -30.f, 0.f}); }

    // A trigger sphere of `radius` at `at` carrying a new T.
    template <class T>
    T* Trigger(Vec3 at, float radius = 2.f, const char* name = "Trigger") {
        GameObject* go = GameObject::Create(name);
        go->transform().SetPosition(at);
        auto* s = go->AddComponent<SphereCollider>();
        s->SetIsTrigger(true);
        s->SetRadius(radius);
        return go->AddComponent<T>();
    }

    // The HUD's indicator column with a plain bar template.
    game::DurationIndicatorsScreen* Indicators() {
        RegisterUiComponents();
        auto errors = Content::Get().AddTemplate("TrackTestBar",
                                                 Json::parse(R"({"name": "Bar", "components": [{"type": "CanvasGroup"},
                {"type": "DurationProgressBar", "group": ""}]})"));
        EXPECT_TRUE(errors.ok()) << errors.Joined();
        GameObject::Create("UI")->AddComponent<game::UIManager>();
        GameObject* root = GameObject::Create("Indicators");
        root->SetActive(false);
        root->AddComponent<Canvas>();
        auto* screen = root->AddComponent<game::DurationIndicatorsScreen>();
        screen->progressBarTemplate = TemplateRef{"TrackTestBar"};
        root->SetActive(true);
        return screen;
    }

    // The race session, pointed at the runner tagged "MainPlayer" when it wakes.
    game::PlayerRespawn* Session() { return GameObject::Create("Session")->AddComponent<game::PlayerRespawn>(); }
};

}  // namespace tracktest
