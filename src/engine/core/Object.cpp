/*
 * Hands out slots to live objects and recycles them, so that a weak handle can tell its object
 * from a later one in the same slot. Object's constructor registers and its destructor
 * unregisters.
 */
#include "engine/core/Object.h"

namespace engine {

std::vector<ObjectRegistry::Slot>& ObjectRegistry::Slots() {
    // Slot 0 is filled from the start, so no object ever gets the index that means empty.
    static std::vector<Slot> slots(1);
    return slots;
}

std::vector<uint32_t>& ObjectRegistry::FreeList() {
    static std::vector<uint32_t> free;
    return free;
}

ObjectId ObjectRegistry::Register(Object* object) {
    auto& slots = Slots();
    auto& free = FreeList();
    uint32_t index;
    if (!free.empty()) {
        index = free.back();
        free.pop_back();
    } else {
        index = static_cast<uint32_t>(slots.size());
        slots.emplace_back();
    }
    slots[index].object = object;
    return {index, slots[index].generation};
}

void ObjectRegistry::Unregister(ObjectId id) {
    auto& slots = Slots();
    if (id.index == 0 || id.index >= slots.size() || slots[id.index].generation != id.generation) return;
    slots[id.index].object = nullptr;
    // If {5,1} is freed, the next owner of slot 5 gets {5,2} and old handles stop matching. A
    // repeated Unregister fails the check above and cannot queue the slot twice.
    slots[id.index].generation++;
    FreeList().push_back(id.index);
}

size_t ObjectRegistry::LiveCount() {
    size_t n = 0;
    for (auto& s : Slots())
        if (s.object) ++n;
    return n;
}

}  // namespace engine
