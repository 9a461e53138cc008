// The layer set-up reader: layer names by index, the tag list and the ignored collision pairs.
#include "engine/content/LayerSetupReader.h"

#include <string>

#include "engine/content/ContentLoader.h"
#include "engine/core/Layers.h"

namespace engine {

void ReadLayerSetup(const std::string& path, std::vector<std::string>& errors) {
    Json j;
    // An unreadable file returns before the reset, so the current set-up stays as it was.
    if (!ReadJsonFile(path, j, errors)) return;
    auto& ls = LayerSetup::Get();
    // The reset comes before the check for an object, so valid JSON of the wrong kind leaves the
    // defaults in force.
    ls.ResetToDefaults();
    if (!j.is_object()) {
        errors.push_back(path + ": /: expected an object");
        return;
    }
    if (auto it = j.find("layers"); it != j.end()) {
        if (!it->is_object()) {
            errors.push_back(path + ": /layers: expected an object of index: name");
        } else {
            // A "layers" object replaces the default names as a whole: an index it does not list
            // ends up without a name.
            ls.layerNames = {};
            for (auto l = it->begin(); l != it->end(); ++l) {
                // Stays -1 when stoi throws, for a key that is no number or too large for an int,
                // so the range check below reports it.
                int idx = -1;
                try {
                    idx = std::stoi(l.key());
                } catch (...) {}
                if (idx < 0 || idx >= 32 || !l->is_string())
                    errors.push_back(path + ": /layers/" + l.key() + ": expected a layer index 0..31 and a name");
                else
                    ls.layerNames[idx] = l->get<std::string>();
            }
        }
    }
    if (auto it = j.find("tags"); it != j.end()) {
        if (!it->is_array()) {
            errors.push_back(path + ": /tags: expected an array of names");
        } else {
            ls.tags.clear();
            for (auto& t : *it)
                if (t.is_string()) ls.tags.push_back(t.get<std::string>());
            // "Untagged" is put first when the file leaves it out, so the list has it either way.
            if (!ls.HasTag("Untagged")) ls.tags.insert(ls.tags.begin(), "Untagged");
        }
    }
    // Read after "layers" because the pairs are looked up by name and may use names that the file
    // has just set.
    if (auto it = j.find("ignoreCollisions"); it != j.end()) {
        if (!it->is_array()) {
            errors.push_back(path + ": /ignoreCollisions: expected an array of [layer, layer] pairs");
        } else {
            for (size_t i = 0; i < it->size(); ++i) {
                auto& p = (*it)[i];
                // Both stay -1 when the entry is not a pair of strings, so a wrong form and an
                // unknown name share one error.
                int a = -1, b = -1;
                if (p.is_array() && p.size() == 2 && p[0].is_string() && p[1].is_string()) {
                    a = LayerMask::NameToLayer(p[0].get<std::string>());
                    b = LayerMask::NameToLayer(p[1].get<std::string>());
                }
                if (a < 0 || b < 0)
                    errors.push_back(path + ": /ignoreCollisions/" + std::to_string(i) +
                                     ": expected two known layer names");
                else
                    ls.SetLayersCollide(a, b, false);
            }
        }
    }
}

}  // namespace engine
