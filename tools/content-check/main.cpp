// content-check [DIR]: loads and validates every layer set-up, template and scene under the
// content folder and prints each error with its file and JSON path. Exit 0 when all is well.
#include <cstdio>
#include <string>

#include "Registration.h"
#include "engine/content/Content.h"
#include "engine/core/Engine.h"
#include "engine/platform/Paths.h"

int main(int argc, char** argv) {
    std::string dir = argc > 1 ? argv[1] : RUNNER_DEFAULT_CONTENT_DIR;
    engine::Log::SetQuiet(true);
    engine::Paths::SetContentDir(dir);
    engine::Engine engine;
    RegisterAllComponents();
    engine::ContentErrors errors = engine::Content::Get().Load(dir);
    if (!errors.ok()) {
        std::fprintf(stderr, "%s", errors.Joined().c_str());
        std::fprintf(stderr, "content-check: %zu error(s) in %s\n", errors.messages.size(), dir.c_str());
        return 1;
    }
    std::printf("content-check: %s is valid (%d scenes)\n", dir.c_str(), engine::Content::Get().sceneCount());
    return 0;
}
