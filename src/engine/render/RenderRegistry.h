// Internal: enabled render components by type, kept in OnEnable/OnDisable so the renderer
// walks flat lists instead of the scene graph.
#pragma once
#include <vector>

namespace engine::detail {

template <class T>
struct RenderRegistry {
    static std::vector<T*>& List() {
        static std::vector<T*> list;
        return list;
    }
    static void Add(T* t) {
        auto& l = List();
        if (t->registryIndex < l.size() && l[t->registryIndex] == t) return;
        t->registryIndex = l.size();
        l.push_back(t);
    }
    static void Remove(T* t) {
        auto& l = List();
        size_t i = t->registryIndex;
        if (i >= l.size() || l[i] != t) return;
        l[i] = l.back();
        l[i]->registryIndex = i;
        l.pop_back();
        t->registryIndex = ~size_t(0);
    }
};

}  // namespace engine::detail
