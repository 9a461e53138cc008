/*
 * Keeps a map entry per kind of effect and a pool of switched-off bars. AddProgressBar renews the
 * live bar of a kind, or takes one from the pool, configures it and slides it in; when its effect
 * ends, the bar clears its entry through Remove and comes back through Recycle. Update eases the
 * live bars toward the marker heights every frame. References in the map and the pool can go
 * empty, so they are checked before a bar is used.
 */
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
        "progressBarTemplate", progressBarTemplate)("slideSpeed", slideSpeed)("barIcons", barIcons);
}

void DurationIndicatorsScreen::OnStart() {
    activeBars.clear();
    // An entry per kind from the start: the first bar of a kind inserts nothing.
    for (BarType type : {BarType::Boost, BarType::Mount, BarType::Rocket}) activeBars[type].Reset();
    if (UIManager* m = UIManager::Get()) m->RegisterScreen<DurationIndicatorsScreen>(this);
    spareBars_.reserve(2 * kSpareBars);
    if (!progressBarTemplate.get()) return;
    std::array<DurationProgressBar*, kSpareBars> made{};
    // All the bars are taken before any is returned: returning each one at once would hand the
    // same bar out again and leave a single spare.
    for (DurationProgressBar*& bar : made) bar = TakeBar(nullptr);
    for (DurationProgressBar* bar : made)
        if (bar) Recycle(*bar);
}

// Looks for a spare already showing the wanted icon, then settles for another usable spare, and
// builds a bar only when the pool has none. The walk runs backwards so that erasing an entry
// leaves the indexes still to be visited unchanged.
DurationProgressBar* DurationIndicatorsScreen::TakeBar(const engine::Template* icon) {
    DurationProgressBar* any = nullptr;
    size_t anyAt = 0;
    for (size_t i = spareBars_.size(); i-- > 0;) {
        DurationProgressBar* bar = spareBars_[i].Get();
        if (!bar || bar->IsDestroying()) {
            spareBars_.erase(spareBars_.begin() + static_cast<std::ptrdiff_t>(i));
            // The remembered bar lies at a higher index than the erased entry, so it moves down by
            // one: remembered at 4 with a dead entry at 2, it is now at 3.
            if (any) --anyAt;
            continue;
        }
        if (bar->iconFrom() == icon) {
            spareBars_.erase(spareBars_.begin() + static_cast<std::ptrdiff_t>(i));
            return bar;
        }
        if (!any) {
            any = bar;
            anyAt = i;
        }
    }
    if (any) {
        spareBars_.erase(spareBars_.begin() + static_cast<std::ptrdiff_t>(anyAt));
        return any;
    }
    const engine::Template* tpl = progressBarTemplate.get();
    if (!tpl) return nullptr;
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
    for (const engine::TemplateRef& i : barIcons) bar->PrepareIcon(i);
    // A new bar leaves here switched off like a spare, so the caller treats both alike.
    go->SetActive(false);
    return bar;
}

void DurationIndicatorsScreen::Recycle(DurationProgressBar& bar) {
    bar.gameObject()->SetActive(false);
    // A bar already in the pool is not added again; with two entries, two effects could be given
    // the same bar.
    for (const auto& kept : spareBars_)
        if (kept.Get() == &bar) return;
    spareBars_.emplace_back(&bar);
}

engine::Routine DurationIndicatorsScreen::OnShow() { co_await engine::NextFrame(); }

engine::Routine DurationIndicatorsScreen::OnHide() {
    if (engine::CanvasGroup* g = globalGroup.Get()) co_await Utilities::Fade(*g, 0.f, 1.f);
}

DurationProgressBar* DurationIndicatorsScreen::AddProgressBar(BarType type, const engine::TemplateRef& icon,
                                                              float duration) {
    auto it = activeBars.find(type);
    if (it != activeBars.end())
        if (DurationProgressBar* bar = it->second.Get(); bar && !bar->IsDestroying()) {
            bar->UpdateDuration(duration);
            return bar;
        }
    if (!progressBarTemplate.get()) {
        engine::Log::Error("DurationIndicatorsScreen: no bar template \"{}\"", progressBarTemplate.name);
        return nullptr;
    }
    DurationProgressBar* bar = TakeBar(icon.get());
    if (!bar) return nullptr;
    bar->ResetForReuse();
    bar->gameObject()->SetActive(true);
    // Placed before it is configured, because ConfigureProgressBar records the current x as the
    // place to slide back to on leaving.
    bar->transform().SetPosition(spawnPoint ? spawnPoint->position() : transform().position());
    bar->ConfigureProgressBar(this, type, icon, duration);
    bar->Show();
    if (!markers.empty() && markers.back()) bar->SlideIn(markers.back()->position().x);
    if (it != activeBars.end())
        it->second = bar;
    else
        activeBars[type] = bar;
    return bar;
}

bool DurationIndicatorsScreen::HasIndicator(BarType type) const {
    auto it = activeBars.find(type);
    // OnStart makes an entry for each kind, so finding one proves nothing: its reference must be
    // set as well.
    return it != activeBars.end() && it->second;
}

void DurationIndicatorsScreen::Remove(BarType type) {
    if (auto it = activeBars.find(type); it != activeBars.end()) it->second.Reset();
}

void DurationIndicatorsScreen::Clear() {
    for (auto& [type, ref] : activeBars) {
        // Discard gives the bar back through Recycle, which touches only the pool, so the map does
        // not change under this loop.
        if (DurationProgressBar* bar = ref.Get()) bar->Discard();
        ref.Reset();
    }
}

void DurationIndicatorsScreen::Update() {
    // At most one bar per kind: fixed room, nothing allocated per frame.
    constexpr size_t kMax = 8;
    std::array<DurationProgressBar*, kMax> bars{};
    size_t live = 0;
    for (auto& [type, ref] : activeBars)
        if (DurationProgressBar* bar = ref.Get(); bar && live < kMax) bars[live++] = bar;
    if (live == 0) return;
    std::array<float, kMax> heights{};
    // Only as many markers as there are live bars are read, from the front of the list: two bars
    // use the first two markers, and the sort then orders those from the top down.
    size_t n = std::min({live, markers.size(), kMax});
    size_t h = 0;
    for (size_t i = 0; i < n; ++i)
        if (engine::Transform* m = markers[i].Get()) heights[h++] = m->position().y;
    std::sort(heights.begin(), heights.begin() + h, std::greater<float>());
    // addTime is set when a bar is configured and not when it is renewed, so a renewed bar keeps
    // its row.
    std::sort(bars.begin(), bars.begin() + live,
              [](const DurationProgressBar* a, const DurationProgressBar* b) { return a->addTime < b->addTime; });
    // Clamped so that a long frame lands on the row instead of overshooting it. At speed 5, a
    // frame of 0.02 s covers a tenth of the gap, and one of 0.3 s covers all of it.
    float k = engine::math::Clamp01(slideSpeed * engine::Time::deltaTime());
    // With fewer usable markers than bars, the newest bars keep the height they have.
    for (size_t i = 0; i < live && i < h; ++i) {
        engine::Transform& t = bars[i]->transform();
        engine::Vec3 p = t.position();
        p.y += (heights[i] - p.y) * k;
        t.SetPosition(p);
    }
}

}  // namespace game
