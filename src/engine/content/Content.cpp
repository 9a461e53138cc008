#include "engine/content/Content.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/Layers.h"

namespace engine {

namespace fs = std::filesystem;

std::string ContentErrors::Joined() const {
    std::string out;
    for (auto& m : messages) {
        out += m;
        out += '\n';
    }
    return out;
}

ComponentRegistry& ComponentRegistry::Get() {
    static ComponentRegistry r;
    return r;
}

Content& Content::Get() {
    static Content c;
    return c;
}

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

    ContentLoader(std::string file, Scene& scene, std::vector<std::string>& errors)
        : scene_(scene), errors_(errors) {
        ctx_.file = std::move(file);
        ctx_.errors = &errors_;
        ctx_.deferRef = [this](std::string p, std::function<void(GameObject*)> assign, std::string jp) {
            refs_.push_back({std::move(p), std::move(assign), std::move(jp), rootStack_.back()});
        };
    }

    std::vector<GameObject*> created;
    bool allowSceneRefs = true;

    GameObject* Build(const Json& j, Transform* parent, const std::string& jsonPath, int depth = 0) {
        if (depth > 32) {
            Error(jsonPath, "objects nest too deep (a template that contains itself?)");
            return nullptr;
        }
        if (!j.is_object()) {
            Error(jsonPath, "expected an object");
            return nullptr;
        }
        if (j.contains("template")) return BuildInstance(j, parent, jsonPath, depth);

        static const std::set<std::string> known = {"name", "tag", "layer", "active", "position", "rotation",
                                                    "scale", "components", "children", "surviveLoads"};
        for (auto it = j.begin(); it != j.end(); ++it)
            if (!known.count(it.key())) Error(jsonPath + "/" + it.key(), "unknown member '" + it.key() + "'");

        std::string name = "GameObject";
        if (auto it = j.find("name"); it != j.end()) {
            if (it->is_string())
                name = it->get<std::string>();
            else
                Error(jsonPath + "/name", "expected a string");
        }
        GameObject* go = scene_.NewObject(name);
        go->suspended_ = true;
        created.push_back(go);
        if (parent) go->transform().SetParent(parent, false);
        // A parentless build is a reference root; its caller pops it (PopRoot or a resize).
        if (rootStack_.empty() || !parent) rootStack_.push_back(go);

        ApplyHeader(j, go, jsonPath);

        if (auto it = j.find("components"); it != j.end()) {
            if (!it->is_array()) {
                Error(jsonPath + "/components", "expected an array");
            } else {
                for (size_t i = 0; i < it->size(); ++i) BuildComponent((*it)[i], go, jsonPath + "/components/" + std::to_string(i));
            }
        }
        if (auto it = j.find("children"); it != j.end()) {
            if (!it->is_array()) {
                Error(jsonPath + "/children", "expected an array");
            } else {
                for (size_t i = 0; i < it->size(); ++i)
                    Build((*it)[i], &go->transform(), jsonPath + "/children/" + std::to_string(i), depth + 1);
            }
        }
        return go;
    }

    void PopRoot() {
        if (!rootStack_.empty()) rootStack_.pop_back();
    }

    void ResolveRefs() {
        for (auto& r : refs_) {
            GameObject* target = nullptr;
            if (!r.path.empty() && r.path[0] == '/') {
                if (!allowSceneRefs) continue;  // resolved when the template is placed in a scene
                std::string_view p(r.path);
                p.remove_prefix(1);
                size_t slash = p.find('/');
                std::string_view first = p.substr(0, slash);
                std::string_view rest = slash == std::string_view::npos ? std::string_view{} : p.substr(slash + 1);
                for (auto& o : scene_.objects())
                    if (!o->transform().parent() && o->name == first) {
                        Transform* t = o->transform().Find(rest);
                        if (t) target = t->gameObject();
                        break;
                    }
                if (!target) {
                    auto& ps = Engine::Current().scenes().persistentScene();
                    for (auto& o : ps.objects())
                        if (!o->transform().parent() && o->name == first) {
                            Transform* t = o->transform().Find(rest);
                            if (t) target = t->gameObject();
                            break;
                        }
                }
            } else {
                Transform* t = r.root->transform().Find(r.path);
                if (t) target = t->gameObject();
            }
            if (!target) {
                Error(r.jsonPath, "dangling reference '" + r.path + "'");
                continue;
            }
            r.assign(target);
        }
        refs_.clear();
    }

