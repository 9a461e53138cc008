/*
 * Makes AudioListener known to the content registry when the function is called.
 */
#include "engine/audio/RegisterAudio.h"

#include "engine/audio/AudioListener.h"
#include "engine/content/ComponentRegistry.h"

namespace engine {

void RegisterAudioComponents() { ComponentRegistry::Get().Add<AudioListener>(); }

}  // namespace engine
