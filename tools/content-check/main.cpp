// content-check [DIR]: loads and validates every layer set-up, template and scene under the
// content folder and prints each error with its file and JSON path. Exit 0 when all is well.
#include <cstdio>
#include <functional>
#include <set>
#include <string>

#include "engine/content/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/Paths.h"
#include "game/RegisterGame.h"

namespace {

// The level manager of the boot scene instantiates its levels into the gameplay scene (build
// index 1) at run time, so their references to that scene ("/HUD/SpeedBar") can only be checked
// against it; the template check alone passes them.
void CheckLevelsInGameplayScene(engine::ContentErrors& errors) {
    const engine::Json* boot = engine::Content::Get().SceneJson(0);
    if (!boot) return;
    std::set<std::string> levels;
    std::function<void(const engine::Json&)> walk = [&](const engine::Json& object) {
        if (auto cs = object.find("components"); cs != object.end() && cs->is_array())
            for (const auto& c : *cs)
                if (c.value("type", "") == "LevelManager")
                    if (auto ls = c.find("levels"); ls != c.end() && ls->is_array())
                        for (const auto& l : *ls)
                            if (l.is_string()) levels.insert(l.get<std::string>());
        if (auto ch = object.find("children"); ch != object.end() && ch->is_array())
            for (const auto& c : *ch) walk(c);
    };
    for (const auto& o : (*boot)["objects"]) walk(o);
    for (const std::string& level : levels) {
        engine::ContentErrors e = engine::Content::Get().ValidateInScene(level, 1);
        errors.messages.insert(errors.messages.end(), e.messages.begin(), e.messages.end());
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir = argc > 1 ? argv[1] : RUNNER_DEFAULT_CONTENT_DIR;
    engine::Log::SetQuiet(true);
    engine::Paths::SetContentDir(dir);
    engine::Engine engine;
    RegisterAllComponents();
    engine::ContentErrors errors = engine::Content::Get().Load(dir);
    if (errors.ok()) CheckLevelsInGameplayScene(errors);
    if (!errors.ok()) {
        std::fprintf(stderr, "%s", errors.Joined().c_str());
        std::fprintf(stderr, "content-check: %zu error(s) in %s\n", errors.messages.size(), dir.c_str());
        return 1;
    }
    std::printf("content-check: %s is valid (%d scenes)\n", dir.c_str(), engine::Content::Get().sceneCount());
    return 0;
}
