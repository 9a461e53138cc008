// Internal: the builder that turns template and scene JSON into object trees, shared by the
// content store's validation, instantiation and scene building.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/content/SettingsBinder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace engine {

// Reads a JSON file (comments allowed); a missing or malformed file adds one error naming it.
bool ReadJsonFile(const std::string& path, Json& out, std::vector<std::string>& errors);

// Builds object trees from JSON with every lifecycle call held back until the tree and its
// references are complete, so Awake always sees resolved references.
class ContentLoader {
public:
    struct PendingRef {
        std::string path;
        std::function<void(GameObject*)> assign;
        std::string jsonPath;
        GameObject* root;  // relative paths start here
    };

    ContentLoader(std::string file, Scene& scene, std::vector<std::string>& errors) : scene_(scene), errors_(errors) {
        ctx_.file = std::move(file);
        ctx_.errors = &errors_;
        ctx_.deferRef = [this](std::string p, std::function<void(GameObject*)> assign, std::string jp) {
            refs_.push_back({std::move(p), std::move(assign), std::move(jp), rootStack_.back()});
        };
    }

    std::vector<GameObject*> created;
    std::vector<GameObject*> surviving;  // objects marked to live in the persistent scene
    bool allowSceneRefs = true;

    GameObject* Build(const Json& j, Transform* parent, const std::string& jsonPath, int depth = 0);
    void PopRoot();
    void ResolveRefs();
    // Asks every component built so far for its ContentProblem (after ResolveRefs).
    void CheckBuilt();
    void Error(const std::string& jsonPath, const std::string& msg);

private:
    void ApplyHeader(const Json& j, GameObject* go, const std::string& jsonPath);
    void BuildComponent(const Json& j, GameObject* go, const std::string& jsonPath);
    void BindSettings(const Json& j, Component* c, const std::string& jsonPath, bool reservedKeys);
    GameObject* BuildInstance(const Json& j, Transform* parent, const std::string& jsonPath, int depth);
    // Builds a template's root as a reference root of its own, then hangs it under parent.
    GameObject* BuildRootAt(const Json& j, Transform* parent, int depth);
    void ApplyOverrides(const Json& set, GameObject* root, const std::string& jsonPath);

    Scene& scene_;
    std::vector<std::string>& errors_;
    BindContext ctx_;
    std::vector<PendingRef> refs_;
    // Every component built, with where it comes from: its file and JSON path, and for one built
    // inside a template instance, the instance's place in the outermost file first.
    std::vector<std::pair<Component*, std::string>> built_;
    std::vector<std::pair<std::string, std::string>> instanceStack_;  // file, JSON path of each open instance
    std::vector<GameObject*> rootStack_;
    std::vector<std::string> templateStack_;
};

}  // namespace engine
