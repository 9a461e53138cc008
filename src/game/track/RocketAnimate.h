// The visible rocket of a rocket pickup: it hovers and spins until picked up, snaps onto the
// player's back for the flight with its flame growing, then drops off and flies away on its own.
#pragma once
#include <vector>

#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "engine/routine/Routine.h"
#include "game/track/TrackSpinner.h"

namespace game {

class PlayerRunner;

class RocketAnimate : public engine::Component {
    ENGINE_COMPONENT(RocketAnimate)
public:
    engine::Ref<engine::ParticleSystem> endParams;
    engine::Ref<engine::ParticleSystem> curParts;
    engine::Ref<engine::GameObject> sphere;
    engine::Ref<PlayerRunner> target;
    engine::Ref<engine::GameObject> model;
    engine::Ref<TrackSpinner> rot, pos;
    float timeConnect = 0.3f;
    float timeUnconnect = 5.f;
    engine::Vec3 offsetPostion{0.f}, offsetRotation{0.f}, offsetScale{1.f};
    std::vector<engine::Vec3> waypoints;

    static constexpr float kFlameBlendSeconds = 1.f;
    static constexpr float kFreeFlightSeconds = 10.f;

    // Straps the rocket onto `character` and lets it go `timeBoost` real seconds later.
    void connectToTaarget(PlayerRunner* character, float timeBoost);

    void Bind(engine::SettingsBinder& b) override;

private:
    void Attach(PlayerRunner& character);
    void BlendFlame();
    void Detach();
    static void SetLayerOfModel(engine::GameObject& model, int layer);
    // The pickup object this sits on is switched off during the flight, so the rocket's own
    // timing runs on the engine and checks that what it touches still exists.
    static engine::Routine DetachAfter(engine::Ref<RocketAnimate> self, float seconds);
    static engine::Routine FreeFlight(engine::Ref<engine::Rigidbody> body, engine::Ref<PlayerRunner> player);
};

}  // namespace game
