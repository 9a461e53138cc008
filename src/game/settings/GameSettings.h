// The player's settings: sound effects and music (on/off and volume), steering sensitivity,
// reduced motion and render quality. Kept in the preference store, applied at once, read back
// at every launch. A headless run plays with the shipped values of everything that could change
// its race or its picture (steering, render scale, particles), whatever is stored.
#pragma once

namespace game {

struct GameSettings {
    bool effectsOn = true;
    float effectsVolume = 1.f;  // 0..1
    bool musicOn = true;
    float musicVolume = 0.7f;    // 0..1
    float steering = 1.f;        // 0.5..2, times the shipped drag-to-angle factor
    bool reducedMotion = false;  // no motion blur, no field-of-view kick, no camera shake
    // 0.5..1 of the screen's size for the 3-D scene, or automatic: about 720 pixels across the
    // screen's short side (a 1080x1920 phone draws its scene at 720x1280), full size below that.
    static constexpr float kAutoRenderScale = 0.f;
    float renderScale = kAutoRenderScale;
    float particles = 1.f;  // 0.25..1 of the shipped particle emission

    bool operator==(const GameSettings&) const = default;

    // The settings in force (loaded from the store at first use).
    static GameSettings& Current();
    // Reads the store (values out of range are brought into it); headless runs keep the
    // shipped race and render values.
    static GameSettings Load();
    // Clamps, stores (and saves) and applies `s`, which becomes the current settings.
    static void Set(const GameSettings& s);
    // Pushes the current settings to the audio gains, the renderer and the particles.
    static void Apply();
    // Forgets the loaded settings so the next Current() reads the store again (a new store).
    static void Reload();

    GameSettings Clamped() const;
    bool autoRenderScale() const { return renderScale == kAutoRenderScale; }
    // The render scale in force: the set one, or what the renderer chose for its screen (1
    // without a renderer).
    float EffectiveRenderScale() const;
    static bool ReducedMotion() { return Current().reducedMotion; }
    static float SteeringScale() { return Current().steering; }
};

}  // namespace game
