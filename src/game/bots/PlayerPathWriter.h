// Records where the player's runner has safely run, so a dead runner comes back on solid track
// behind the player. Only the player's runner records; a bot's writer holds its start point.
#pragma once
#include <vector>

#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "engine/core/Layers.h"
#include "engine/core/Math.h"

namespace game {

class PlayerRunner;

class PlayerPathWriter : public engine::Component {
    ENGINE_COMPONENT(PlayerPathWriter)
public:
    float time = 0.5f;
    engine::LayerMask layer;
    engine::Ref<PlayerRunner> player;
    std::vector<engine::Vec3> points;
    float timer = 0.f;
    bool _fixedZMode = false;
    engine::Vec3 _pit{0.f};
    int _railsLayer = -1;

    engine::Vec3 lastSuitablePosition() const;
    engine::Vec3 preLastSuitablePosition() const;
    engine::Vec3 GetPosition(int i) const;
    void CopyPoints(const PlayerPathWriter& path);

    void Bind(engine::SettingsBinder& b) override;
    void Awake() override;
    void LateUpdate() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
};

}  // namespace game
