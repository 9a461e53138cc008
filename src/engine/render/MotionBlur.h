// Full-screen motion blur (a zoom blur towards the screen centre) over the cameras' picture.
// The game sets the intensity 0..1; Reset() fades it to zero over fadeDuration real seconds.
// The renderer uses the first enabled MotionBlur (normally on the main camera).
#pragma once
#include "engine/core/Component.h"

namespace engine {

class MotionBlur : public Component {
    ENGINE_COMPONENT(MotionBlur)
public:
    float fadeDuration = 0.25f;  // seconds of real time for Reset()
    float strength = 0.12f;      // blur length at intensity 1, as a fraction of the distance to the centre
    int samples = 8;

    float intensity() const { return intensity_; }
    // Clamped to 0..1; cancels a running fade.
    void SetIntensity(float value);
    void Reset();
    bool fading() const { return fading_; }

    void Bind(SettingsBinder& b) override;
    void Update() override;
    void OnEnable() override;
    void OnDisable() override;

    static MotionBlur* Active();

private:
    float intensity_ = 0.f;
    float fadeFrom_ = 0.f;
    bool fading_ = false;
};

}  // namespace engine
