// Component types by content name. Each module registers its types once at start-up
// (engine::RegisterPhysicsComponents(), ...); templates create components through it.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

class ComponentRegistry {
public:
    static ComponentRegistry& Get();

    template <class T>
    void Add() {
        factories_[T::TypeName] = [] { return std::unique_ptr<Component>(new T()); };
    }
    bool Has(std::string_view type) const;
    // A new component of the named type, or null for a name nobody registered.
    std::unique_ptr<Component> Create(std::string_view type) const;
    // Every registered name, sorted.
    std::vector<std::string> Names() const;

private:
    std::map<std::string, std::function<std::unique_ptr<Component>()>> factories_;
};

}  // namespace engine
