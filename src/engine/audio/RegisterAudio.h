// Registers the audio components (AudioListener) with the content registry.
#pragma once

namespace engine {
void RegisterAudioComponents();
}
