// The race camera's follower: keeps a follow object above and behind the target with a sideways
// lead that depends on the player's heading, and drags a camera object after it with a damped height.
#pragma once
#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace game {

class PlayerRunner;
class PlayerPanelControl;

class CamFolow : public engine::Component {
    ENGINE_COMPONENT(CamFolow)
public:
    engine::Ref<engine::Transform> target;
    engine::Ref<engine::Transform> _cam;
    engine::Ref<engine::Transform> folower;
    engine::Vec2 normal{0.f};  // x: height above the target, y: offset along the track
    engine::Ref<PlayerRunner> _characterControl;
    engine::Ref<PlayerPanelControl> _playerPanelControl;
    float speedOffsetY = 0.f;
    float limitZ = 0.f;
    float offX = 0.f, lastOffX = 0.f;
    float smoothOffsetX = 0.f;
    float smoothOffsetZ = 0.f;
    // Kept for content compatibility; nothing reads them.
    float inDegrees = 0.f, degrees = 0.f, limitY = 0.f, angle = 0.f;
    engine::Vec3 interpolateCurVec{0.f};
    float offsetZ = 0.f, offsetY = 0.f, smoothOffsetY = 0.f;

    // Moves `current` toward `target` by |target - current| × rate × dt. Moving up it holds still
    // for a step that would pass the target; moving down it may pass it.
    static float approach(float target, float current, float rate, float dt);

    // One follower step for heading `h` and steering limit `L` (degrees).
    void Follow(float h, float L, float dt);

    void Bind(engine::SettingsBinder& b) override;
    void OnEnable() override;
    void FixedUpdate() override;
};

}  // namespace game
