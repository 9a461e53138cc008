// JSON content under content/: the layer set-up, templates (object trees) and scenes by
// build index. Everything is validated on load; an error names the file and the JSON path
// and nothing is half-loaded silently.
//
// Template / object JSON:
//   { "name": "Player", "tag": "MainPlayer", "layer": "Player", "active": true,
//     "position": [0,0,0], "rotation": [0,0,0], "scale": [1,1,1],
//     "components": [ { "type": "Rigidbody", "mass": 1 }, ... ],
//     "children": [ { ...object... }, { "template": "Bot", "name": "Bot 1", "position": [2,0,0],
//                   "set": { "BotRunner": { "speed": 3 }, "Model/Body:MeshRenderer": { ... } } } ] }
// Scene JSON: { "name": "Gameplay", "objects": [ ...objects or template instances... ] }
// content/scenes.json: { "scenes": ["scenes/boot.json", "scenes/gameplay.json"] }
// content/layers.json: { "layers": {"3": "Ground", ...}, "tags": [...], "ignoreCollisions": [["Ghost","Player"], ...] }
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/SettingsBinder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace engine {

struct ContentErrors {
    std::vector<std::string> messages;  // "file: /json/path: message"
    bool ok() const { return messages.empty(); }
    std::string Joined() const;
};

class Template {
public:
    std::string name;
    std::string file;
    Json root;
};

class Content {
public:
    static Content& Get();

    // Loads (and validates) everything under `dir`. Needs a current Engine for validation.
    [[nodiscard]] ContentErrors Load(const std::string& dir);
    // Adds one template from JSON text (tests, tools); validated like a file.
    [[nodiscard]] ContentErrors AddTemplate(const std::string& name, const Json& json,
                                            const std::string& file = "<memory>");
    // Adds a scene description for a build index.
    [[nodiscard]] ContentErrors AddScene(int buildIndex, const Json& json, const std::string& file = "<memory>");
    void Clear();

    const std::string& directory() const { return dir_; }
    std::string Path(const std::string& relative) const { return dir_ + "/" + relative; }
    const Template* FindTemplate(const std::string& name) const;
    const std::map<std::string, std::unique_ptr<Template>>& templates() const { return templates_; }
    int sceneCount() const { return static_cast<int>(scenes_.size()); }

    // Builds a template instance; Awake/OnEnable run once the whole tree exists.
    GameObject* Instantiate(const Template& t, Vec3 position, Quat rotation, Transform* parent = nullptr);
    GameObject* Instantiate(const Template& t, Transform* parent = nullptr);
    // Fills a scene for SceneManager (installed by InstallSceneBuilder()).
    bool BuildScene(int buildIndex, Scene& scene);
    void InstallSceneBuilder();

    // Validates one object/template JSON by building it with lifecycle suspended.
    [[nodiscard]] ContentErrors Validate(const Json& json, const std::string& file);
    // Validates a template as it will be placed at run time into the scene of `buildIndex`:
    // its scene-absolute references ("/HUD/SpeedBar") must resolve against that scene's objects
    // or the boot scene's (whose survivors are in the persistent scene then).
    [[nodiscard]] ContentErrors ValidateInScene(const std::string& templateName, int buildIndex);
    // The JSON of a scene (nullptr when the index has none), for tools that read its settings.
    const Json* SceneJson(int buildIndex) const;

private:
    std::string dir_;
    std::map<std::string, std::unique_ptr<Template>> templates_;
    std::vector<std::pair<std::string, Json>> scenes_;  // file, json
};

// Unity-style helpers.
GameObject* Instantiate(const TemplateRef& t, Vec3 position, Quat rotation, Transform* parent = nullptr);
GameObject* Instantiate(const TemplateRef& t, Transform* parent = nullptr);

}  // namespace engine
