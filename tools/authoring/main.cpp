// authoring railway TEMPLATE [--content DIR]
//   For every RailwaysStation in the template: lays its rails between the pivots, moves the end
//   pivot and the far tunnel into place (RailwaysStation::GenerateRailway) and writes the result
//   back into the template's file. The running game never lays rails.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/content/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "game/RegisterGame.h"
#include "game/track/RailwaysStation.h"

namespace {

using engine::Json;

// Names from the template's root down to `t` (the root itself gives an empty list).
bool PathFromRoot(const engine::Transform* t, const engine::Transform* root, std::vector<std::string>& out) {
    out.clear();
    for (; t && t != root; t = t->parent()) out.insert(out.begin(), t->gameObject()->name);
    return t == root;
}

// The JSON object of the inline object at `path` under `node`; null when a step is missing or is
// a template instance (whose object lives in another file).
Json* FindNode(Json& node, const std::vector<std::string>& path, std::string& why) {
    Json* at = &node;
    for (const std::string& name : path) {
        Json* next = nullptr;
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

Json Position(engine::Vec3 p) {
    auto r = [](float v) { return std::round(v * 1000.f) / 1000.f; };
    return Json::array({r(p.x), r(p.y), r(p.z)});
}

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
    Json file = t->root;
    for (game::RailwaysStation* s : stations) {
        s->GenerateRailway();
        std::string why;
        std::vector<std::string> path;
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
        bool ok = write(s->trainEndPivot.Get(), [](Json& j, engine::Transform& n) { j["position"] = Position(n.localPosition()); });
        ok = ok && write(s->tunelEnd.Get(), [](Json& j, engine::Transform& n) { j["position"] = Position(n.localPosition()); });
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
    std::ofstream out(t->file);
    out << file.dump(1) << "\n";
    if (!out) {
        std::fprintf(stderr, "authoring: could not write %s\n", t->file.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir = RUNNER_DEFAULT_CONTENT_DIR;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--content" && i + 1 < argc)
            dir = argv[++i];
        else
            args.push_back(a);
    }
    if (args.size() != 2 || args[0] != "railway") {
        std::fprintf(stderr, "usage: authoring railway TEMPLATE [--content DIR]\n");
        return 2;
    }
    engine::Log::SetQuiet(true);
    engine::Paths::SetContentDir(dir);
    engine::Engine engine;
    RegisterAllComponents();
    // A station being authored may not pass the checks yet (its end pivot is placed here).
    engine::ContentErrors errors = engine::Content::Get().Load(dir);
    for (const std::string& m : errors.messages) std::fprintf(stderr, "note: %s\n", m.c_str());
    return Railway(args[1]);
}
