// The content store: templates and scenes loaded from the content folder and validated on load,
// template instances and scene building for the scene manager.
#include "engine/content/Content.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <unordered_set>
#include <vector>

#include "engine/content/ContentLoader.h"
#include "engine/content/LayerSetupReader.h"
#include "engine/core/Engine.h"

namespace engine {

namespace fs = std::filesystem;

namespace {
// The path text alone does not tell: a link inside the folder may point anywhere.
bool InsideFolder(const fs::path& file, const fs::path& folder) {
    // weakly_canonical follows links in the part of the path that exists and accepts a missing
    // tail, so a file that is not there still gets an answer. A path that cannot be resolved
    // counts as outside.
    std::error_code ec;
    fs::path f = fs::weakly_canonical(file, ec);
    if (ec) return false;
    fs::path d = fs::weakly_canonical(folder, ec);
    if (ec) return false;
    // Compares whole path parts: /a/b contains /a/b/c but not /a/bc, which a text prefix test
    // would accept. The file is inside when every part of the folder was matched.
    auto [dEnd, fIt] = std::mismatch(d.begin(), d.end(), f.begin(), f.end());
    return dEnd == d.end();
}
}  // namespace

std::string ContentErrors::Joined() const {
    std::string out;
    for (auto& m : messages) {
        out += m;
        out += '\n';
    }
    return out;
}

Content& Content::Get() {
    static Content c;
    return c;
}

// Pointers returned earlier by FindTemplate or SceneJson must not be used after this. Load begins
// with it.
void Content::Clear() {
    templates_.clear();
    scenes_.clear();
    dir_.clear();
}

const Template* Content::FindTemplate(const std::string& name) const {
    auto it = templates_.find(name);
    return it == templates_.end() ? nullptr : it->second.get();
}

// Checks a template by really building it in a throwaway scene and collecting what the loader
// reports. Nothing is activated, so the components are not started.
ContentErrors Content::Validate(const Json& json, const std::string& file) {
    ContentErrors result;
    Scene scratch("validation", -1);
    {
        ContentLoader loader(file, scratch, result.messages);
        loader.allowSceneRefs = false;
        loader.Build(json, nullptr, "");
        loader.ResolveRefs();
        loader.CheckBuilt();
    }
    // Cleared only after the inner block has ended, so the loader that refers to this scene is
    // gone first.
    scratch.Clear();
    return result;
}

// Checks a template among the objects of a scene instead of alone. The scene objects are built
// into the scratch scene first, so that they exist when the template's references are resolved.
ContentErrors Content::ValidateInScene(const std::string& templateName, int buildIndex) {
    ContentErrors result;
    const Template* t = FindTemplate(templateName);
    if (!t) {
        result.messages.push_back("no template named '" + templateName + "'");
        return result;
    }
    if (!SceneJson(buildIndex)) {
        result.messages.push_back(t->file + ": /: placed into scene " + std::to_string(buildIndex) +
                                  ", which the content does not have");
        return result;
    }
    Scene scratch("validation", -1);
    {
        // The scenes' own errors were reported when they were added; only the template's count.
        std::vector<std::string> sceneErrors;
        // For buildIndex 2 this builds scene 0 and then scene 2 into the same scratch scene.
        for (int index : {0, buildIndex}) {
            const Json* sj = SceneJson(index);
            if (!sj || (index == 0 && buildIndex == 0)) continue;
            ContentLoader sceneLoader(scenes_[index].first, scratch, sceneErrors);
            sceneLoader.allowSceneRefs = false;
            for (size_t i = 0; i < (*sj)["objects"].size(); ++i) {
                sceneLoader.Build((*sj)["objects"][i], nullptr, "/objects/" + std::to_string(i));
                sceneLoader.PopRoot();
            }
            sceneLoader.ResolveRefs();
        }
        ContentLoader loader(t->file, scratch, result.messages);
        // The wrapper that names the template is the form InstantiateTemplate uses too, so the
        // check takes the same route as a real spawn.
        loader.Build({{"template", t->name}}, nullptr, "");
        loader.ResolveRefs();
        loader.CheckBuilt();
    }
    scratch.Clear();
    return result;
}

const Json* Content::SceneJson(int buildIndex) const {
    // An index within the list can still be a gap left by AddScene, marked by an empty file name.
    if (buildIndex < 0 || buildIndex >= static_cast<int>(scenes_.size()) || scenes_[buildIndex].first.empty())
        return nullptr;
    // Points into scenes_, so it holds only until AddScene or Clear changes that list.
    return &scenes_[buildIndex].second;
}

// Stored before it is validated, so that its name can already be found while it is being built. A
// failure erases the entry again, and the name is then unknown.
ContentErrors Content::AddTemplate(const std::string& name, const Json& json, const std::string& file) {
    auto t = std::make_unique<Template>();
    t->name = name;
    t->file = file;
    t->root = json;
    templates_[name] = std::move(t);
    ContentErrors e = Validate(json, file);
    if (!e.ok()) templates_.erase(name);
    return e;
}

// buildIndex must be 0 or more, since it indexes scenes_ directly. The scene is built once in a
// scratch scene and stored only if that gave no errors.
ContentErrors Content::AddScene(int buildIndex, const Json& json, const std::string& file) {
    ContentErrors e;
    // The shape is settled first because the code below indexes the array without further checks.
    if (!json.is_object() || !json.contains("objects") || !json["objects"].is_array()) {
        e.messages.push_back(file + ": /: a scene is an object with an \"objects\" array");
        return e;
    }
    // Unknown members do not stop the check, so one call reports them together with the errors in
    // the objects.
    for (auto it = json.begin(); it != json.end(); ++it)
        if (it.key() != "objects" && it.key() != "name")
            e.messages.push_back(file + ": /" + it.key() + ": unknown member '" + it.key() + "'");
    {
        Scene scratch("validation", -1);
        {
            ContentLoader loader(file, scratch, e.messages);
            for (size_t i = 0; i < json["objects"].size(); ++i) {
                loader.Build(json["objects"][i], nullptr, "/objects/" + std::to_string(i));
                loader.PopRoot();
            }
            // Resolved after the loop, when all objects exist, so an object may refer to one
            // listed after it.
            loader.ResolveRefs();
        }
        scratch.Clear();
    }
    if (!e.ok()) return e;
    // Adding index 3 to a list of one grows it to four and leaves 1 and 2 with empty file names,
    // which SceneJson and BuildScene treat as absent.
    if (buildIndex >= static_cast<int>(scenes_.size())) scenes_.resize(buildIndex + 1);
    scenes_[buildIndex] = {file, json};
    return e;
}

// Replaces everything held with the content of `dir`. Apart from a missing folder, errors are
// gathered and the work goes on, so one run shows as many as possible. The order matters:
// templates must be in the store before scenes are checked, because scene objects may be built
// from them.
ContentErrors Content::Load(const std::string& dir) {
    ContentErrors result;
    Clear();
    dir_ = dir;
    auto& errors = result.messages;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        errors.push_back(dir + ": the content folder does not exist");
        return result;
    }
    if (fs::exists(dir + "/layers.json")) ReadLayerSetup(dir + "/layers.json", errors);

