// Idle motion of a track pickup's model: a spin about the vertical axis and a gentle bob. The
// phase comes from the float parameter "offset" of an animator on the pickup, so neighbours move
// out of step (the coin's animator is switched off: it only holds that phase, and two hundred
// animators stepping a state machine every frame would cost more than the coins themselves).
// Models far from the player along the track stay still, and a model that is only looked at (no
// body, no collider) stays still while no frame is drawn (a headless race): its pose is a function
// of the game time alone, so the first frame drawn shows it as if it had been written all along.
#pragma once
#include <vector>
#include "engine/content/SettingsBinder.h"

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace game {

// The player's z this frame (worked out once per frame for every caller); NaN without a player.
float PlayerZThisFrame();

class TrackSpinner : public engine::Component {
    ENGINE_COMPONENT(TrackSpinner)
public:
    engine::Ref<engine::Transform> target;  // the model; this object when not set
    float degreesPerSecond = 180.f;
    float bobHeight = 0.f;
    float bobPerSecond = 1.f;
    float activeDistance = 250.f;

    void Bind(engine::SettingsBinder& b) override;
    void Start() override;
    void Update() override;

private:
    engine::Vec3 rest_{0.f};
    engine::Quat restRotation_{1.f, 0.f, 0.f, 0.f};
    float phase_ = 0.f;
    float homeZ_ = 0.f;
    // The model carries no body or collider (a pickup's model is only looked at): while no frame
    // is drawn it need not move.
    bool visualOnly_ = false;
};

}  // namespace game

namespace game {

// Switches a pickup's effects (particle objects) on only while the player is within `distance`
// along the track: thirty rings' sparkles simulated at the far end of a level cost as much as
// the rest of the track objects together.
class TrackEffectsNearPlayer : public engine::Component {
    ENGINE_COMPONENT(TrackEffectsNearPlayer)
public:
    std::vector<engine::Ref<engine::GameObject>> targets;
    float distance = 150.f;

    void Bind(engine::SettingsBinder& b) override { b("targets", targets)("distance", distance); }
    void Start() override;
    void Update() override;

private:
    void Switch(bool on);
    float homeZ_ = 0.f;
    int state_ = -1;  // unknown, off, on
};

}  // namespace game
