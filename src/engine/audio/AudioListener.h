// Where the player hears from: the audio system places the listener at the latest enabled
// AudioListener's transform every frame (the game puts one on the main camera).
#pragma once
#include "engine/core/Component.h"

namespace engine {

class AudioListener : public Component {
    ENGINE_COMPONENT(AudioListener)
public:
    void OnEnable() override;
    void OnDisable() override;
    // The listener the audio system follows, or null.
    static AudioListener* Active();
};

}  // namespace engine
