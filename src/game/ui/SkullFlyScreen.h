// Overlay on which a skull flies from where the player knocked a runner down to the HUD's
// knock-down counter; the counter is bumped when the skull arrives.
#pragma once
#include <array>
#include <functional>
#include <vector>

#include "engine/content/SettingsBinder.h"
#include "engine/core/Math.h"
#include "engine/tween/Tween.h"
#include "game/ui/UIScreen.h"

namespace game {

class SkullFlyScreen : public UIScreen {
    ENGINE_COMPONENT(SkullFlyScreen)
public:
    engine::TemplateRef skullTemplate;
    engine::Ref<engine::Transform> targetPosition;

    // Seconds from SpawnSkull to onComplete: grow 0.5 s, then the 1 s flight.
    static constexpr float kFlightSeconds = 1.5f;

    // Skulls made when the screen starts, so the first knock-downs of a race build none.
    static constexpr int kSpareSkulls = 10;

    // Starts one skull at the screen point of `worldPositionOfPoint`; any number may fly at once.
    // Once the flights are over (EndFlights), the knock-down is counted at once, with no skull.
    // A skull that lands is switched off and flies again for a later knock-down.
    void SpawnSkull(engine::Vec3 worldPositionOfPoint, std::function<void()> onComplete);
    // Skulls in the air now.
    int skullsInFlight() const { return static_cast<int>(flights_.size()); }

    // The counter a skull flies to has gone (the HUD hides at the finish): every skull in flight
    // lands at once (its callback runs, it goes), and later knock-downs fly no skull. Without
    // this, skulls kept crossing the finish view toward a counter that was no longer there.
    void EndFlights();
    bool flightsEnded() const { return flightsEnded_; }

    // The three path points for a flight from `start` to `end`; `i` is -1 or 0 (the bend's side).
    static std::array<engine::Vec3, 3> SkullPath(engine::Vec3 start, engine::Vec3 end, int i);

    void Bind(engine::SettingsBinder& b) override;

protected:
    void OnStart() override;
    engine::Routine OnShow() override;
    engine::Routine OnHide() override;

private:
    struct Flight {
        engine::Ref<engine::GameObject> skull;
        engine::Sequence sequence;
        std::function<void()> onComplete;
    };
    // A landed (or new) skull, switched off under the screen; null without a template.
    engine::GameObject* TakeSkull();
    // The flight of `skull` is over: the skull is switched off and kept, then its callback runs.
    void Land(engine::GameObject& skull);
    static void LandOn(const engine::Ref<engine::GameObject>& skull);

    std::vector<Flight> flights_;
    std::vector<engine::Ref<engine::GameObject>> spares_;
    bool flightsEnded_ = false;
};

}  // namespace game
