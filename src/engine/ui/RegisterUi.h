// Registers the UI components (Canvas, RectTransform, Image, Text, CanvasGroup, Button,
// RadialSegmentedBar, PositionConstraint) with the content registry.
#pragma once

namespace engine {
void RegisterUiComponents();
}