    void Error(const std::string& jsonPath, const std::string& msg) {
        errors_.push_back(ctx_.file + ": " + (jsonPath.empty() ? "/" : jsonPath) + ": " + msg);
    }

private:
    void ApplyHeader(const Json& j, GameObject* go, const std::string& jsonPath) {
        if (auto it = j.find("name"); it != j.end() && it->is_string()) go->name = it->get<std::string>();
        if (auto it = j.find("tag"); it != j.end()) {
            if (!it->is_string())
                Error(jsonPath + "/tag", "expected a string");
            else if (!LayerSetup::Get().HasTag(it->get<std::string>()))
                Error(jsonPath + "/tag", "unknown tag '" + it->get<std::string>() + "'");
            else
                go->SetTag(it->get<std::string>());
        }
        if (auto it = j.find("layer"); it != j.end()) {
            int layer = -1;
            if (it->is_string())
                layer = LayerMask::NameToLayer(it->get<std::string>());
            else if (it->is_number_integer())
                layer = it->get<int>();
            if (layer < 0 || layer >= 32)
                Error(jsonPath + "/layer", "unknown layer " + it->dump());
            else
                go->SetLayer(layer);
        }
        if (auto it = j.find("active"); it != j.end()) {
            if (!it->is_boolean())
                Error(jsonPath + "/active", "expected true or false");
            else
                go->SetActive(it->get<bool>());
        }
        ctx_.path = jsonPath;
        Vec3 v;
        if (auto it = j.find("position"); it != j.end()) {
            ctx_.path = jsonPath + "/position";
            if (ReadFloats(*it, &v.x, 3, ctx_)) go->transform().SetLocalPosition(v);
        }
        if (auto it = j.find("rotation"); it != j.end()) {
            ctx_.path = jsonPath + "/rotation";
            if (ReadFloats(*it, &v.x, 3, ctx_)) go->transform().SetLocalRotation(math::Euler(v));
        }
        if (auto it = j.find("scale"); it != j.end()) {
            ctx_.path = jsonPath + "/scale";
            if (it->is_number())
                go->transform().SetLocalScale(Vec3(it->get<float>()));
            else if (ReadFloats(*it, &v.x, 3, ctx_))
                go->transform().SetLocalScale(v);
        }
        if (auto it = j.find("surviveLoads"); it != j.end()) {
            if (!it->is_boolean()) Error(jsonPath + "/surviveLoads", "expected true or false");
            else if (it->get<bool>()) surviving.push_back(go);
        }
    }

    void BuildComponent(const Json& j, GameObject* go, const std::string& jsonPath) {
        if (!j.is_object() || !j.contains("type") || !j["type"].is_string()) {
            Error(jsonPath, "a component needs a \"type\" string");
            return;
        }
        std::string type = j["type"].get<std::string>();
        auto comp = ComponentRegistry::Get().Create(type);
        if (!comp) {
            Error(jsonPath + "/type", "unknown component type '" + type + "'");
            return;
        }
        Component* c = go->AddComponentInstance(std::move(comp));
        if (auto it = j.find("enabled"); it != j.end()) {
            if (it->is_boolean())
                c->SetEnabled(it->get<bool>());
            else
                Error(jsonPath + "/enabled", "expected true or false");
        }
        BindSettings(j, c, jsonPath, true);
    }

