// Registers the track objects' component types with the content registry.
#pragma once

namespace game {
void RegisterTrackComponents();
}
