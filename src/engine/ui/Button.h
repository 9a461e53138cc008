// A button: a press and a release on the same button clicks it when it is interactable (and every
// opacity group above it is). Listeners are added in code; content can name a method to call on
// an object (a message, like an animation event).
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerEvents.h"

namespace engine {

struct ButtonClickTarget {
    Ref<GameObject> target;
    std::string method;
    std::string argument;
    void Bind(SettingsBinder& b);
};

class UiEvent {
public:
    void AddListener(std::function<void()> f) { listeners_.push_back(std::move(f)); }
    void RemoveAllListeners() { listeners_.clear(); }
    void Invoke();
    size_t listenerCount() const { return listeners_.size(); }

private:
    std::vector<std::function<void()>> listeners_;
};

class Button : public Component, public IPointerDownHandler, public IPointerUpHandler, public IPointerClickHandler {
    ENGINE_COMPONENT(Button)
public:
    bool interactable = true;
    UiEvent onClick;
    std::vector<ButtonClickTarget> clickTargets;
    Ref<Graphic> targetGraphic;  // tinted by state; the graphic on this object by default
    Color pressedTint{0.78f, 0.78f, 0.78f, 1.f};
    Color disabledTint{0.78f, 0.78f, 0.78f, 0.5f};

    // Runs for every click of an interactable button, before its own listeners (the game's tap
    // sound); empty by default.
    static inline std::function<void(Button&)> anyClick;

    // Interactable itself and under every opacity group above it.
    bool IsInteractable() const;
    bool pressed() const { return pressed_; }

    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnPointerClick(PointerEventData& e) override;

    void Bind(SettingsBinder& b) override;
    void Start() override;
    void LateUpdate() override;

private:
    bool pressed_ = false;
};

}  // namespace engine