    void BindSettings(const Json& j, Component* c, const std::string& jsonPath, bool reservedKeys) {
        ctx_.path = jsonPath;
        SettingsBinder b(&j, &ctx_);
        c->Bind(b);
        // "type" and "enabled" belong to the component entry itself; a setting of that name
        // would read the wrong value, so it is a fault of the component type.
        for (const auto& used : b.consumed())
            if (reservedKeys && (used == "type" || used == "enabled"))
                Error(jsonPath, std::string(c->typeName()) + " binds the reserved setting name '" + used + "'");
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (reservedKeys && (it.key() == "type" || it.key() == "enabled")) continue;
            const auto& used = b.consumed();
            if (std::find(used.begin(), used.end(), it.key()) == used.end())
                Error(jsonPath + "/" + it.key(), "unknown setting '" + it.key() + "' of " + c->typeName());
        }
    }

    GameObject* BuildInstance(const Json& j, Transform* parent, const std::string& jsonPath, int depth) {
        static const std::set<std::string> known = {"template", "name", "tag", "layer", "active", "position",
                                                    "rotation", "scale", "set", "surviveLoads"};
        for (auto it = j.begin(); it != j.end(); ++it)
            if (!known.count(it.key())) Error(jsonPath + "/" + it.key(), "unknown member '" + it.key() + "'");
        if (!j["template"].is_string()) {
            Error(jsonPath + "/template", "expected a template name");
            return nullptr;
        }
        std::string tname = j["template"].get<std::string>();
        const Template* t = Content::Get().FindTemplate(tname);
        if (!t) {
            Error(jsonPath + "/template", "unknown template '" + tname + "'");
            return nullptr;
        }
        if (std::count(templateStack_.begin(), templateStack_.end(), tname)) {
            Error(jsonPath + "/template", "template '" + tname + "' contains itself");
            return nullptr;
        }
        // The instance is its own reference root: its inner paths are relative to it.
        std::string savedFile = ctx_.file;
        ctx_.file = t->file;
        templateStack_.push_back(tname);
        size_t stackBefore = rootStack_.size();
        GameObject* go = BuildRootAt(t->root, parent, depth);
        templateStack_.pop_back();
        ctx_.file = savedFile;
        if (!go) {
            rootStack_.resize(stackBefore);
            return nullptr;
        }
        go->templateName_ = tname;
        ApplyHeader(j, go, jsonPath);
        if (auto it = j.find("set"); it != j.end()) ApplyOverrides(*it, go, jsonPath + "/set");
        rootStack_.resize(stackBefore);
        return go;
    }

    // Builds a template's root as a reference root of its own, then hangs it under parent.
    GameObject* BuildRootAt(const Json& j, Transform* parent, int depth) {
        if (j.contains("template")) return BuildInstance(j, parent, "", depth + 1);
        GameObject* go = Build(j, nullptr, "", depth + 1);
        if (go && parent) go->transform().SetParent(parent, false);
        return go;
    }

    void ApplyOverrides(const Json& set, GameObject* root, const std::string& jsonPath) {
        if (!set.is_object()) {
            Error(jsonPath, "expected an object of \"[Path:]ComponentType\": { settings }");
            return;
        }
        rootStack_.push_back(root);
        for (auto it = set.begin(); it != set.end(); ++it) {
            std::string key = it.key();
            std::string path, type = key;
            if (auto colon = key.rfind(':'); colon != std::string::npos) {
                path = key.substr(0, colon);
                type = key.substr(colon + 1);
            }
            Transform* t = root->transform().Find(path);
            std::string jp = jsonPath + "/" + key;
            if (!t) {
                Error(jp, "no object '" + path + "' in the instance");
                continue;
            }
            Component* target = nullptr;
            for (auto& c : t->gameObject()->components())
                if (type == c->typeName()) {
                    target = c.get();
                    break;
                }
            if (!target) {
                Error(jp, "object '" + t->gameObject()->name + "' has no " + type + " component");
                continue;
            }
            if (!it->is_object()) {
                Error(jp, "expected an object of settings");
                continue;
            }
            BindSettings(*it, target, jp, false);
        }
        rootStack_.pop_back();
    }

