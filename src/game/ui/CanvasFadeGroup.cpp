/*
 * Reinit, run from Awake, settles the list of graphics and records their colours at that moment.
 * FadeIn and FadeOut write colours worked out from that record, not from what is on screen, so
 * repeated calls do not darken further. uiElements and _startColors match by index and have to be
 * rebuilt together.
 */
#include "game/ui/CanvasFadeGroup.h"

#include <algorithm>

#include "engine/core/GameObject.h"

namespace game {

void CanvasFadeGroup::Bind(engine::SettingsBinder& b) {
    b("uiElements", uiElements)("ignoreUIElements", ignoreUIElements)("getFromChildren", getFromChildren)(
        "grayColor", grayColor)("fadeInOnstart", fadeInOnstart)("power", power);
}

engine::Color CanvasFadeGroup::Dimmed(engine::Color s, engine::Color g, float power) {
    float t = engine::math::Clamp01(power);
    return engine::Color::Lerp(s, g, t);
}

// Call it only while the graphics show their own colours: after FadeIn it would record the dimmed
// ones, and FadeOut could no longer bring the originals back.
void CanvasFadeGroup::Reinit() {
    if (getFromChildren) {
        std::vector<engine::Graphic*> found;
        GetComponentsInChildren(found, false);
        uiElements.assign(found.begin(), found.end());
    }
    std::vector<engine::Ref<engine::Graphic>> kept;
    for (auto& e : uiElements) {
        engine::Graphic* g = e.Get();
        if (!g) continue;
        bool ignored =
            std::any_of(ignoreUIElements.begin(), ignoreUIElements.end(), [g](auto& i) { return i.Get() == g; });
        bool duplicate = std::any_of(kept.begin(), kept.end(), [g](auto& k) { return k.Get() == g; });
        if (!ignored && !duplicate) kept.push_back(e);
    }
    uiElements = std::move(kept);
    _startColors.clear();
    // No null check is needed, as the filter above kept only references that were set.
    for (auto& e : uiElements) _startColors.push_back(e->color);
}

void CanvasFadeGroup::Start() {
    if (fadeInOnstart) FadeIn();
}

void CanvasFadeGroup::FadeIn() {
    for (size_t i = 0; i < uiElements.size() && i < _startColors.size(); ++i)
        if (engine::Graphic* g = uiElements[i].Get()) g->color = Dimmed(_startColors[i], grayColor, power);
}

void CanvasFadeGroup::FadeOut() {
    for (size_t i = 0; i < uiElements.size() && i < _startColors.size(); ++i)
        if (engine::Graphic* g = uiElements[i].Get()) g->color = _startColors[i];
}

}  // namespace game
