/*
 * Adds the UI component classes to the shared ComponentRegistry in one call. That call has to come
 * before anything looks one of them up there, and a new UI component needs its own Add line.
 */
#include "engine/ui/RegisterUi.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/PositionConstraint.h"
#include "engine/ui/RadialSegmentedBar.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiRawImage.h"
#include "engine/ui/UiText.h"

namespace engine {

void RegisterUiComponents() {
    auto& r = ComponentRegistry::Get();
    r.Add<Canvas>();
    r.Add<RectTransform>();
    r.Add<UiImage>();
    r.Add<UiRawImage>();
    r.Add<UiText>();
    r.Add<CanvasGroup>();
    r.Add<Button>();
    r.Add<RadialSegmentedBar>();
    r.Add<PositionConstraint>();
}

}  // namespace engine
