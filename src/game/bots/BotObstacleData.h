// Marks an obstacle for the bots and measures it: a world box around its meshes and simple side
// and behind tests against a bot's position.
#pragma once
#include "engine/content/SettingsBinder.h"
#include "engine/core/Bounds.h"
#include "engine/core/Component.h"
#include "engine/core/Guid.h"

namespace game {

class BotObstacleData : public engine::Component {
    ENGINE_COMPONENT(BotObstacleData)
public:
    engine::Guid id;
    engine::Bounds bounds;
    bool useCenterFromPivot = false;
    bool reverseDirection = false;

    void Bind(engine::SettingsBinder& b) override {
        b("useCenterFromPivot", useCenterFromPivot)("reverseDirection", reverseDirection);
    }
    void Start() override;

    // Takes a new id and measures the meshes of the object and its children.
    void Measure();
    // -1 steers left of the obstacle, +1 right.
    float CalculateAvoidDirection(engine::Vec3 botPosition) const;
    engine::Vec3 CalculateAvoidDirectionVector(engine::Vec3 botPosition) const;
    bool IsObstacleBack(engine::Vec3 botPosition, bool isBehind) const;

private:
    engine::Vec3 Reference() const;
};

}  // namespace game
