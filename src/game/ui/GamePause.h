// Pauses the race when the window loses focus or is minimised: time stands still, every sound
// holds, and "TAP TO CONTINUE" covers the screen until the player taps it. The focus and pause
// events still reach every other listener (the SDK's session tracking) as before.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace game {

class GamePause : public engine::Component {
    ENGINE_COMPONENT(GamePause)
public:
    void Awake() override;
    void OnDestroy() override;
    void OnApplicationFocus(bool focused) override;
    void OnApplicationPause(bool paused) override;

    void Pause();
    void Resume();
    bool isPaused() const { return paused_; }

private:
    engine::Ref<engine::GameObject> overlay_;
    bool paused_ = false;
    float scaleBefore_ = 1.f;
};

}  // namespace game
