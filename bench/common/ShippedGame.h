// The shipped game booted headless inside a benchmark program, the way runner-race boots it:
// every component registered, the content loaded from the source tree (wherever the program is
// started from), the preference store in a temporary folder, the autopilot driving.
#pragma once
#include <string>

namespace engine {
class Engine;
}

namespace bench {

struct ShippedGameOptions {
    int levelEntry = 0;  // index into the level list (LevelManager::levels)
    int levels = 0;      // the autopilot's --levels (0: play on until the program stops)
    int seed = 7;
    bool autopilot = true;  // false: the player waits at the start for a touch that never comes
};

// Registers components, loads the content and sets the stored level so that scene 0 loads
// `levelEntry`. Returns an error text (empty on success). The caller owns the Engine and
// loads scene 0 itself.
std::string PrepareShippedGame(const ShippedGameOptions& options);
// Loads scene 0 and runs fixed-step frames until the level's race session exists (at most 600),
// then one more so its objects have started. False when the level never came up.
bool BootShippedLevel(engine::Engine& eng);
// Clears the content and the stored level again.
void ReleaseShippedGame();
// One frame a row times. Kept out of line so a profile can take the timed frames alone, without
// the level's boot and warm-up: valgrind --tool=callgrind --collect-atstart=no
// --toggle-collect='bench::TimedFrame*' counts only these (instructions per frame = total / frames).
void TimedFrame(engine::Engine& eng, float dt);

}  // namespace bench
