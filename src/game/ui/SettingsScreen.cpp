/*
 * Builds the settings overlay in code and ties its buttons to GameSettings. Awake loads and
 * applies the settings, then Build creates the gear, the panel and its rows, filling the lists of
 * values, toggles and controls. A row's button goes through Press, which finds the control by
 * name, edits a copy of the settings, stores it and rewrites the texts through Refresh. Open and
 * Close switch the panel, while Update decides each frame whether the gear shows.
 */
#include "game/ui/SettingsScreen.h"

#include <cmath>

#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiElement.h"
#include "engine/ui/UiImage.h"
#include "game/race/PlayerRespawn.h"
#include "game/runner/PlayerPanelControl.h"
#include "game/runner/PlayerRunner.h"
#include "sdk/Pellora.h"

namespace game {

using namespace engine;

namespace {

const Color kInk(0.118f, 0.169f, 0.302f, 1.f);  // the HUD's dark blue
const Color kCard(0.96f, 0.97f, 1.f, 0.98f);
const Color kKey(1.f, 1.f, 1.f, 1.f);

// One anchor serves as both minimum and maximum, so the label keeps its given size instead of
// stretching with the parent. It takes no raycasts, which leaves presses to the button underneath.
UiText* Label(const char* name, Transform* parent, Vec2 anchor, Vec2 pos, Vec2 size, float fontSize, Color color,
              TextAnchor align = TextAnchor::MiddleCenter) {
    auto* t = CreateUiElement<UiText>(name, parent, anchor, anchor, pos, size);
    t->fontSize = fontSize;
    t->color = color;
    t->bold = true;
    t->wrap = false;
    t->alignment = align;
    t->raycastTarget = false;
    return t;
}

// Rounds rather than truncates: 0.6999 reads 70%, not 69%.
std::string Percent(float v) { return std::to_string(static_cast<int>(std::lround(v * 100.f))) + "%"; }
std::string OnOff(bool v) { return v ? "ON" : "OFF"; }
// Any name other than "effects" and "music" reads reducedMotion, so a further toggle needs its own
// branch here.
bool ToggleOn(std::string_view name, const GameSettings& s) {
    return name == "effects" ? s.effectsOn : name == "music" ? s.musicOn : s.reducedMotion;
}
// Rounding to hundredths stops float error from building up over many presses, and the clamp comes
// last: 0.95 plus 0.1 gives 1.05, then 1.
float Step(float v, float by, float lo, float hi) { return std::clamp(std::round((v + by) * 100.f) / 100.f, lo, hi); }

}  // namespace

void SettingsScreen::Awake() {
    // A new gameplay scene reads the store afresh (another data folder, a reset store).
    GameSettings::Reload();
    // Comes after Reload so that the fresh values are applied, and Refresh at the end of Build
    // shows the same ones.
    GameSettings::Apply();
    Build();
}

void SettingsScreen::Build() {
    auto* canvas = gameObject()->AddComponent<Canvas>();
    canvas->sortingOrder = 20;  // over the HUD (10), under the pause overlay and the consent popup
    canvas->referenceResolution = Vec2(432.f, 768.f);
    canvas->matchWidthOrHeight = 0.5f;
    Transform* root = &transform();

    // The gear: the restart button's size, in the right column under the coin and kill pills
    // (the left column holds the place pill and the speed gauge).
    auto* gear = CreateUiElement<UiImage>("Gear", root, {1.f, 1.f}, {1.f, 1.f}, {-39.f, -199.f}, {46.f, 46.f});
    gear->color = Color(1.f, 1.f, 1.f, 0.95f);
    gear->shape = ImageShape::Circle;
    gear->keepsLabelsOut = true;
    gear->gameObject()->AddComponent<Button>()->onClick.AddListener([self = Ref<SettingsScreen>(this)] {
        if (self) self->Open();
    });
    UiText* icon = Label("Icon", &gear->transform(), {0.5f, 0.5f}, {0.f, 1.f}, {46.f, 46.f}, 30.f, kInk);
    icon->SetText("\u2699");
    gear_ = gear->gameObject();

    // The panel: a backdrop that takes every press (nothing under it steers or starts the race).
    auto* back = CreateUiElement<UiImage>("Panel", root, {0.f, 0.f}, {1.f, 1.f}, {0.f, 0.f}, {0.f, 0.f});
    back->color = Color(0.05f, 0.07f, 0.14f, 0.6f);
    back->gameObject()->AddComponent<Button>();
    panel_ = back->gameObject();
    auto* card =
        CreateUiElement<UiImage>("Card", &back->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.f, 0.f}, {392.f, 600.f});
    card->color = kCard;
    Transform* c = &card->transform();
    Label("Title", c, {0.5f, 1.f}, {0.f, -34.f}, {360.f, 40.f}, 26.f, kInk)->SetText("SETTINGS");

