// authoring railway TEMPLATE [--content DIR]
//   For every RailwaysStation in the template: lays its rails between the pivots, moves the end
//   pivot and the far tunnel into place (RailwaysStation::GenerateRailway) and writes the result
//   back into the template's file. The running game never lays rails.
// authoring interact-objects TEMPLATE [--seed N] [--content DIR]
//   For every LevelInteractObjManager in the template: switches on a random choice of the
//   segments' optional objects and the rest off (ActivateRandomObjects), and writes each object's
//   "active" flag into the template's file.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/content/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Random.h"
#include "game/RegisterGame.h"
#include "game/track/LevelInteractObjManager.h"
#include "game/track/RailwaysStation.h"

namespace {

using engine::Json;

// Names from the template's root down to `t` (the root itself gives an empty list).
bool PathFromRoot(const engine::Transform* t, const engine::Transform* root, std::vector<std::string>& out) {
    // Walks upwards and inserts at the front, so the names come out from the top down: for B
    // inside A inside the root the list is A, B. An object outside the root runs out of parents
    // and gives false, and `out` is then not a usable path.
    out.clear();
    for (; t && t != root; t = t->parent()) out.insert(out.begin(), t->gameObject()->name);
    return t == root;
}

// The JSON object of the inline object at `path` under `node`; null when a step is missing or is
// a template instance (whose object lives in another file).
Json* FindNode(Json& node, const std::vector<std::string>& path, std::string& why) {
    // An empty path skips the loop and returns `node` itself, so the template's root can be edited
    // like any other object.
    Json* at = &node;
    for (const std::string& name : path) {
        Json* next = nullptr;
        // A missing "children" entry, or one that is not an array, counts as having no children
        // and ends in the "no inline object" message.
        if (auto ch = at->find("children"); ch != at->end() && ch->is_array())
            for (Json& c : *ch)
                if (c.value("name", "") == name) next = &c;
        if (!next) {
            why = "no inline object named '" + name + "'";
            return nullptr;
        }
        if (next->contains("template")) {
            why = "'" + name + "' is a template instance; edit that template instead";
            return nullptr;
        }
        at = next;
    }
    return at;
}

// Rounds each coordinate to the nearest thousandth, so 1.23456 is stored as about 1.235.
Json Position(engine::Vec3 p) {
    auto r = [](float v) { return std::round(v * 1000.f) / 1000.f; };
    return Json::array({r(p.x), r(p.y), r(p.z)});
}

// Replaces the whole file, so `file` has to be the template's complete root object and not just
// the part that changed.
bool Save(const engine::Template& t, const Json& file) {
    std::ofstream out(t.file);
    out << file.dump(1) << "\n";
    if (!out) std::fprintf(stderr, "authoring: could not write %s\n", t.file.c_str());
    return static_cast<bool>(out);
}

// Lets the live objects do the geometry and copies the results into the JSON. The file is written
// once, after the last station, so a failure at any station leaves it as it was.
int Railway(const std::string& name) {
    const engine::Template* t = engine::Content::Get().FindTemplate(name);
    if (!t) {
        std::fprintf(stderr, "authoring: no template named '%s'\n", name.c_str());
        return 1;
    }
    engine::GameObject* root = engine::Content::Get().Instantiate(*t);
    if (!root) {
        std::fprintf(stderr, "authoring: '%s' could not be built\n", name.c_str());
        return 1;
    }
    std::vector<game::RailwaysStation*> stations;
    root->GetComponentsInChildren(stations, true);  // the root's own included
    if (stations.empty()) {
        std::fprintf(stderr, "authoring: '%s' has no RailwaysStation\n", name.c_str());
        return 1;
    }
    // A copy, because the loaded template is const. The edits for all stations collect here until
    // Save.
    Json file = t->root;
    for (game::RailwaysStation* s : stations) {
        s->GenerateRailway();
        std::string why;
        std::vector<std::string> path;
        // Finds the JSON object that belongs to a live transform and lets `fill` change it. A
        // reference that is not set counts as success, so a station without a far tunnel is still
        // written. On failure `why` holds the reason for the message below.
        auto write = [&](engine::Transform* node, auto&& fill) -> bool {
            if (!node) return true;
            if (!PathFromRoot(node, &root->transform(), path)) {
                why = "an object outside the template";
                return false;
            }
            Json* j = FindNode(file, path, why);
            if (!j) return false;
            fill(*j, *node);
            return true;
        };
        // Local positions are stored because the JSON objects are nested like the live ones, each
        // placed relative to its parent. The chain of `ok &&` stops at the first failure, so `why`
        // is not overwritten by a later step.
        bool ok = write(s->trainEndPivot.Get(),
                        [](Json& j, engine::Transform& n) { j["position"] = Position(n.localPosition()); });
        ok = ok && write(s->tunelEnd.Get(),
                         [](Json& j, engine::Transform& n) { j["position"] = Position(n.localPosition()); });
        // The list of children is replaced and not extended, so running the tool again does not
        // pile up rails. Each piece is an instance of the station's rail template, numbered from
        // "Rail 0".
        ok = ok && write(s->railsDomain.Get(), [&](Json& j, engine::Transform& n) {
                 Json rails = Json::array();
                 int i = 0;
                 for (engine::Transform* r : n.children())
                     rails.push_back({{"template", s->railTemplate.name},
                                      {"name", "Rail " + std::to_string(i++)},
                                      {"position", Position(r->localPosition())}});
                 j["children"] = std::move(rails);
             });
        if (!ok) {
            std::fprintf(stderr, "authoring: %s: station '%s': %s\n", t->file.c_str(), s->gameObject()->name.c_str(),
                         why.c_str());
            return 1;
        }
        std::printf("%s: station '%s': %zu rail pieces\n", t->file.c_str(), s->gameObject()->name.c_str(),
                    s->railsDomain ? s->railsDomain->children().size() : 0u);
    }
    return Save(*t, file) ? 0 : 1;
}

// Works like Railway: build the template, change the live objects, copy the result into the JSON
// and save once at the end. An unknown template and one that cannot be built share a single
// message here.
int InteractObjects(const std::string& name) {
    const engine::Template* t = engine::Content::Get().FindTemplate(name);
    engine::GameObject* root = t ? engine::Content::Get().Instantiate(*t) : nullptr;
    if (!root) {
        std::fprintf(stderr, "authoring: no template named '%s' could be built\n", name.c_str());
        return 1;
    }
    std::vector<game::LevelInteractObjManager*> managers;
    root->GetComponentsInChildren(managers, true);
    if (managers.empty()) {
        std::fprintf(stderr, "authoring: '%s' has no LevelInteractObjManager\n", name.c_str());
        return 1;
    }
    Json file = t->root;
    for (game::LevelInteractObjManager* m : managers) {
        // A manager without chunks ends the run before Save, even if managers before it succeeded,
        // so the file is never half updated.
        if (!m->ActivateRandomObjects()) {
            std::fprintf(stderr, "authoring: %s: '%s' has no chunks\n", t->file.c_str(), m->gameObject()->name.c_str());
            return 1;
        }
        // The flag is written for every object in the five lists, on or off. Writing only the
        // chosen ones would leave objects on that an earlier run had switched on.
        for (auto* list : {&m->boosts, &m->mashkas, &m->rockets, &m->dinos, &m->dynamicObjects})
            for (auto& ref : *list) {
                engine::GameObject* go = ref.Get();
                // An empty slot in a list is skipped and is no error.
                if (!go) continue;
                std::vector<std::string> path;
                std::string why;
                // FindNode runs only when the path reaches the root. If it does not, `why` stays
                // empty, and that is how the message below knows to say "outside the template".
                Json* j =
                    PathFromRoot(&go->transform(), &root->transform(), path) ? FindNode(file, path, why) : nullptr;
                if (!j) {
                    std::fprintf(stderr, "authoring: %s: object '%s': %s\n", t->file.c_str(), go->name.c_str(),
                                 why.empty() ? "outside the template" : why.c_str());
                    return 1;
                }
                (*j)["active"] = go->activeSelf();
            }
        std::printf("%s: '%s': %zu objects on, level length %.0f\n", t->file.c_str(), m->gameObject()->name.c_str(),
                    m->currentActiveObjects.size(), m->sum);
    }
    return Save(*t, file) ? 0 : 1;
}

}  // namespace

