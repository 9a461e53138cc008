// Component types by content name. Each module registers its types once at start-up
// (engine::RegisterPhysicsComponents(), ...); templates create components through it.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Component.h"

namespace engine {

class ComponentRegistry {
public:
    static ComponentRegistry& Get();

    template <class T>
    void Add() {
        factories_[T::TypeName] = [] { return std::unique_ptr<Component>(new T()); };
    }
    bool Has(std::string_view type) const { return factories_.count(std::string(type)) != 0; }
    std::unique_ptr<Component> Create(std::string_view type) const {
        auto it = factories_.find(std::string(type));
        return it == factories_.end() ? nullptr : it->second();
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (auto& [k, v] : factories_) out.push_back(k);
        return out;
    }

private:
    std::map<std::string, std::function<std::unique_ptr<Component>()>> factories_;
};

}  // namespace engine