    // Row heights are measured from the card's centre: 184, 126, 68, 10, -48 and -106. The extra
    // gap then puts the wide buttons at -174 and -232, inside the card's lower edge at -300.
    float y = 184.f;
    const float row = 58.f;
    // The minus and plus buttons change the stored volume even while the sound is off; the row
    // keeps reading OFF until the toggle is pressed.
    AddRow(c, y, "SOUND EFFECTS",
           [](const GameSettings& s) { return s.effectsOn ? Percent(s.effectsVolume) : OnOff(false); },
           {{"effects", [](GameSettings& s) { s.effectsOn = !s.effectsOn; }},
            {"effects-", [](GameSettings& s) { s.effectsVolume = Step(s.effectsVolume, -0.1f, 0.f, 1.f); }},
            {"effects+", [](GameSettings& s) { s.effectsVolume = Step(s.effectsVolume, 0.1f, 0.f, 1.f); }}});
    y -= row;
    AddRow(c, y, "MUSIC", [](const GameSettings& s) { return s.musicOn ? Percent(s.musicVolume) : OnOff(false); },
           {{"music", [](GameSettings& s) { s.musicOn = !s.musicOn; }},
            {"music-", [](GameSettings& s) { s.musicVolume = Step(s.musicVolume, -0.1f, 0.f, 1.f); }},
            {"music+", [](GameSettings& s) { s.musicVolume = Step(s.musicVolume, 0.1f, 0.f, 1.f); }}});
    y -= row;
    AddRow(c, y, "STEERING", [](const GameSettings& s) { return Percent(s.steering); },
           {{"steering-", [](GameSettings& s) { s.steering = Step(s.steering, -0.1f, 0.5f, 2.f); }},
            {"steering+", [](GameSettings& s) { s.steering = Step(s.steering, 0.1f, 0.5f, 2.f); }}});
    y -= row;
    AddRow(c, y, "REDUCED MOTION", [](const GameSettings& s) { return OnOff(s.reducedMotion); },
           {{"motion", [](GameSettings& s) { s.reducedMotion = !s.reducedMotion; }}});
    y -= row;
    // Automatic sits above 100%: "-" leaves it from the scale it chose, "+" past 100% returns to it.
    AddRow(c, y, "RENDER SCALE",
           [](const GameSettings& s) { return s.autoRenderScale() ? std::string("AUTO") : Percent(s.renderScale); },
           {{"scale-", [](GameSettings& s) { s.renderScale = Step(s.EffectiveRenderScale(), -0.1f, 0.5f, 1.f); }},
            {"scale+", [](GameSettings& s) {
                 // From 0.9 a press gives 1.0, and the next one selects automatic. Further presses
                 // stay there.
                 s.renderScale = s.autoRenderScale() || s.renderScale >= 1.f ? GameSettings::kAutoRenderScale
                                                                             : Step(s.renderScale, 0.1f, 0.5f, 1.f);
             }}});
    y -= row;
    AddRow(c, y, "PARTICLES", [](const GameSettings& s) { return Percent(s.particles); },
           {{"particles-", [](GameSettings& s) { s.particles = Step(s.particles, -0.25f, 0.25f, 1.f); }},
            {"particles+", [](GameSettings& s) { s.particles = Step(s.particles, 0.25f, 0.25f, 1.f); }}});
    y -= row + 10.f;

    // Captures Build's locals by reference, which holds because it is only called inside Build.
    // The action outlives Build in the listener, so it must own whatever it captures.
    auto wide = [&](const char* name, const char* text, float at, Color fill, Color ink, std::function<void()> action) {
        auto* b = CreateUiElement<UiImage>(name, c, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.f, at}, {300.f, 46.f});
        b->color = fill;
        b->gameObject()->AddComponent<Button>()->onClick.AddListener(std::move(action));
        Label("Text", &b->transform(), {0.5f, 0.5f}, {0.f, 0.f}, {300.f, 46.f}, 18.f, ink)->SetText(text);
    };
    wide("Consent", "DATA CONSENT", y, Color(0.85f, 0.88f, 0.95f, 1.f), kInk, [] { Pellora::ShowGDPRPopup(); });
    // This button is not made by AddRow, so its control is added by hand to let Press find
    // "consent". The settings copy passes through unchanged. Close has no such entry, so Press
    // can't reach it by name.
    controls_.push_back({"consent", [](GameSettings&) { Pellora::ShowGDPRPopup(); }});
    wide("Close", "CLOSE", y - 58.f, kInk, kKey, [self = Ref<SettingsScreen>(this)] {
        if (self) self->Close();
    });
    panel_->SetActive(false);
    // AddRow leaves the values without text and the toggles with a minus sign; this first pass
    // fills in the real state.
    Refresh();
}

