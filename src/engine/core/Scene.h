// A loaded scene: owns its objects and the per-scene services (the physics world).
#pragma once
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/GameObject.h"

namespace engine {

// Something a module keeps per scene and drops with it (e.g. the physics world).
class SceneService {
public:
    virtual ~SceneService() = default;
};

class Scene {
public:
    Scene(std::string name, int buildIndex) : name(std::move(name)), buildIndex(buildIndex) {}
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    std::string name;
    int buildIndex;

    // Creates an object in this scene; the caller runs activation (GameObject::Create does).
    GameObject* NewObject(std::string name);
    void GetRootObjects(std::vector<GameObject*>& out) const;
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
    size_t objectCount() const { return objects_.size(); }

    template <class T>
    T* GetService() const {
        auto it = services_.find(std::type_index(typeid(T)));
        return it == services_.end() ? nullptr : static_cast<T*>(it->second.get());
    }
    template <class T, class... A>
    T& AddService(A&&... a) {
        auto p = std::make_unique<T>(std::forward<A>(a)...);
        T& ref = *p;
        services_[std::type_index(typeid(T))] = std::move(p);
        return ref;
    }

    // Destroys every object now (OnDisable/OnDestroy run), then the services.
    void Clear();
    // True while Clear runs: modules skip callbacks into objects that are being torn down.
    bool unloading() const { return unloading_; }

private:
    friend class Engine;
    friend class SceneManager;
    void Adopt(std::unique_ptr<GameObject> go);
    std::unique_ptr<GameObject> Release(GameObject* go);

    std::vector<std::unique_ptr<GameObject>> objects_;
    std::unordered_map<std::type_index, std::unique_ptr<SceneService>> services_;
    bool unloading_ = false;
};

}  // namespace engine
