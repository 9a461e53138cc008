// The mount pickup. Races never offer a mount from the track: the pickup removes itself as soon
// as it starts, and the mount ride is reached only through the race session.
#pragma once
#include "engine/anim/Animator.h"
#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace game {

class DinoObj : public engine::Component {
    ENGINE_COMPONENT(DinoObj)
public:
    engine::TemplateRef prefPlayerWithMount;
    float timeActive = 20.f;
    engine::TemplateRef mauntIcon;
    float hieghtOffsetSpawn = 0.f;
    engine::Ref<engine::Animator> _Animator;
    bool isActive = false;

    void Bind(engine::SettingsBinder& b) override {
        b("prefPlayerWithMount", prefPlayerWithMount)("timeActive", timeActive)("mauntIcon", mauntIcon)(
            "hieghtOffsetSpawn", hieghtOffsetSpawn)("_Animator", _Animator)("isActive", isActive);
    }
    void Start() override { engine::Destroy(gameObject()); }
};

}  // namespace game
