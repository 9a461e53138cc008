// The column of timed-effect bars (boost, mount, rocket) at the side of the HUD: at most one bar
// per kind, oldest at the top, sliding in when an effect starts and out when it ends.
#pragma once
#include <map>
#include <vector>

#include "engine/content/SettingsBinder.h"
#include "engine/ui/CanvasGroup.h"
#include "game/ui/UIScreen.h"

namespace game {

class DurationProgressBar;

class DurationIndicatorsScreen : public UIScreen {
    ENGINE_COMPONENT(DurationIndicatorsScreen)
public:
    enum class BarType { Boost = 0, Mount = 1, Rocket = 2 };

    engine::Ref<engine::CanvasGroup> globalGroup;
    // Row heights of the column (world y); the last one's world x is where bars slide in to.
    std::vector<engine::Ref<engine::Transform>> markers;
    engine::Ref<engine::Transform> spawnPoint;
    engine::Ref<engine::Transform> barsDomain;
    std::map<BarType, engine::Ref<DurationProgressBar>> activeBars;
    engine::TemplateRef progressBarTemplate;
    float slideSpeed = 0.f;
    // The icons the level's effects show, built into every bar when the bar is made.
    std::vector<engine::TemplateRef> barIcons;

    // Bars made when the screen starts (one per kind), so effects during a race build none.
    static constexpr int kSpareBars = 3;

    // Renews the bar of `type` with `duration` (its icon stays) or shows one with `icon`: a bar
    // that left before (switched off and kept here), or a new one from the template.
    // Null only when the bar template is missing from the content.
    DurationProgressBar* AddProgressBar(BarType type, const engine::TemplateRef& icon, float duration);
    // True from a bar's creation until its fade-out has ended.
    bool HasIndicator(BarType type) const;
    // Empties the kind's entry (kept in the map, so a later bar of the kind takes no memory);
    // the bar takes itself out of the column.
    void Remove(BarType type);
    // Takes every bar out at once, without animation (the player died).
    void Clear();
    // A bar that has left: switched off and kept for a later effect.
    void Recycle(DurationProgressBar& bar);
    size_t spareCount() const { return spareBars_.size(); }

    void Bind(engine::SettingsBinder& b) override;
    void Update() override;

protected:
    void OnStart() override;
    engine::Routine OnShow() override;
    engine::Routine OnHide() override;

private:
    // A bar from the spares (one that showed `icon` if any) or from the template, switched off.
    DurationProgressBar* TakeBar(const engine::Template* icon);
    std::vector<engine::Ref<DurationProgressBar>> spareBars_;
};

}  // namespace game
