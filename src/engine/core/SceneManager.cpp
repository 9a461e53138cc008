/*
 * Swaps the active scene for a freshly built one and keeps a second, persistent scene beside it.
 * Requests made during a frame wait in pending_ until ProcessLoads picks the due ones; outside a
 * frame LoadScene goes straight to DoLoad. Objects survive a load by having their ownership moved
 * to the persistent scene.
 */
#include "engine/core/SceneManager.h"

#include "engine/core/Engine.h"

namespace engine {

SceneManager::SceneManager()
    : active_(std::make_unique<Scene>("Untitled", -1)), persistent_(std::make_unique<Scene>("DontDestroyOnLoad", -1)) {}

SceneManager::~SceneManager() = default;

void SceneManager::SetSceneBuilder(SceneBuilder builder, int sceneCount, std::vector<std::string> names) {
    builder_ = std::move(builder);
    sceneCount_ = sceneCount;
    names_ = std::move(names);
}

// A bad index or absent builder returns before the old scene is touched. After that the old scene
// is gone even if the builder fails, and sceneLoaded listeners still run.
bool SceneManager::DoLoad(int buildIndex) {
    auto& eng = Engine::Current();
    if (buildIndex < 0 || buildIndex >= sceneCount_ || !builder_) {
        Log::Error("scene {} is not in the build (there are {})", buildIndex, sceneCount_);
        return false;
    }
    for (auto& s : sceneUnloading) s(*active_);
    active_->Clear();
    std::string name =
        buildIndex < static_cast<int>(names_.size()) ? names_[buildIndex] : "Scene" + std::to_string(buildIndex);
    // The new scene is already active while the builder runs. References to the previous scene end
    // here.
    active_ = std::make_unique<Scene>(name, buildIndex);
    bool ok = builder_(buildIndex, *active_);
    eng.time().levelLoadTime = eng.time().time;
    for (auto& cb : sceneLoaded) cb(*active_);
    return ok;
}

// Inside a frame, true means only that the request was queued.
bool SceneManager::LoadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= sceneCount_) {
        Log::Error("scene {} is not in the build (there are {})", buildIndex, sceneCount_);
        return false;
    }
    if (!Engine::Current().inFrame()) return DoLoad(buildIndex);
    auto op = std::make_shared<AsyncOperation>();
    pending_.push_back({buildIndex, op, 0});  // frame 0: due at this frame's end
    return true;
}

AsyncOperationPtr SceneManager::LoadSceneAsync(int buildIndex) {
    auto op = std::make_shared<AsyncOperation>();
    if (buildIndex < 0 || buildIndex >= sceneCount_) {
        Log::Error("scene {} is not in the build (there are {})", buildIndex, sceneCount_);
        op->failed = true;
        op->isDone = true;
        return op;
    }
    // Storing the current frame delays the load: a request from frame 10 fails the "less than"
    // test at the end of 10 and is due at the end of 11.
    pending_.push_back({buildIndex, op, Engine::Current().time().frameCount});
    return op;
}

void SceneManager::ProcessLoads() {
    if (pending_.empty()) return;
    uint64_t frame = Engine::Current().time().frameCount;
    // Only the newest due request matters: loading replaces the scene anyway.
    std::vector<Pending> due, later;
    for (auto& p : pending_) (p.requestFrame < frame ? due : later).push_back(p);
    if (due.empty()) return;
    // The queue is updated before loading, so requests made by the builder or a callback land in
    // it and wait for a later call.
    pending_ = std::move(later);
    Pending last = due.back();
    bool ok = DoLoad(last.buildIndex);
    // Superseded requests complete too, with the result of the one load: if 2 and then 5 are due,
    // only 5 is built and both operations report its outcome.
    for (auto& p : due) {
        p.op->progress = 1.f;
        p.op->isDone = true;
        p.op->failed = !ok;
        // Moved out so a callback may append to completed without disturbing this loop; such
        // additions are not called here.
        auto callbacks = std::move(p.op->completed);
        for (auto& cb : callbacks) cb(*p.op);
    }
}

void SceneManager::MoveToPersistent(GameObject* root) {
    // Whole hierarchies move together, so a child passed in takes its root and siblings along.
    if (root->transform().parent()) root = root->transform().root()->gameObject();
    Scene* from = root->scene();
    if (from == persistent_.get()) return;
    // The tree is listed in full before ownership changes. Only owners change; parent links stay
    // as they are.
    std::vector<GameObject*> tree;
    std::vector<Transform*> stack{&root->transform()};
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        tree.push_back(t->gameObject());
        for (Transform* c : t->children()) stack.push_back(c);
    }
    for (GameObject* go : tree) persistent_->Adopt(from->Release(go));
}

void SceneManager::UnloadAll() {
    active_->Clear();
    persistent_->Clear();
}

void DontDestroyOnLoad(GameObject* go) {
    if (go) Engine::Current().scenes().MoveToPersistent(go);
}

}  // namespace engine
