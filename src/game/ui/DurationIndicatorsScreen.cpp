#include "game/ui/DurationIndicatorsScreen.h"

#include <algorithm>
#include <array>

#include "engine/content/Content.h"
#include "engine/core/Engine.h"
#include "engine/time/Time.h"
#include "game/ui/DurationProgressBar.h"
#include "game/ui/UIManager.h"
#include "game/ui/Utilities.h"

namespace game {

void DurationIndicatorsScreen::Bind(engine::SettingsBinder& b) {
    UIScreen::Bind(b);
    b("globalGroup", globalGroup)("markers", markers)("spawnPoint", spawnPoint)("barsDomain", barsDomain)(
        "progressBarTemplate", progressBarTemplate)("slideSpeed", slideSpeed);
}

void DurationIndicatorsScreen::OnStart() {
    activeBars.clear();
    if (UIManager* m = UIManager::Get()) m->RegisterScreen<DurationIndicatorsScreen>(this);
}

engine::Routine DurationIndicatorsScreen::OnShow() { co_await engine::NextFrame(); }

engine::Routine DurationIndicatorsScreen::OnHide() {
    if (engine::CanvasGroup* g = globalGroup.Get()) co_await Utilities::Fade(*g, 0.f, 1.f);
}

DurationProgressBar* DurationIndicatorsScreen::AddProgressBar(BarType type, const engine::TemplateRef& icon,
                                                              float duration) {
    if (auto it = activeBars.find(type); it != activeBars.end()) {
        if (DurationProgressBar* bar = it->second.Get()) {
            bar->UpdateDuration(duration);
            return bar;
        }
        activeBars.erase(it);  // its object went away without leaving the map
    }
    const engine::Template* tpl = progressBarTemplate.get();
    if (!tpl) {
        engine::Log::Error("DurationIndicatorsScreen: no bar template \"{}\"", progressBarTemplate.name);
        return nullptr;
    }
    engine::Vec3 at = spawnPoint ? spawnPoint->position() : transform().position();
    engine::Transform* parent = barsDomain ? barsDomain.Get() : &transform();
    engine::GameObject* go = engine::Content::Get().Instantiate(*tpl, at, engine::Quat(1.f, 0.f, 0.f, 0.f), parent);
    DurationProgressBar* bar = go ? go->GetComponent<DurationProgressBar>() : nullptr;
    if (!bar) {
        engine::Log::Error("DurationIndicatorsScreen: the bar template \"{}\" has no DurationProgressBar",
                           progressBarTemplate.name);
        if (go) engine::Destroy(go);
        return nullptr;
    }
    go->transform().SetPosition(at);
    bar->ConfigureProgressBar(this, type, icon, duration);
    bar->Show();
    if (!markers.empty() && markers.back()) bar->SlideIn(markers.back()->position().x);
    activeBars[type] = bar;
    return bar;
}

bool DurationIndicatorsScreen::HasIndicator(BarType type) const { return activeBars.count(type) != 0; }

void DurationIndicatorsScreen::Remove(BarType type) { activeBars.erase(type); }

void DurationIndicatorsScreen::Clear() {
    for (auto& [type, ref] : activeBars)
        if (DurationProgressBar* bar = ref.Get()) bar->Discard();
    activeBars.clear();
}

void DurationIndicatorsScreen::Update() {
    if (activeBars.empty()) return;
    // At most one bar per kind: fixed room, nothing allocated per frame.
    constexpr size_t kMax = 8;
    std::array<float, kMax> heights{};
    size_t n = std::min({activeBars.size(), markers.size(), kMax});
    size_t h = 0;
    for (size_t i = 0; i < n; ++i)
        if (engine::Transform* m = markers[i].Get()) heights[h++] = m->position().y;
    std::sort(heights.begin(), heights.begin() + h, std::greater<float>());
    std::array<DurationProgressBar*, kMax> bars{};
    size_t live = 0;
    for (auto& [type, ref] : activeBars)
        if (DurationProgressBar* bar = ref.Get(); bar && live < kMax) bars[live++] = bar;
    std::sort(bars.begin(), bars.begin() + live,
              [](const DurationProgressBar* a, const DurationProgressBar* b) { return a->addTime < b->addTime; });
    float k = engine::math::Clamp01(slideSpeed * engine::Time::deltaTime());
    for (size_t i = 0; i < live && i < h; ++i) {
        engine::Transform& t = bars[i]->transform();
        engine::Vec3 p = t.position();
        p.y += (heights[i] - p.y) * k;
        t.SetPosition(p);
    }
}

}  // namespace game
