// Registers the visual helpers with the content registry.
#pragma once

namespace game {
void RegisterVisualComponents();
}
