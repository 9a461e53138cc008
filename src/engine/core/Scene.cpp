/*
 * Keeps ownership of a scene's objects in a flat vector, children included, with each object
 * remembering its own index. Adopt and Release maintain that index, which lets an object leave or
 * change scene without a search.
 */
#include "engine/core/Scene.h"

#include "engine/core/Engine.h"

namespace engine {

Scene::~Scene() {
    // Objects go first: their components may still talk to a service (colliders to the world).
    objects_.clear();
    services_.clear();
}

GameObject* Scene::NewObject(std::string name) {
    auto go = std::unique_ptr<GameObject>(new GameObject(std::move(name), this));
    GameObject* raw = go.get();
    Adopt(std::move(go));
    return raw;
}

void Scene::Adopt(std::unique_ptr<GameObject> go) {
    go->scene_ = this;
    go->sceneIndex_ = objects_.size();
    objects_.push_back(std::move(go));
}

std::unique_ptr<GameObject> Scene::Release(GameObject* go) {
    size_t i = go->sceneIndex_;
    ENGINE_ASSERT(i < objects_.size() && objects_[i].get() == go, "object is not in this scene");
    std::unique_ptr<GameObject> out = std::move(objects_[i]);
    // The last object fills the gap: releasing index 1 of 4 moves index 3 to 1. Order in objects_
    // is therefore not stable.
    if (i + 1 != objects_.size()) {
        objects_[i] = std::move(objects_.back());
        objects_[i]->sceneIndex_ = i;
    }
    objects_.pop_back();
    return out;
}

void Scene::GetRootObjects(std::vector<GameObject*>& out) const {
    for (auto& o : objects_)
        if (!o->transform().parent()) out.push_back(o.get());
}

void Scene::Clear() {
    // Roots are copied out first, so the loop does not walk objects_ while destruction may be
    // changing it.
    std::vector<GameObject*> roots;
    GetRootObjects(roots);
    auto& eng = Engine::Current();
    unloading_ = true;
    for (GameObject* r : roots) eng.DestroyImmediate(r);
    // Drops whatever is left before the services go, the same order as in the destructor.
    objects_.clear();
    services_.clear();
    unloading_ = false;
}

}  // namespace engine
