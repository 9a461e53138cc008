// Registers the obstacle-awareness services with the content registry.
#pragma once

namespace game {
void RegisterAwarenessComponents();
}
