// Vehicle name → reference node (the pose a vehicle takes on the runner), kept by content as two
// parallel lists. Before saving the lists are refilled from the dictionary in its order; after
// loading the dictionary is refilled pair by pair up to the shorter list, a later duplicate key
// replacing an earlier one.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "engine/content/SettingsBinder.h"
#include "engine/core/Transform.h"

namespace game {

class VehicleHelperDictionary {
public:
    std::vector<std::string> keyData;
    std::vector<engine::Ref<engine::Transform>> valueData;

    void OnBeforeSerialize();
    void OnAfterDeserialize();

    // The node for `name`, or null when the dictionary has none.
    engine::Transform* Find(const std::string& name) const;
    bool Contains(const std::string& name) const;
    void Set(const std::string& name, engine::Ref<engine::Transform> node);
    void Clear() { entries_.clear(); }
    size_t size() const { return entries_.size(); }
    const std::vector<std::pair<std::string, engine::Ref<engine::Transform>>>& entries() const { return entries_; }

private:
    // In insertion order: the order the lists are written in.
    std::vector<std::pair<std::string, engine::Ref<engine::Transform>>> entries_;
};

}  // namespace game

namespace engine {
template <>
struct BindTraits<game::VehicleHelperDictionary> {
    // {"keyData": ["Car", ...], "valueData": ["Model/VehicleDomain/Car", ...]}; the node
    // references resolve after the template is built, so the dictionary is filled by its owner
    // (OnAfterDeserialize) once they have.
    static bool Read(const Json& j, game::VehicleHelperDictionary& out, BindContext& c) {
        if (!j.is_object()) {
            c.Error("expected an object with \"keyData\" and \"valueData\"");
            return false;
        }
        SettingsBinder b(&j, &c);
        b("keyData", out.keyData)("valueData", out.valueData);
        return true;
    }
};
}  // namespace engine
