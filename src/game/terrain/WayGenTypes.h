// Value records of a terrain run: a drop between chunks and a biome switch.
#pragma once
#include <memory>

#include "engine/content/SettingsBinder.h"
#include "game/terrain/Biom.h"

namespace game {

// WayGen::Gap: the drop lies before chunk `index`.
struct Gap {
    int index = 0;
    float distantInDepth = 0.f;
    float distantInHeight = 0.f;
    void Bind(engine::SettingsBinder& b) {
        b("index", index)("distantInDepth", distantInDepth)("distantInHeight", distantInHeight);
    }
};

// WayGen::Bioms: the biome used from chunk `index` on.
struct Bioms {
    int index = 0;
    std::shared_ptr<const Biom> biom;
    void Bind(engine::SettingsBinder& b) { b("index", index)("biom", biom); }
};

}  // namespace game
