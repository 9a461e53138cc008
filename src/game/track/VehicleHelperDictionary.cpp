/*
 * Names are found by a linear scan over a vector of pairs, so insertion order survives saving and
 * loading. Set is the one way in and keeps names unique; loading goes through it too.
 */
#include "game/track/VehicleHelperDictionary.h"

#include <algorithm>

namespace game {

void VehicleHelperDictionary::OnBeforeSerialize() {
    keyData.clear();
    valueData.clear();
    for (const auto& [k, v] : entries_) {
        keyData.push_back(k);
        valueData.push_back(v);
    }
}

void VehicleHelperDictionary::OnAfterDeserialize() {
    entries_.clear();
    const size_t n = std::min(keyData.size(), valueData.size());
    for (size_t i = 0; i < n; ++i) Set(keyData[i], valueData[i]);
}

void VehicleHelperDictionary::Set(const std::string& name, engine::Ref<engine::Transform> node) {
    for (auto& e : entries_)
        if (e.first == name) {
            // Overwriting in place keeps the name's first position: loading A, B, A leaves A ahead
            // of B, with the last node given.
            e.second = node;
            return;
        }
    entries_.emplace_back(name, node);
}

bool VehicleHelperDictionary::Contains(const std::string& name) const {
    for (const auto& e : entries_)
        if (e.first == name) return true;
    return false;
}

engine::Transform* VehicleHelperDictionary::Find(const std::string& name) const {
    // A name can be present with an empty reference, so null here does not prove Contains false.
    for (const auto& e : entries_)
        if (e.first == name) return e.second.Get();
    return nullptr;
}

}  // namespace game
