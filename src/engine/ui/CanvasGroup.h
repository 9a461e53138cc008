// Opacity group: its alpha multiplies down the tree (unless a group below ignores its parents),
// and it can make everything below non-interactable or let pointer hits pass through.
#pragma once
#include "engine/core/Component.h"

namespace engine {

class CanvasGroup : public Component {
    ENGINE_COMPONENT(CanvasGroup)
public:
    float alpha = 1.f;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    void Bind(SettingsBinder& b) override;
};

}  // namespace engine