    // Templates: every .json under templates/ and levels/, named by file stem.
    std::vector<std::pair<std::string, std::string>> files;  // name, path
    for (const char* sub : {"templates", "levels"}) {
        fs::path root = fs::path(dir) / sub;
        // Either subfolder may be missing without an error.
        if (!fs::is_directory(root, ec)) continue;
        for (auto& entry : fs::recursive_directory_iterator(root, ec)) {
            if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
            if (!InsideFolder(entry.path(), dir)) {
                errors.push_back(entry.path().string() + ": /: links to a file outside the content folder");
                continue;
            }
            files.emplace_back(entry.path().stem().string(), entry.path().string());
        }
    }
    // Sorting puts equal names side by side, so comparing neighbours finds each clash. It also
    // fixes the order of the messages, since directory iteration has no set order.
    std::sort(files.begin(), files.end());
    for (size_t i = 1; i < files.size(); ++i)
        if (files[i].first == files[i - 1].first)
            errors.push_back(files[i].second + ": a template named '" + files[i].first + "' already exists in " +
                             files[i - 1].second);
    // Load all first so templates can refer to each other, then validate each.
    for (auto& [name, path] : files) {
        Json j;
        if (!ReadJsonFile(path, j, errors)) continue;
        auto t = std::make_unique<Template>();
        t->name = name;
        t->file = path;
        t->root = std::move(j);
        // When two files share a name, the later path in sort order takes the entry; the clash has
        // been reported above.
        templates_[name] = std::move(t);
    }
    // Unlike in AddTemplate, a template that fails here stays in the store, and the caller learns
    // of it from the returned errors.
    for (auto& [name, t] : templates_) {
        ContentErrors e = Validate(t->root, t->file);
        errors.insert(errors.end(), e.messages.begin(), e.messages.end());
    }

