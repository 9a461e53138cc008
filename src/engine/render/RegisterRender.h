// Registers the render module's component types with the content loader.
#pragma once

namespace engine {
void RegisterRenderComponents();
}
