// The scene's screen registry: every screen registers under its own type when it is created,
// and gameplay code fetches screens by type instead of holding references to them.
#pragma once
#include <typeindex>
#include <unordered_map>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"

namespace game {

class UIScreen;

class UIManager : public engine::Component {
    ENGINE_COMPONENT(UIManager)
public:
    // The live manager; set when a manager is created. Reads empty once that manager is destroyed.
    static engine::Ref<UIManager> Instance;

    std::unordered_map<std::type_index, engine::Ref<UIScreen>> _screens;

    // Must exist before any screen asks for it; screens also look it up if it has not woken yet.
    int ExecutionOrder() const override { return -1000; }
    void Awake() override;

    // The screen registered under T; null (logged once per type) when none was registered,
    // which is a content error: every screen a scene's code asks for must be in that scene.
    template <class T>
    T* GetScreen() {
        auto it = _screens.find(std::type_index(typeid(T)));
        if (it == _screens.end()) {
            ReportMissing(T::TypeName);
            return nullptr;
        }
        return dynamic_cast<T*>(it->second.Get());
    }

    // Stores `screen` under T. A second screen of the same type is a content error: it is logged
    // and the first registration is kept.
    template <class T>
    bool RegisterScreen(UIScreen* screen) {
        auto [it, inserted] = _screens.try_emplace(std::type_index(typeid(T)), screen);
        if (!inserted)
            engine::Log::Error("UIManager: a second screen of type {} was registered; keeping the first", T::TypeName);
        return inserted;
    }

    template <class T>
    bool IsVisible();

    // The live manager, finding one that has not woken yet (creation order within a scene).
    static UIManager* Get();

private:
    void ReportMissing(const char* type);
    std::unordered_map<std::string, bool> reported_;
};

}  // namespace game

#include "game/ui/UIScreen.h"

namespace game {
template <class T>
bool UIManager::IsVisible() {
    T* s = GetScreen<T>();
    return s && s->mustBeVisible;
}
}  // namespace game