public:
    std::vector<GameObject*> surviving;

private:
    Scene& scene_;
    std::vector<std::string>& errors_;
    BindContext ctx_;
    std::vector<PendingRef> refs_;
    std::vector<GameObject*> rootStack_;
    std::vector<std::string> templateStack_;
};

namespace {

bool ReadJsonFile(const std::string& path, Json& out, std::vector<std::string>& errors) {
    std::ifstream in(path);
    if (!in) {
        errors.push_back(path + ": cannot be read");
        return false;
    }
    try {
        out = Json::parse(in, nullptr, true, true);
    } catch (const Json::parse_error& e) {
        errors.push_back(path + ": not valid JSON: " + e.what());
        return false;
    }
    return true;
}

void LoadLayers(const std::string& path, std::vector<std::string>& errors) {
    Json j;
    if (!ReadJsonFile(path, j, errors)) return;
    auto& ls = LayerSetup::Get();
    ls.ResetToDefaults();
    if (!j.is_object()) {
        errors.push_back(path + ": /: expected an object");
        return;
    }
    if (auto it = j.find("layers"); it != j.end()) {
        if (!it->is_object()) {
            errors.push_back(path + ": /layers: expected an object of index: name");
        } else {
            ls.layerNames = {};
            for (auto l = it->begin(); l != it->end(); ++l) {
                int idx = -1;
                try {
                    idx = std::stoi(l.key());
                } catch (...) {
                }
                if (idx < 0 || idx >= 32 || !l->is_string())
                    errors.push_back(path + ": /layers/" + l.key() + ": expected a layer index 0..31 and a name");
                else
                    ls.layerNames[idx] = l->get<std::string>();
            }
        }
    }
    if (auto it = j.find("tags"); it != j.end()) {
        if (!it->is_array()) {
            errors.push_back(path + ": /tags: expected an array of names");
        } else {
            ls.tags.clear();
            for (auto& t : *it)
                if (t.is_string()) ls.tags.push_back(t.get<std::string>());
            if (!ls.HasTag("Untagged")) ls.tags.insert(ls.tags.begin(), "Untagged");
        }
    }
    if (auto it = j.find("ignoreCollisions"); it != j.end()) {
        if (!it->is_array()) {
            errors.push_back(path + ": /ignoreCollisions: expected an array of [layer, layer] pairs");
        } else {
            for (size_t i = 0; i < it->size(); ++i) {
                auto& p = (*it)[i];
                int a = -1, b = -1;
                if (p.is_array() && p.size() == 2 && p[0].is_string() && p[1].is_string()) {
                    a = LayerMask::NameToLayer(p[0].get<std::string>());
                    b = LayerMask::NameToLayer(p[1].get<std::string>());
                }
                if (a < 0 || b < 0)
                    errors.push_back(path + ": /ignoreCollisions/" + std::to_string(i) + ": expected two known layer names");
                else
                    ls.SetLayersCollide(a, b, false);
            }
        }
    }
}

}  // namespace

void Content::Clear() {
    templates_.clear();
    scenes_.clear();
    dir_.clear();
}

const Template* Content::FindTemplate(const std::string& name) const {
    auto it = templates_.find(name);
    return it == templates_.end() ? nullptr : it->second.get();
}

ContentErrors Content::Validate(const Json& json, const std::string& file) {
    ContentErrors result;
    Scene scratch("validation", -1);
    {
        ContentLoader loader(file, scratch, result.messages);
        loader.allowSceneRefs = false;
        loader.Build(json, nullptr, "");
        loader.ResolveRefs();
    }
    scratch.Clear();
    return result;
}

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

