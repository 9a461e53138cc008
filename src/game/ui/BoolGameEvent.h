// An event with one bool argument that other code subscribes to (a reward's outcome).
#pragma once
#include <functional>
#include <vector>

namespace game {

class BoolGameEvent {
public:
    void AddListener(std::function<void(bool)> listener) { listeners_.push_back(std::move(listener)); }
    void RemoveAllListeners() { listeners_.clear(); }
    size_t listenerCount() const { return listeners_.size(); }
    void Invoke(bool value) {
        // Copy: a listener may subscribe or unsubscribe while being called.
        auto listeners = listeners_;
        for (auto& l : listeners) l(value);
    }

private:
    std::vector<std::function<void(bool)>> listeners_;
};

}  // namespace game
