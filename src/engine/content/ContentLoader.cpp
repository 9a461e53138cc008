// The content loader: objects, components and their settings, template instances with
// overrides, and the references resolved once the whole tree exists.
#include "engine/content/ContentLoader.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/content/ComponentRegistry.h"
#include "engine/content/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/JsonBounds.h"
#include "engine/core/Layers.h"

namespace engine {

// Checks run from cheap to costly: the size on disk, then the bounds of the raw text, then the
// parse. Each failure adds one error and returns false, and out is assigned only when the parse
// succeeds.
bool ReadJsonFile(const std::string& path, Json& out, std::vector<std::string>& errors) {
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    // When the size cannot be read, ec is set and the limit is skipped. A missing file then falls
    // through to the open below, which reports it once as unreadable.
    if (!ec && size > kContentJsonBounds.maxBytes) {
        // Refused before reading: a runaway file should not be pulled into memory to find out.
        errors.push_back(path + ": /: the file is " + std::to_string(size) + " bytes, more than the " +
                         std::to_string(kContentJsonBounds.maxBytes) + " allowed");
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        errors.push_back(path + ": cannot be read");
        return false;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An empty string from CheckJsonBounds means the text is within bounds. It runs on the raw
    // text so that the parser does not build a tree from a file that breaks them.
    if (std::string bound = CheckJsonBounds(text, kContentJsonBounds); !bound.empty()) {
        errors.push_back(path + ": /: the file " + bound);
        return false;
    }
    try {
        // The arguments mean no callback, exceptions on and comments ignored. With exceptions off,
        // the handler below would not see a syntax error.
        out = Json::parse(text, nullptr, true, true);
    } catch (const Json::parse_error& e) {
        errors.push_back(path + ": not valid JSON: " + e.what());
        return false;
    }
    return true;
}

// Returns null when no object could be made, with the reason already in the errors. Faults in
// members, components or children are reported too, but the object is still returned, so a
// non-null result does not mean the JSON was valid.
GameObject* ContentLoader::Build(const Json& j, Transform* parent, const std::string& jsonPath, int depth) {
    // The first object has depth 0 and each child adds one, so depth 32 is still built and 33 is
    // refused. A template instance also adds one: placed at depth 4, its template's root is built
    // at depth 5.
    if (depth > 32) {
        Error(jsonPath, "objects nest too deep (a template that contains itself?)");
        return nullptr;
    }
    if (!j.is_object()) {
        Error(jsonPath, "expected an object");
        return nullptr;
    }
    // This comes before the member check because an instance accepts other keys, such as "set",
    // and has no "components" or "children".
    if (j.contains("template")) return BuildInstance(j, parent, jsonPath, depth);

    static const std::set<std::string> known = {"name",     "tag",   "layer",      "active",   "position",
                                                "rotation", "scale", "components", "children", "surviveLoads"};
    // An unknown member does not stop the build, so one pass can report several faults.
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
    // Set before any component is attached, so that attaching one does not start its lifecycle.
    // Nothing in the loader clears the flag.
    go->suspended_ = true;
    // Parents are listed before their children, since each object is added before its children are
    // built.
    created.push_back(go);
    if (parent) go->transform().SetParent(parent, false);
    // A parentless build is a reference root; its caller pops it (PopRoot or a resize).
    if (rootStack_.empty() || !parent) rootStack_.push_back(go);

    ApplyHeader(j, go, jsonPath);

    if (auto it = j.find("components"); it != j.end()) {
        if (!it->is_array()) {
            Error(jsonPath + "/components", "expected an array");
        } else {
            for (size_t i = 0; i < it->size(); ++i)
                BuildComponent((*it)[i], go, jsonPath + "/components/" + std::to_string(i));
        }
    }
    if (auto it = j.find("children"); it != j.end()) {
        if (!it->is_array()) {
            Error(jsonPath + "/children", "expected an array");
        } else {
            // A failed child has reported its own error, so the null result is dropped and its
            // siblings are still built. Plain children push no reference root: relative paths in
            // their settings start at the nearest root above them.
            for (size_t i = 0; i < it->size(); ++i)
                Build((*it)[i], &go->transform(), jsonPath + "/children/" + std::to_string(i), depth + 1);
        }
    }
    return go;
}

// Pending references copy their root pointer when they are bound, so popping before ResolveRefs
// does not change where their paths start.
void ContentLoader::PopRoot() {
    if (!rootStack_.empty()) rootStack_.pop_back();
}

// Messages bypass Error() because ctx_.file no longer names the template a component came from;
// the place was saved when the component was built. The stored pointers are raw, so the built
// objects must still exist here.
void ContentLoader::CheckBuilt() {
    for (auto& [c, where] : built_)
        if (std::string problem = c->ContentProblem(); !problem.empty()) errors_.push_back(where + ": " + problem);
}

// Runs after the build because a setting may name an object that comes later in the JSON. A path
// that leads nowhere is reported and its assign function is not called.
void ContentLoader::ResolveRefs() {
    for (auto& r : refs_) {
        GameObject* target = nullptr;
        if (!r.path.empty() && r.path[0] == '/') {
            if (!allowSceneRefs) continue;  // resolved when the template is placed in a scene
            std::string_view p(r.path);
            p.remove_prefix(1);
            // "/HUD/SpeedBar" splits into the root name "HUD" and the rest "SpeedBar". "/HUD" has
            // no second slash, so first takes the whole name and rest is empty.
            size_t slash = p.find('/');
            std::string_view first = p.substr(0, slash);
            std::string_view rest = slash == std::string_view::npos ? std::string_view{} : p.substr(slash + 1);
            for (auto& o : scene_.objects())
                if (!o->transform().parent() && o->name == first) {
                    Transform* t = o->transform().Find(rest);
                    if (t) target = t->gameObject();
                    // The first root object with the name decides: if the rest of the path is
                    // missing below it, a second root of the same name is not tried.
                    break;
                }
            // The scene being built wins; the persistent scene is searched only when it gave no
            // target.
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
            // The root was recorded when the setting was bound, so the same relative path in two
            // instances of a template finds each instance's own object.
            Transform* t = r.root->transform().Find(r.path);
            if (t) target = t->gameObject();
        }
        if (!target) {
            Error(r.jsonPath, "dangling reference '" + r.path + "'");
            continue;
        }
        r.assign(target);
    }
    // Emptied so that a later call on this loader does not assign or report the same references
    // again.
    refs_.clear();
}

// The file name comes from ctx_, which BuildInstance switches while it builds a template, so a
// fault inside the template names the template's file. An empty path is the document root and is
// written as "/".
void ContentLoader::Error(const std::string& jsonPath, const std::string& msg) {
    errors_.push_back(ctx_.file + ": " + (jsonPath.empty() ? "/" : jsonPath) + ": " + msg);
}

// For an instance this runs twice on the same object, first with the template root's JSON and then
// with the instance's. Absent members are left alone: a template with scale 2 placed with only a
// position keeps scale 2. A rejected value also leaves the earlier one in place.
void ContentLoader::ApplyHeader(const Json& j, GameObject* go, const std::string& jsonPath) {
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
        // Stays -1 for a value that is neither a string nor an integer, so the one range check
        // below rejects wrong types, unknown names and numbers such as 32 alike.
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
    // ReadFloats reports through ctx_ rather than Error(), so the path has to be set before each
    // call.
    ctx_.path = jsonPath;
    // Shared by the three reads below. ReadFloats fills x, y and z as three floats in a row, and v
    // is used only when it returns true.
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
        // A single number scales all axes: 2 gives (2, 2, 2).
        if (it->is_number())
            go->transform().SetLocalScale(Vec3(it->get<float>()));
        else if (ReadFloats(*it, &v.x, 3, ctx_))
            go->transform().SetLocalScale(v);
    }
    // The object is only collected here; the loader does not move it to another scene itself.
    if (auto it = j.find("surviveLoads"); it != j.end()) {
        if (!it->is_boolean())
            Error(jsonPath + "/surviveLoads", "expected true or false");
        else if (it->get<bool>())
            surviving.push_back(go);
    }
}

void ContentLoader::BuildComponent(const Json& j, GameObject* go, const std::string& jsonPath) {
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
    // Ownership passes to the object here, and c is the plain pointer used from now on.
    Component* c = go->AddComponentInstance(std::move(comp));
    // For a component inside an instance, the outermost instance goes first, as in "scene.json:
    // /objects/2 (bot.json: /components/0)". Instances in between are left out.
    std::string where = ctx_.file + ": " + (jsonPath.empty() ? "/" : jsonPath);
    if (!instanceStack_.empty())
        where = instanceStack_.front().first + ": " +
                (instanceStack_.front().second.empty() ? "/" : instanceStack_.front().second) + " (" + where + ")";
    built_.emplace_back(c, std::move(where));
    if (auto it = j.find("enabled"); it != j.end()) {
        if (it->is_boolean())
            c->SetEnabled(it->get<bool>());
        else
            Error(jsonPath + "/enabled", "expected true or false");
    }
    BindSettings(j, c, jsonPath, true);
}

// The binder records each setting name that Bind asks for, and keys of j that were not asked for
// are reported as unknown. reservedKeys is true for a component entry and false for a "set" block,
// where "type" and "enabled" get no exemption.
void ContentLoader::BindSettings(const Json& j, Component* c, const std::string& jsonPath, bool reservedKeys) {
    // Set before Bind, since faults found by the binder are reported against this path.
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

// Builds the template's tree first, then applies the instance's own header and overrides on top.
// The file name is restored in between, so faults in those two are reported against the file that
// places the instance.
GameObject* ContentLoader::BuildInstance(const Json& j, Transform* parent, const std::string& jsonPath, int depth) {
    static const std::set<std::string> known = {"template", "name",     "tag",   "layer", "active",
                                                "position", "rotation", "scale", "set",   "surviveLoads"};
    for (auto it = j.begin(); it != j.end(); ++it)
        if (!known.count(it.key())) Error(jsonPath + "/" + it.key(), "unknown member '" + it.key() + "'");
    // Both callers have checked that "template" is present; operator[] on a const Json must not be
    // used with a missing key.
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
    // The stack holds only the templates being built at this moment, so two siblings may use the
    // same one, while A placing B placing A is refused at the second A.
    if (std::count(templateStack_.begin(), templateStack_.end(), tname)) {
        Error(jsonPath + "/template", "template '" + tname + "' contains itself");
        return nullptr;
    }
    // The instance is its own reference root: its inner paths are relative to it.
    std::string savedFile = ctx_.file;
    instanceStack_.emplace_back(savedFile, jsonPath);
    ctx_.file = t->file;
    templateStack_.push_back(tname);
    // A template root may stay on the stack after it is built, or may already be popped if it was
    // an instance itself. Going back to the saved size covers both cases.
    size_t stackBefore = rootStack_.size();
    GameObject* go = BuildRootAt(t->root, parent, depth);
    templateStack_.pop_back();
    instanceStack_.pop_back();
    ctx_.file = savedFile;
    if (!go) {
        rootStack_.resize(stackBefore);
        return nullptr;
    }
    // When a template's root is itself an instance, this overwrites the inner name, so the object
    // carries the name of the outermost template.
    go->templateName_ = tname;
    ApplyHeader(j, go, jsonPath);
    if (auto it = j.find("set"); it != j.end()) ApplyOverrides(*it, go, jsonPath + "/set");
    rootStack_.resize(stackBefore);
    return go;
}

// The root is built without a parent so that Build pushes it as a reference root. Given the parent
// at once, it would be treated as a plain child and its relative paths would start at the outer
// root.
GameObject* ContentLoader::BuildRootAt(const Json& j, Transform* parent, int depth) {
    if (j.contains("template")) return BuildInstance(j, parent, "", depth + 1);
    GameObject* go = Build(j, nullptr, "", depth + 1);
    if (go && parent) go->transform().SetParent(parent, false);
    return go;
}

void ContentLoader::ApplyOverrides(const Json& set, GameObject* root, const std::string& jsonPath) {
    if (!set.is_object()) {
        Error(jsonPath, "expected an object of \"[Path:]ComponentType\": { settings }");
        return;
    }
    // Pushed again because a root that was a nested instance has left the stack by now. References
    // in the overrides then start at this instance's root.
    rootStack_.push_back(root);
    for (auto it = set.begin(); it != set.end(); ++it) {
        std::string key = it.key();
        std::string path, type = key;
        // Splits at the last colon: "Model/Body:MeshRenderer" gives the path "Model/Body" and the
        // type "MeshRenderer", and an object name may hold a colon itself. Without a colon, as in
        // "BotRunner", the path is empty and stands for the root.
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
        // Takes the first component of that type; a second one on the same object cannot be
        // addressed by a key.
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

}  // namespace engine
