/*
 * Turns pointer events into click calls and tints the button's graphic to match its state. Pointer
 * down and up set `pressed_`, which LateUpdate combines with a fresh IsInteractable to choose the
 * tint. A click runs the shared hook, then onClick, then the targets bound from settings.
 */
#include "engine/ui/Button.h"
#include "engine/core/InvokeGuarded.h"

#include "engine/content/SettingsBinder.h"
#include "engine/ui/CanvasGroup.h"

namespace engine {

void ButtonClickTarget::Bind(SettingsBinder& b) { b("target", target)("method", method)("argument", argument); }

void UiEvent::Invoke() {
    // A listener may add listeners (or reload the scene): call the ones present now, by index.
    size_t n = listeners_.size();
    // The second test covers a listener that shrinks the list: if the first of three clears it,
    // the loop stops at index 1.
    for (size_t i = 0; i < n && i < listeners_.size(); ++i) {
        // Copied because a listener that adds another may move the list's storage during its own
        // call.
        auto f = listeners_[i];
        InvokeGuarded(f, "in a UI event listener");
    }
}

bool Button::IsInteractable() const {
    if (!interactable || !isActiveAndEnabled()) return false;
    for (const Transform* t = &transform(); t; t = t->parent()) {
        for (auto& c : t->gameObject()->components()) {
            auto* g = dynamic_cast<CanvasGroup*>(c.get());
            if (!g || !g->enabled()) continue;
            if (!g->interactable) return false;
            // Groups further up are not consulted, so a blocked parent no longer matters.
            if (g->ignoreParentGroups) return true;
        }
    }
    return true;
}

void Button::OnPointerDown(PointerEventData&) { pressed_ = IsInteractable(); }

void Button::OnPointerUp(PointerEventData&) { pressed_ = false; }

void Button::OnPointerClick(PointerEventData&) {
    if (!IsInteractable()) return;
    // Tells after each outside call whether the button still exists before its members are used
    // again.
    Ref<Button> self = this;
    if (anyClick) InvokeGuarded([&] { anyClick(*this); }, "in the click hook of every button");
    if (!self) return;
    onClick.Invoke();
    if (!self) return;
    for (auto& t : clickTargets)
        if (GameObject* go = t.target.Get()) go->SendMessage(t.method, t.argument);
}

void Button::Bind(SettingsBinder& b) {
    // The "onClick" setting fills `clickTargets`, not the event that code listens to.
    b("interactable", interactable)("onClick", clickTargets)("pressedTint", pressedTint)("disabledTint", disabledTint);
}

void Button::Start() {
    if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

void Button::LateUpdate() {
    if (Graphic* g = targetGraphic.Get()) {
        bool on = IsInteractable();
        // Disabled wins over pressed, so a button switched off while held shows `disabledTint`.
        g->tint = !on ? disabledTint : pressed_ ? pressedTint : Color{1.f, 1.f, 1.f, 1.f};
    }
}

}  // namespace engine
