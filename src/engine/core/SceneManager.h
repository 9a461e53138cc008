// Scenes by build index. Loading replaces the active scene; objects marked with
// DontDestroyOnLoad live in the persistent scene and survive. An asynchronous load
// completes on a later frame, on the main thread, at the end of the frame.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Scene.h"

namespace engine {

struct AsyncOperation {
    bool isDone = false;
    float progress = 0.f;
    bool failed = false;
    std::vector<std::function<void(AsyncOperation&)>> completed;
};
using AsyncOperationPtr = std::shared_ptr<AsyncOperation>;

class SceneManager {
public:
    // Fills a fresh scene for a build index; returns false (after logging) on a content error.
    using SceneBuilder = std::function<bool(int buildIndex, Scene& scene)>;

    SceneManager();
    ~SceneManager();

    void SetSceneBuilder(SceneBuilder builder, int sceneCount, std::vector<std::string> names = {});
    int sceneCountInBuildSettings() const { return sceneCount_; }

    Scene& activeScene() { return *active_; }
    Scene& persistentScene() { return *persistent_; }

    // Replaces the active scene at the end of the current frame (at once outside a frame).
    bool LoadScene(int buildIndex);
    // Completes at the end of a later frame; `completed` callbacks run then.
    AsyncOperationPtr LoadSceneAsync(int buildIndex);

    // Called once per frame by the engine, after deferred destroys.
    void ProcessLoads();

    // Listeners called after every completed load with the new scene.
    std::vector<std::function<void(Scene&)>> sceneLoaded;

    void MoveToPersistent(GameObject* root);
    void UnloadAll();

private:
    bool DoLoad(int buildIndex);
    struct Pending {
        int buildIndex;
        AsyncOperationPtr op;
        uint64_t requestFrame;
    };
    std::unique_ptr<Scene> active_;
    std::unique_ptr<Scene> persistent_;
    SceneBuilder builder_;
    int sceneCount_ = 0;
    std::vector<std::string> names_;
    std::vector<Pending> pending_;

public:
    // Called with the outgoing scene just before it is cleared.
    std::vector<std::function<void(Scene&)>> sceneUnloading;
};

}  // namespace engine
