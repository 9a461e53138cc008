/*
 * Turns biome JSON into shared, read-only Biom objects. A setting of that type may hold a file
 * name, which goes through Load and its cache, or an inline object, which is built on the spot.
 * Both routes bind the fields and then run Validate, so a biome that fails either step is not
 * handed out. Load reports failure through its error string and a null result, and the binding at
 * the end passes that on to its context.
 */
#include "game/terrain/Biom.h"

#include <fstream>
#include <map>

#include "engine/content/Content.h"
#include "engine/render/Material.h"

namespace game {

void Biom::Bind(engine::SettingsBinder& b) {
    b("_biomType", _biomType);
    b("_MaterialLandscape", _MaterialLandscape);
    b("scalePolX", scalePolX)("scalePolZ", scalePolZ)("globalScaleX", globalScaleX)("globalScaleZ", globalScaleZ)(
        "layers", layers)("isSpawnObjects", isSpawnObjects)("isChunksObjects", isChunksObjects)(
        "scaleChunkX", scaleChunkX)("scaleChunkZ", scaleChunkZ)("isProgressionSpawn", isProgressionSpawn)(
        "chanceSpawn", chanceSpawn)("beginChanceSpawn", beginChanceSpawn)("endChance", endChance)("_Objects", _Objects)(
        "_borderObjects", _borderObjects)("countStepSpawnObjectsX", countStepSpawnObjectsX)(
        "countStepSpawnObjectsZ", countStepSpawnObjectsZ)("distantborderObjects", distantborderObjects)(
        "randomAngleObjects", randomAngleObjects)("offsetObjectX", offsetObjectX)("offsetObjectZ", offsetObjectZ)(
        "_ChunksObjects", _ChunksObjects)("_waterFall", _waterFall)("groundColors", groundColors);
}

// Returns the first problem found, or an empty string when the biome is usable. A divide layer at
// index 2 with height 0 gives a message starting "layers/2: a divide layer".
std::string Biom::Validate() const {
    if (scalePolX < 1 || scalePolZ < 1) return "scalePolX and scalePolZ must be at least 1";
    for (size_t i = 0; i < layers.size(); ++i) {
        const LayerNoise& l = layers[i];
        // Height 0 is accepted for the other signs, since only a division breaks on it.
        if (l.sign != Sign::divide) continue;
        // A divisor that is 0 everywhere turns every vertex's height into infinity or NaN.
        std::string at = "layers/" + std::to_string(i) + ": a divide layer ";
        if (l.height == 0.f) return at + "with height 0 divides by zero at every vertex";
        // With both the band's scale and its position at 0, the divisor is 0 whatever the noise
        // yields.
        if (l.withTransition && l.scaleTransition == 0.f && l.posTransition == 0.f)
            return at + "whose band is the single value 0 divides by zero at every vertex";
    }
    return {};
}

namespace {
// Keyed by biome name. Only successful loads are stored, so a file that failed is read again on
// the next request.
std::map<std::string, std::shared_ptr<const Biom>>& Cache() {
    static std::map<std::string, std::shared_ptr<const Biom>> cache;
    return cache;
}
}  // namespace

// Biomes still held elsewhere stay alive through their shared pointers; later loads read the files
// anew and create separate objects.
void Biom::ClearCache() { Cache().clear(); }

std::shared_ptr<const Biom> Biom::Load(const std::string& name, std::string& error) {
    // A hit skips the name check, as only names that passed it were ever stored. `error` is left
    // untouched.
    if (auto it = Cache().find(name); it != Cache().end()) return it->second;
    // A biome is named by its file stem only: no folders, no way out of the biome folder.
    if (name.empty() || name.find_first_of("/\\") != std::string::npos || name.find("..") != std::string::npos) {
        error = "invalid biome name '" + name + "'";
        return nullptr;
    }
    std::string file = engine::Content::Get().Path("bioms/" + name + ".json");
    std::ifstream in(file);
    if (!in) {
        error = "no biome file " + file;
        return nullptr;
    }
    // The last argument turns exceptions off, so malformed text comes back as a discarded value,
    // tested below.
    engine::Json j = engine::Json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = file + ": not a JSON object";
        return nullptr;
    }
    std::vector<std::string> errors;
    engine::BindContext ctx;
    ctx.file = file;
    ctx.errors = &errors;
    auto biom = std::make_shared<Biom>();
    engine::BindTraits<Biom>::Read(j, *biom, ctx);
    // Validation runs only on a cleanly bound biome, so its message never stands in for a binding
    // error.
    if (errors.empty()) {
        if (std::string bad = biom->Validate(); !bad.empty()) errors.push_back(file + ": " + bad);
    }
    if (!errors.empty()) {
        // Callers get the first error only, even if binding collected several.
        error = errors.front();
        return nullptr;
    }
    // Set while the object is still mutable; the cache and the callers see it as const.
    biom->name = name;
    Cache()[name] = biom;
    return biom;
}

}  // namespace game

namespace engine {
bool BindTraits<std::shared_ptr<const game::Biom>>::Read(const Json& j, std::shared_ptr<const game::Biom>& out,
                                                         BindContext& c) {
    if (j.is_string()) {
        std::string error;
        // Settings naming the same file share one cached object. On failure `out` becomes null,
        // whereas a failed inline biome leaves it as it was.
        out = game::Biom::Load(j.get<std::string>(), error);
        if (!out) {
            c.Error("biome: " + error);
            return false;
        }
        return true;
    }
    if (!j.is_object()) {
        c.Error("expected a biome file name or an inline biome object");
        return false;
    }
    auto biom = std::make_shared<game::Biom>();
    if (!BindTraits<game::Biom>::Read(j, *biom, c)) return false;
    if (std::string bad = biom->Validate(); !bad.empty()) {
        c.Error(bad);
        return false;
    }
    // Inline biomes bypass the cache, so each read creates its own object, and they all carry this
    // same name.
    biom->name = "<inline>";
    out = std::move(biom);
    return true;
}
}  // namespace engine
