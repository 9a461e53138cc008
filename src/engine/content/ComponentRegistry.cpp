// The component registry: one factory per content type name.
#include "engine/content/ComponentRegistry.h"

namespace engine {

ComponentRegistry& ComponentRegistry::Get() {
    // Constructed on the first call, so registration does not depend on the order in which globals
    // are initialised.
    static ComponentRegistry r;
    return r;
}

bool ComponentRegistry::Has(std::string_view type) const { return factories_.count(std::string(type)) != 0; }

std::unique_ptr<Component> ComponentRegistry::Create(std::string_view type) const {
    auto it = factories_.find(std::string(type));
    return it == factories_.end() ? nullptr : it->second();
}

std::vector<std::string> ComponentRegistry::Names() const {
    std::vector<std::string> out;
    // std::map walks its keys in order, which is what makes the returned list sorted.
    for (auto& [k, v] : factories_) out.push_back(k);
    return out;
}

}  // namespace engine
