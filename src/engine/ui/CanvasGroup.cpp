/*
 * Binds the group's opacity, interaction, raycast and parent-override settings by name, so content
 * can set them.
 */
#include "engine/ui/CanvasGroup.h"

#include "engine/content/SettingsBinder.h"

namespace engine {

void CanvasGroup::Bind(SettingsBinder& b) {
    b("alpha", alpha)("interactable", interactable)("blocksRaycasts", blocksRaycasts)("ignoreParentGroups",
                                                                                      ignoreParentGroups);
}

}  // namespace engine