// Returns 2 for wrong usage and 1 when the command fails.
int main(int argc, char** argv) {
    std::string dir = RUNNER_DEFAULT_CONTENT_DIR;
    unsigned long seed = 1;
    std::vector<std::string> args;
    // Options may stand anywhere among the arguments. One that comes last without its value falls
    // through to the plain arguments: "railway T --seed" then has three of them and gets the usage
    // text.
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--content" && i + 1 < argc)
            dir = argv[++i];
        else if (a == "--seed" && i + 1 < argc)
            seed = std::stoul(argv[++i]);
        else
            args.push_back(a);
    }
    if (args.size() != 2 || (args[0] != "railway" && args[0] != "interact-objects")) {
        std::fprintf(stderr,
                     "usage: authoring railway TEMPLATE [--content DIR]\n"
                     "       authoring interact-objects TEMPLATE [--seed N] [--content DIR]\n");
        return 2;
    }
    engine::Log::SetQuiet(true);
    engine::Paths::SetContentDir(dir);
    engine::Engine engine;
    // The component types must be known before a template that names them is built.
    RegisterAllComponents();
    // A station being authored may not pass the checks yet (its end pivot is placed here).
    engine::ContentErrors errors = engine::Content::Get().Load(dir);
    // Load errors are printed as notes and do not stop the run. A template that is really unusable
    // is caught later, when it cannot be found or built.
    for (const std::string& m : errors.messages) std::fprintf(stderr, "note: %s\n", m.c_str());
    // Seeded right before the command, so loading cannot use up random numbers in between and the
    // same seed on the same template repeats the choice. Without --seed the value is 1, so plain
    // runs repeat as well.
    engine::Random::Seed(seed);
    return args[0] == "railway" ? Railway(args[1]) : InteractObjects(args[1]);
}
