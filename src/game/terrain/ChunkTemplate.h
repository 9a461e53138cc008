// Catalogue of a hand-made level segment: its difficulty, first and last floor pieces and the
// optional objects on it, for the level-object activator. No behaviour of its own.
#pragma once
#include <vector>

#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"

namespace game {

class ChunkTemplate : public engine::Component {
    ENGINE_COMPONENT(ChunkTemplate)
public:
    int _Hardest = 0;
    engine::Ref<engine::GameObject> startFloor, endFloor;
    std::vector<engine::Ref<engine::GameObject>> speedsBoost, mashka, rockets, backStyle, rings, dino_TRex,
        dynamicProps;

    // The segment's length: the end floor piece's local z.
    float Length() const;

    void Bind(engine::SettingsBinder& b) override {
        b("_Hardest", _Hardest)("startFloor", startFloor)("endFloor", endFloor)("speedsBoost", speedsBoost)(
            "mashka", mashka)("rockets", rockets)("backStyle", backStyle)("rings", rings)("dino_TRex", dino_TRex)(
            "dynamicProps", dynamicProps);
    }
};

// A pooled object entry; the amount is at least 2.
struct ObjectPoolItem {
    engine::TemplateRef objectToPool;
    int amountToPool = 2;
    bool shouldExpand = false;
    ObjectPoolItem() = default;
    ObjectPoolItem(engine::TemplateRef object, int amount, bool expand)
        : objectToPool(std::move(object)), amountToPool(amount < 2 ? 2 : amount), shouldExpand(expand) {}
};

}  // namespace game
