#include "game/ui/UIManager.h"

#include "engine/core/Engine.h"

namespace game {

engine::Ref<UIManager> UIManager::Instance;

void UIManager::Awake() {
    _screens.reserve(5);
    Instance = this;
}

UIManager* UIManager::Get() {
    if (UIManager* m = Instance.Get()) return m;
    // A screen created ahead of the manager in the same scene still finds it.
    if (auto* m = engine::FindObjectOfType<UIManager>(true)) {
        Instance = m;
        return m;
    }
    return nullptr;
}

void UIManager::ReportMissing(const char* type) {
    if (reported_.emplace(type, true).second) engine::Log::Error("UIManager: no screen of type {} in this scene", type);
}

}  // namespace game
