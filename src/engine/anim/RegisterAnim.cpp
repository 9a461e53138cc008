/*
 * Makes one Add call per component type on the shared ComponentRegistry, so a new animation
 * component needs its own line here.
 */
#include "engine/anim/RegisterAnim.h"

#include "engine/anim/Animator.h"
#include "engine/anim/CharacterRig.h"
#include "engine/anim/Ragdoll.h"
#include "engine/content/ComponentRegistry.h"

namespace engine {

void RegisterAnimComponents() {
    auto& r = ComponentRegistry::Get();
    r.Add<Animator>();
    r.Add<CharacterRig>();
    r.Add<Ragdoll>();
}

}  // namespace engine
