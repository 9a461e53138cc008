#include "game/ui/GamePause.h"

#include "engine/audio/Audio.h"
#include "engine/time/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiElement.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiText.h"

namespace game {

using namespace engine;

void GamePause::Awake() {
    GameObject* root = GameObject::Create("PauseOverlay", &transform());
    auto* canvas = root->AddComponent<Canvas>();
    canvas->sortingOrder = 500;  // over the game and its HUD, under the consent popup
    canvas->referenceResolution = Vec2(432.f, 768.f);
    canvas->matchWidthOrHeight = 0.5f;
    auto* dim = CreateUiElement<UiImage>("Dim", &root->transform(), {0.f, 0.f}, {1.f, 1.f}, {0.f, 0.f}, {0.f, 0.f});
    dim->color = Color(0.05f, 0.07f, 0.14f, 0.72f);
    // The whole screen is the button: any tap continues, and nothing under it steers.
    dim->gameObject()->AddComponent<Button>()->onClick.AddListener([self = Ref<GamePause>(this)] {
        if (self) self->Resume();
    });
    auto* label =
        CreateUiElement<UiText>("Label", &dim->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.f, 0.f}, {400.f, 60.f});
    label->SetText("TAP TO CONTINUE");
    label->fontSize = 30.f;
    label->bold = true;
    label->color = Color(1.f, 1.f, 1.f, 1.f);
    label->raycastTarget = false;
    root->SetActive(false);
    overlay_ = root;
}

void GamePause::OnDestroy() {
    // A scene change while paused must not leave the next scene frozen or silent.
    if (paused_) Resume();
}

void GamePause::OnApplicationFocus(bool focused) {
    if (!focused) Pause();
}

void GamePause::OnApplicationPause(bool paused) {
    if (paused) Pause();
}

void GamePause::Pause() {
    if (paused_) return;
    paused_ = true;
    scaleBefore_ = Time::timeScale();
    Time::SetTimeScale(0.f);
    Audio::SetPaused(true);
    if (GameObject* o = overlay_.Get()) o->SetActive(true);
}

void GamePause::Resume() {
    if (!paused_) return;
    paused_ = false;
    Time::SetTimeScale(scaleBefore_);
    Audio::SetPaused(false);
    if (GameObject* o = overlay_.Get()) o->SetActive(false);
}

}  // namespace game