    std::string scenesPath = dir + "/scenes.json";
    if (fs::exists(scenesPath)) {
        Json list;
        if (ReadJsonFile(scenesPath, list, errors)) {
            if (!list.is_object() || !list.contains("scenes") || !list["scenes"].is_array()) {
                errors.push_back(scenesPath + ": /: expected { \"scenes\": [ file, ... ] }");
            } else {
                for (size_t i = 0; i < list["scenes"].size(); ++i) {
                    auto& f = list["scenes"][i];
                    if (!f.is_string()) {
                        errors.push_back(scenesPath + ": /scenes/" + std::to_string(i) + ": expected a file name");
                        continue;
                    }
                    std::string rel = f.get<std::string>();
                    // A plain text test: two dots in a row are refused anywhere, so a..b.json
                    // fails as well as ../a.json. Links are left to InsideFolder below.
                    if (rel.find("..") != std::string::npos || (!rel.empty() && rel[0] == '/')) {
                        errors.push_back(scenesPath + ": /scenes/" + std::to_string(i) +
                                         ": scene files must be inside the content folder");
                        continue;
                    }
                    Json sj;
                    std::string sp = dir + "/" + rel;
                    if (!InsideFolder(sp, dir)) {
                        errors.push_back(scenesPath + ": /scenes/" + std::to_string(i) +
                                         ": scene files must be inside the content folder (links are followed)");
                        continue;
                    }
                    if (!ReadJsonFile(sp, sj, errors)) continue;
                    // The position in the list is the build index, so a skipped entry leaves a gap
                    // and later scenes keep their numbers.
                    ContentErrors e = AddScene(static_cast<int>(i), sj, sp);
                    errors.insert(errors.end(), e.messages.begin(), e.messages.end());
                }
            }
        }
    }
    // A broken template is reported by every template and scene that uses it; one line per cause.
    std::set<std::string> seen;
    // insert reports false for a message met before, so the first of each stays, in its original
    // order. The set is captured by reference because the algorithm may copy the predicate.
    errors.erase(
        std::remove_if(errors.begin(), errors.end(), [&](const std::string& m) { return !seen.insert(m).second; }),
        errors.end());
    if (!result.ok()) {
        for (auto& m : errors) Log::Error("content: {}", m);
    }
    return result;
}

namespace {
// Builds an instance with its lifecycle held back, places it, resolves its references and
// only then wakes it; on any error nothing of it is left behind.
GameObject* InstantiateTemplate(const Template& t, const Vec3* position, const Quat* rotation, Transform* parent) {
    std::vector<std::string> errors;
    // A given parent must belong to a scene, because its scene pointer is dereferenced.
    Scene& scene = parent ? *parent->gameObject()->scene() : Engine::Current().scenes().activeScene();
    ContentLoader loader(t.file, scene, errors);
    Json wrapper = {{"template", t.name}};
    GameObject* root = loader.Build(wrapper, nullptr, "");
    if (root) {
        // Attached before the position and rotation are set, so that parenting cannot change a
        // pose the caller asked for.
        if (parent) root->transform().SetParent(parent, false);
        if (position) root->transform().SetPosition(*position);
        if (rotation) root->transform().SetRotation(*rotation);
    }
    loader.ResolveRefs();
    // A null root counts as a failure even when the loader left no message.
    if (!errors.empty() || !root) {
        for (auto& e : errors) Log::Error("instantiate '{}': {}", t.name, e);
        // Destroying a top object frees the objects under it, so the tops are all found before
        // the first is destroyed. A top is a created object whose parent was not created here:
        // none, or the caller's parent (which the half-built instance must not be left under).
        std::unordered_set<GameObject*> made(loader.created.begin(), loader.created.end());
        std::vector<GameObject*> tops;
        for (GameObject* go : loader.created) {
            Transform* p = go->transform().parent();
            // Say A, with child B, was built under the caller's P. P is not in the set, so A is a
            // top; B's parent A is, so B is left to go with A.
            if (!p || !made.count(p->gameObject())) tops.push_back(go);
        }
        for (GameObject* go : tops) Engine::Current().DestroyImmediate(go);
        return nullptr;
    }
    Engine::Current().ActivateTree(root);
    return root;
}
}  // namespace

