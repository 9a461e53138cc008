// On a mount runner: the rider sitting on the mount, hidden when the player gets off (the new
// foot runner takes the rider's place).
#pragma once
#include "engine/anim/Animator.h"
#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"

namespace game {

class MountHelper : public engine::Component {
    ENGINE_COMPONENT(MountHelper)
public:
    engine::Ref<engine::Transform> socketCharacter;
    engine::Ref<engine::GameObject> character;
    engine::Ref<engine::Animator> idleAnimator;

    void Bind(engine::SettingsBinder& b) override {
        b("socketCharacter", socketCharacter)("character", character)("idleAnimator", idleAnimator);
    }
    void disableCharacter() {
        if (engine::GameObject* c = character.Get()) c->SetActive(false);
    }
};

}  // namespace game
