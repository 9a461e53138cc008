/*
 * Holds a blur intensity that is set directly or, after Reset(), runs down a little in each
 * Update. Enabled instances are listed in the order they were enabled, and Active() picks the
 * first usable one.
 */
#include "engine/render/MotionBlur.h"

#include <algorithm>
#include <vector>

#include "engine/content/SettingsBinder.h"
#include "engine/core/Math.h"
#include "engine/time/Time.h"

namespace engine {
namespace {
std::vector<MotionBlur*>& Enabled() {
    static std::vector<MotionBlur*> list;
    return list;
}
}  // namespace

void MotionBlur::SetIntensity(float value) {
    intensity_ = math::Clamp01(value);
    fading_ = false;
}

void MotionBlur::Reset() {
    if (intensity_ <= 0.f) return;
    // A second Reset() during a fade starts again from the current value and takes the full
    // duration from there.
    fadeFrom_ = intensity_;
    fading_ = true;
}

void MotionBlur::Update() {
    if (!fading_) return;
    // Real time: a blur reset during a slow-motion finish still fades at its own pace.
    float step = fadeDuration > 0.f ? fadeFrom_ * Time::unscaledDeltaTime() / fadeDuration : intensity_;
    // From 0.8 over 0.25 s, a 0.05 s frame takes off 0.16, so five frames reach zero. A zero
    // duration clears it at once.
    intensity_ = std::max(0.f, intensity_ - step);
    if (intensity_ <= 0.f) fading_ = false;
}

void MotionBlur::Bind(SettingsBinder& b) {
    b("fadeDuration", fadeDuration)("strength", strength)("samples", samples);
    float initial = intensity_;
    b("intensity", initial);
    intensity_ = math::Clamp01(initial);
}

void MotionBlur::OnEnable() {
    auto& l = Enabled();
    if (std::find(l.begin(), l.end(), this) == l.end()) l.push_back(this);
}
void MotionBlur::OnDisable() { std::erase(Enabled(), this); }

MotionBlur* MotionBlur::Active() {
    for (MotionBlur* m : Enabled())
        if (m->isActiveAndEnabled() && !m->IsDestroying()) return m;
    return nullptr;
}

}  // namespace engine
