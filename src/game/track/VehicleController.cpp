#include "game/track/VehicleController.h"

#include <functional>
#include <set>
#include <tuple>
#include <vector>

#include "engine/content/Content.h"
#include "engine/core/GameObject.h"
#include "game/runner/PlayerRunner.h"
#include "game/track/PickupStats.h"
#include "game/track/VehicleHelper.h"

namespace game {

void VehicleController::Bind(engine::SettingsBinder& b) {
    b("vehicleName", vehicleName)("vehicleAnimatorIndex", vehicleAnimatorIndex)(
        "maxAdditionalSpeed", maxAdditionalSpeed)("trigger", trigger)("vehicleDomain", vehicleDomain);
}

namespace {
// The vehicle names every runner template that drives (carries a VehicleHelper) has a pose for;
// `drivers` counts those templates.
std::set<std::string> WalkPosedNames(int& drivers) {
    std::set<std::string> names;
    drivers = 0;
    std::function<void(const engine::Json&)> walk = [&](const engine::Json& o) {
        if (auto cs = o.find("components"); cs != o.end() && cs->is_array())
            for (const auto& c : *cs)
                if (c.is_object() && c.value("type", "") == "VehicleHelper") {
                    ++drivers;
                    if (auto vt = c.find("vehiclesTransforms"); vt != c.end() && vt->is_object())
                        if (auto keys = vt->find("keyData"); keys != vt->end() && keys->is_array())
                            for (const auto& k : *keys)
                                if (k.is_string()) names.insert(k.get<std::string>());
                }
        if (auto ch = o.find("children"); ch != o.end() && ch->is_array())
            for (const auto& c : *ch) walk(c);
    };
    for (const auto& [name, t] : engine::Content::Get().templates()) walk(t->root);
    return names;
}

// Every vehicle of every level asks while the content is validated: the walk over all templates
// is done once for the same set of templates.
std::set<std::string> PosedNames(int& drivers) {
    // A template is known by its address, file and top-level size (an address can be reused
    // after the content is cleared).
    using Key = std::tuple<const engine::Template*, std::string, size_t>;
    static std::vector<Key> key;
    static std::set<std::string> names;
    static int count = 0;
    std::vector<Key> now;
    now.reserve(engine::Content::Get().templates().size());
    for (const auto& [name, t] : engine::Content::Get().templates()) now.emplace_back(t.get(), t->file, t->root.size());
    if (now != key) {
        key = std::move(now);
        names = WalkPosedNames(count);
    }
    drivers = count;
    return names;
}
}  // namespace

std::string VehicleController::ContentProblem() const {
    if (!trigger || !vehicleDomain) return "a vehicle needs its trigger and its vehicleDomain";
    int drivers = 0;
    std::set<std::string> names = PosedNames(drivers);
    if (drivers == 0) return "vehicle '" + vehicleName + "': no runner template carries a VehicleHelper to drive it";
    if (!names.count(vehicleName))
        return "vehicleName '" + vehicleName + "' has no pose in the vehiclesTransforms of the runners' VehicleHelper";
    return {};
}

void VehicleController::OnTriggerEnter(engine::Collider& other) {
    engine::Collider* t = trigger.Get();
    if (!t || !t->enabled()) return;
    PlayerRunner* player = other.gameObject()->GetComponent<PlayerRunner>();
    if (!player) return;
    VehicleHelper* helper = player->vehicleHelper.Get();
    if (!helper || helper->IsVehicleActive) return;
    if (auto* bar = player->speedBarController.Get()) bar->VisualizeIncrease();
    if (!helper->SetupVehicle(vehicleDomain.Get(), vehicleName, vehicleAnimatorIndex, maxAdditionalSpeed)) return;
    t->SetEnabled(false);
    if (player->IsMainPlayer) PickupStats::Add(PickupStats::VehicleController);
}

}  // namespace game