// With no position or rotation passed, the root keeps the local pose the template gives it under
// the parent.
GameObject* Content::Instantiate(const Template& t, Transform* parent) {
    return InstantiateTemplate(t, nullptr, nullptr, parent);
}

GameObject* Content::Instantiate(const Template& t, Vec3 position, Quat rotation, Transform* parent) {
    return InstantiateTemplate(t, &position, &rotation, parent);
}

// Builds as much as it can: an object the loader cannot build is left out, the others still wake,
// and false tells the caller that something was reported. InstantiateTemplate, in contrast,
// destroys the whole instance on an error.
bool Content::BuildScene(int buildIndex, Scene& scene) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(scenes_.size()) || scenes_[buildIndex].first.empty()) {
        Log::Error("content has no scene {}", buildIndex);
        return false;
    }
    const auto& [file, json] = scenes_[buildIndex];
    // A scene without a text name keeps the one it came with.
    if (auto it = json.find("name"); it != json.end() && it->is_string()) scene.name = it->get<std::string>();
    std::vector<std::string> errors;
    std::vector<GameObject*> roots;
    std::vector<GameObject*> surviving;
    {
        ContentLoader loader(file, scene, errors);
        for (size_t i = 0; i < json["objects"].size(); ++i) {
            GameObject* go = loader.Build(json["objects"][i], nullptr, "/objects/" + std::to_string(i));
            loader.PopRoot();
            if (go) roots.push_back(go);
        }
        loader.ResolveRefs();
        // Copied out because the loader ends with this block, while the list is needed after
        // activation.
        surviving = loader.surviving;
    }
    for (auto& e : errors) Log::Error("scene {}: {}", buildIndex, e);
    // Waking waits until all roots are built and references resolved, so start-up code can reach
    // objects from later in the file.
    for (GameObject* r : roots) Engine::Current().ActivateTree(r);
    for (GameObject* s : surviving) DontDestroyOnLoad(s);
    return errors.empty();
}

// Hands the scene manager a build callback with the count and names as they are now, so it must
// run after Load, and again if scenes are added. The callback holds `this`, so the store must
// outlive it.
void Content::InstallSceneBuilder() {
    std::vector<std::string> names;
    for (auto& [file, json] : scenes_) {
        // The file stem is the fallback name: scenes/level1.json gives level1. A gap gives an
        // empty name, which keeps the names in step with the build indices.
        std::string n = fs::path(file).stem().string();
        if (auto it = json.find("name"); it != json.end() && it->is_string()) n = it->get<std::string>();
        names.push_back(n);
    }
    Engine::Current().scenes().SetSceneBuilder([this](int i, Scene& s) { return BuildScene(i, s); },
                                               static_cast<int>(scenes_.size()), names);
}

// Null comes back both for an unknown name and for a template that fails to build, so callers must
// check the result.
GameObject* Instantiate(const TemplateRef& t, Vec3 position, Quat rotation, Transform* parent) {
    const Template* tp = t.get();
    if (!tp) {
        Log::Error("instantiate: unknown template '{}'", t.name);
        return nullptr;
    }
    return Content::Get().Instantiate(*tp, position, rotation, parent);
}

GameObject* Instantiate(const TemplateRef& t, Transform* parent) {
    const Template* tp = t.get();
    if (!tp) {
        Log::Error("instantiate: unknown template '{}'", t.name);
        return nullptr;
    }
    return Content::Get().Instantiate(*tp, parent);
}

}  // namespace engine
