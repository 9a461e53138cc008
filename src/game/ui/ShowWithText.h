// Keeps a pill (a rounded panel behind a text) out of sight while its text is empty, so a place
// label waiting for its first position text is not drawn as an empty dark pill.
#pragma once
#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UiText.h"

namespace game {

class ShowWithText : public engine::Component {
    ENGINE_COMPONENT(ShowWithText)
public:
    engine::Ref<engine::UiText> text;
    // The pill's own opacity group (on this object when left empty); nothing else may fade it.
    engine::Ref<engine::CanvasGroup> group;

    void Bind(engine::SettingsBinder& b) override;
    void OnEnable() override;
    void LateUpdate() override;

private:
    void Apply();
};

}  // namespace game