void SettingsScreen::AddRow(Transform* card, float y, const char* title,
                            std::function<std::string(const GameSettings&)> value,
                            std::vector<std::pair<const char*, std::function<void(GameSettings&)>>> buttons) {
    Label("Name", card, {0.5f, 0.5f}, {-88.f, y}, {190.f, 40.f}, 16.f, kInk, TextAnchor::MiddleLeft)->SetText(title);
    UiText* v = Label("Value", card, {0.5f, 0.5f}, {62.f, y}, {70.f, 40.f}, 17.f, kInk);
    // The label is stored with its formatter, so Refresh can redraw every row without knowing
    // which setting it shows.
    values_.emplace_back(v, std::move(value));
    // Buttons from the right edge inward: "+" outermost, then "-", a toggle innermost.
    float x = 164.f;
    // Three buttons land at x 164, 118 and 72, leaving x at 26 and the value at 12. A lone toggle
    // sits at 164 and its value at 104.
    for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
        const std::string name = it->first;
        // The last character of the name decides the kind of button, so a name must not be empty
        // and a toggle's must not end in a plus or minus.
        const bool toggle = name.back() != '+' && name.back() != '-';
        const char* face = name.back() == '+' ? "+" : "\u2212";
        auto* b = CreateUiElement<UiImage>(name.c_str(), card, {0.5f, 0.5f}, {0.5f, 0.5f}, {x, y}, {40.f, 40.f});
        b->color = kInk;
        b->shape = ImageShape::Circle;
        // The name is captured as its own string, because the list of buttons is gone once AddRow
        // returns.
        b->gameObject()->AddComponent<Button>()->onClick.AddListener([self = Ref<SettingsScreen>(this), name] {
            if (self) self->Press(name);
        });
        UiText* faceText = Label("Face", &b->transform(), {0.5f, 0.5f}, {0.f, 1.f}, {40.f, 40.f}, 22.f, kKey);
        faceText->SetText(face);
        // A toggle shows what it is: a tick while on, a cross while off.
        if (toggle) toggles_.emplace_back(faceText, name);
        controls_.push_back({name, it->second});
        x -= 46.f;
    }
    // The value sits left of the buttons.
    v->GetComponent<RectTransform>()->SetAnchoredPosition({x - 14.f, y});
}

bool SettingsScreen::Press(std::string_view control) {
    // The change is made on a copy, so the new settings reach the store in one Set call. An
    // unknown name changes nothing and returns false.
    for (Control& c : controls_)
        if (c.name == control) {
            GameSettings s = GameSettings::Current();
            c.change(s);
            GameSettings::Set(s);
            Refresh();
            return true;
        }
    return false;
}

void SettingsScreen::Refresh() {
    const GameSettings& s = GameSettings::Current();
    for (auto& [label, value] : values_)
        if (UiText* t = label.Get()) t->SetText(value(s));
    for (auto& [face, name] : toggles_)
        if (UiText* t = face.Get()) t->SetText(ToggleOn(name, s) ? "\u2713" : "\u2715");
}

void SettingsScreen::Open() {
    if (GameObject* p = panel_.Get()) p->SetActive(true);
    // Hidden at once rather than at the next Update, which would reach the same result because
    // isOpen is now true.
    if (GameObject* g = gear_.Get()) g->SetActive(false);
    Refresh();
}

void SettingsScreen::Close() {
    // The gear is left alone here: Update brings it back if the race has still not started.
    if (GameObject* p = panel_.Get()) p->SetActive(false);
}

bool SettingsScreen::isOpen() const {
    GameObject* p = panel_.Get();
    // Reads the panel's own active flag; a panel that no longer exists counts as closed.
    return p && p->activeSelf();
}

bool SettingsScreen::gearShown() const {
    GameObject* g = gear_.Get();
    return g && g->activeSelf();
}

void SettingsScreen::Update() {
    // The gear belongs to the moment before the race's first touch: not over a respawned runner
    // waiting for its touch, and not over the finish and victory screens (a finished runner has
    // stopped running too).
    PlayerRespawn* session = PlayerRespawn::Instance.Get();
    // Without a session there is no player, which keeps the gear hidden. A missing control panel
    // only counts as not started.
    PlayerRunner* p = session ? session->currentPlayer.Get() : nullptr;
    PlayerPanelControl* panel = session ? session->playerPanelControl.Get() : nullptr;
    const bool started = panel && panel->_levelStarted;
    const bool show = p && !p->isRun && !p->isDead && !p->isFinished && !started && !isOpen();
    // SetActive is called only when the state differs, not on every frame.
    if (GameObject* g = gear_.Get(); g && g->activeSelf() != show) g->SetActive(show);
}

}  // namespace game