ContentErrors Content::AddScene(int buildIndex, const Json& json, const std::string& file) {
    ContentErrors e;
    if (!json.is_object() || !json.contains("objects") || !json["objects"].is_array()) {
        e.messages.push_back(file + ": /: a scene is an object with an \"objects\" array");
        return e;
    }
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
            loader.ResolveRefs();
        }
        scratch.Clear();
    }
    if (!e.ok()) return e;
    if (buildIndex >= static_cast<int>(scenes_.size())) scenes_.resize(buildIndex + 1);
    scenes_[buildIndex] = {file, json};
    return e;
}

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
    if (fs::exists(dir + "/layers.json")) LoadLayers(dir + "/layers.json", errors);

    // Templates: every .json under templates/ and levels/, named by file stem.
    std::vector<std::pair<std::string, std::string>> files;  // name, path
    for (const char* sub : {"templates", "levels"}) {
        fs::path root = fs::path(dir) / sub;
        if (!fs::is_directory(root, ec)) continue;
        for (auto& entry : fs::recursive_directory_iterator(root, ec))
            if (entry.is_regular_file() && entry.path().extension() == ".json")
                files.emplace_back(entry.path().stem().string(), entry.path().string());
    }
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
        templates_[name] = std::move(t);
    }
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
                    if (rel.find("..") != std::string::npos || (!rel.empty() && rel[0] == '/')) {
                        errors.push_back(scenesPath + ": /scenes/" + std::to_string(i) +
                                         ": scene files must be inside the content folder");
                        continue;
                    }
                    Json sj;
                    std::string sp = dir + "/" + rel;
                    if (!ReadJsonFile(sp, sj, errors)) continue;
                    ContentErrors e = AddScene(static_cast<int>(i), sj, sp);
                    errors.insert(errors.end(), e.messages.begin(), e.messages.end());
                }
            }
        }
    }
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
    Scene& scene = parent ? *parent->gameObject()->scene() : Engine::Current().scenes().activeScene();
    ContentLoader loader(t.file, scene, errors);
    Json wrapper = {{"template", t.name}};
    GameObject* root = loader.Build(wrapper, nullptr, "");
    if (root) {
        if (parent) root->transform().SetParent(parent, false);
        if (position) root->transform().SetPosition(*position);
        if (rotation) root->transform().SetRotation(*rotation);
    }
    loader.ResolveRefs();
    if (!errors.empty() || !root) {
        for (auto& e : errors) Log::Error("instantiate '{}': {}", t.name, e);
        for (GameObject* go : loader.created)
            if (!go->transform().parent()) Engine::Current().DestroyImmediate(go);
        return nullptr;
    }
    Engine::Current().ActivateTree(root);
    return root;
}
}  // namespace

GameObject* Content::Instantiate(const Template& t, Transform* parent) {
    return InstantiateTemplate(t, nullptr, nullptr, parent);
}

GameObject* Content::Instantiate(const Template& t, Vec3 position, Quat rotation, Transform* parent) {
    return InstantiateTemplate(t, &position, &rotation, parent);
}

bool Content::BuildScene(int buildIndex, Scene& scene) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(scenes_.size()) || scenes_[buildIndex].first.empty()) {
        Log::Error("content has no scene {}", buildIndex);
        return false;
    }
    const auto& [file, json] = scenes_[buildIndex];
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
        surviving = loader.surviving;
    }
    for (auto& e : errors) Log::Error("scene {}: {}", buildIndex, e);
    for (GameObject* r : roots) Engine::Current().ActivateTree(r);
    for (GameObject* s : surviving) DontDestroyOnLoad(s);
    return errors.empty();
}

void Content::InstallSceneBuilder() {
    std::vector<std::string> names;
    for (auto& [file, json] : scenes_) {
        std::string n = fs::path(file).stem().string();
        if (auto it = json.find("name"); it != json.end() && it->is_string()) n = it->get<std::string>();
        names.push_back(n);
    }
    Engine::Current().scenes().SetSceneBuilder([this](int i, Scene& s) { return BuildScene(i, s); },
                                              static_cast<int>(scenes_.size()), names);
}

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
