// One timed-effect bar of the indicator column: an icon and a fill that empties as the effect
// runs out. The bar times itself and takes itself out of its screen when it is done; the screen
// keeps it, switched off, for a later effect.
#pragma once
#include <functional>
#include <vector>

#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "engine/tween/Tween.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UiImage.h"
#include "game/ui/DurationIndicatorsScreen.h"

namespace game {

class DurationProgressBar : public engine::Component {
    ENGINE_COMPONENT(DurationProgressBar)
public:
    using BarType = DurationIndicatorsScreen::BarType;

    engine::Ref<engine::CanvasGroup> group;
    // Where the effect's icon (a small UI template) is built.
    engine::Ref<engine::Transform> icon;
    engine::Ref<engine::UiImage> fill;
    engine::Ref<DurationIndicatorsScreen> _domain;
    float _duration = 0.f;
    float _spawnX = 0.f;
    engine::Sequence _fillTween;
    BarType _sourceType = BarType::Boost;
    float addTime = 0.f;
    bool _hasHideCondition = false;

    // Seconds a renewal takes to refill the bar; the rest of the renewed duration empties it.
    static constexpr float kRefillSeconds = 0.25f;
    static constexpr float kSlideInSeconds = 0.25f;
    static constexpr float kRemoveSeconds = 0.5f;

    void ConfigureProgressBar(DurationIndicatorsScreen* screen, BarType type, const engine::TemplateRef& iconTemplate,
                              float duration);
    void Show();
    // Slides the bar to world x over 0.25 s.
    void SlideIn(float x);
    void UpdateDuration(float duration);
    // From now on the bar leaves only once `condition` holds (checked now and then every frame),
    // not when its fill runs out.
    void SetHideCondition(std::function<bool()> condition);
    // Slides out and fades, then leaves the screen's map and goes back to the screen's spares
    // (destroyed when it has no screen).
    void Remove();

    // The screen's Clear: gone at once, and nothing of it runs later.
    void Discard();

    // Back to the state it was built in (no tweens or routines, full, faded as in its template,
    // no hide condition), keeping its icon; before a spare shows a new effect.
    void ResetForReuse();
    // The template its icon was built from (null before any).
    const engine::Template* iconFrom() const { return iconFrom_; }
    // Builds the icon of `iconTemplate` now (if this bar has none of it yet) and keeps it,
    // switched off beside the slot, for the effect that shows it: the icon shows without
    // anything being built then.
    void PrepareIcon(const engine::TemplateRef& iconTemplate);

    float fillAmount() const;
    void SetFillAmount(float v);

    void Bind(engine::SettingsBinder& b) override;
    void Awake() override;

private:
    // Off the column at once: back to the screen's spares, or destroyed without a screen.
    void Leave();
    void OnFillComplete();
    engine::Routine WaitForHideCondition(std::function<bool()> condition);
    engine::Tween MoveX(float x, float seconds);
    engine::Tween slide_;
    engine::Tween fade_;
    float fillValue_ = 1.f;
    bool discarded_ = false;
    float bornAlpha_ = 1.f;
    const engine::Template* iconFrom_ = nullptr;
    // Shows the icon of `iconTemplate` (null: none) in the slot, built or kept.
    void ShowIcon(const engine::Template* iconTemplate);
    engine::GameObject* BuildIcon(const engine::Template& iconTemplate);
    // The icons built in this bar, one per template: the one shown sits in the slot, the others
    // wait switched off under the bar.
    struct KeptIcon {
        const engine::Template* from = nullptr;
        engine::Ref<engine::GameObject> icon;
    };
    std::vector<KeptIcon> icons_;
};

}  // namespace game
