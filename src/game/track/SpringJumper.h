// A spring pad: throws any runner upward in proportion to its forward speed, then makes it fall
// faster than normal gravity until it lands.
#pragma once
#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "engine/routine/Routine.h"

namespace game {

class BaseRunner;

class SpringJumper : public engine::Component {
    ENGINE_COMPONENT(SpringJumper)
public:
    float forcePower = 0.f;

    static constexpr float kLaunchWait = 0.05f;

    // Adds a tenth of world gravity each fixed step while `player` is airborne, under gravity and
    // still launched. Runs on the runner, so it ends with it.
    static engine::Routine WaitForFall(engine::Ref<BaseRunner> player);
    static void StartWaitForFall(BaseRunner& player);

    // The diagnostic line of a launch.
    static std::string LaunchLine(const std::string& colliderName, float lastVelocityZ);

    void Bind(engine::SettingsBinder& b) override { b("forcePower", forcePower); }
    void OnTriggerEnter(engine::Collider& other) override;

private:
    engine::Routine Launch(engine::Ref<engine::GameObject> colliderObject);
};

}  // namespace game
