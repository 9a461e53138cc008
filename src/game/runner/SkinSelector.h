// Picks the runner's look at random when it is created; a replacement runner takes its
// predecessor's look through SetSkin. Skins are objects shown one at a time; a procedural
// character's colour skins can be used instead through `rig`.
#pragma once
#include <vector>

#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "engine/routine/Routine.h"

namespace engine {
class CharacterRig;
}

namespace game {

class SkinSelector : public engine::Component {
    ENGINE_COMPONENT(SkinSelector)
public:
    std::vector<engine::Ref<engine::GameObject>> skins;
    int selectedIndex = 0;
    // With no skin objects, the character's built-in colour skins are the choice.
    engine::Ref<engine::CharacterRig> rig;

    // 0.1 s of real time later, shows skins[index] alone and records it as the selection, so a
    // runner replaced later carries the look it shows.
    void SetSkin(int index);
    int skinCount() const;

    void Bind(engine::SettingsBinder& b) override;
    void Awake() override;

private:
    void Apply(int index);
    engine::Routine SetSkinLater(int index);
};

}  // namespace game
