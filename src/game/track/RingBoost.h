// A speed ring any runner flies through: a timed speed bonus in the runner's table and, while it
// lasts, flight without gravity until the runner touches ground again.
#pragma once
#include <set>
#include <unordered_map>

#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "engine/core/Curve.h"
#include "engine/core/Guid.h"
#include "engine/physics/Collider.h"

namespace game {

class BaseRunner;

class RingBoost : public engine::Component {
    ENGINE_COMPONENT(RingBoost)
public:
    float boostDuration = 0.f;
    float boostPower = 0.f;
    engine::Curve boostCurve;
    std::set<engine::Guid> _used;
    // For every runner, how many ring boosts keep it flying without gravity; shared by all rings.
    static inline std::unordered_map<engine::Guid, int> _applyedBoosts;
    engine::Guid _guid;
    float _boost = 0.f;
    engine::TemplateRef boostBarIcon;

    // The speed-limit rise a strong boost gives, taken back when the boost fades.
    static constexpr float kVirtualSpeedBonus = 50.f;

    // A runner that goes away takes its flight count with it (identifiers are never reused).
    static void ForgetRunner(const engine::Guid& runnerId) { _applyedBoosts.erase(runnerId); }

    void Bind(engine::SettingsBinder& b) override;
    void Start() override;
    void OnTriggerEnter(engine::Collider& other) override;

    // The boost of this ring on `runner` (the trigger's work once the runner is known).
    void Apply(BaseRunner& runner);
};

}  // namespace game
