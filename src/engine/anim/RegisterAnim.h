// Registers the animation components (Animator, CharacterRig, Ragdoll) with the content registry.
#pragma once

namespace engine {
void RegisterAnimComponents();
}
