// sound-gen: writes the game's effects and music loops as WAV files into a folder.
//   sound-gen OUT_DIR [--only NAME]
// The game makes the same sounds itself when it loads (nothing recorded ships with it); this
// is for listening to a recipe while tuning it, and the files are byte-identical run to run.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>

#include "engine/audio/AudioClip.h"
#include "game/audio/GameSounds.h"

int main(int argc, char** argv) {
    CLI::App app{"Writes the game's synthesised sounds as WAV files"};
    std::string out, only;
    app.add_option("out", out, "Folder to write into (made if missing)")->required();
    app.add_option("--only", only, "Write only the sound of this name (e.g. coin, music_1)");
    CLI11_PARSE(app, argc, argv);
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    if (ec) {
        std::fprintf(stderr, "sound-gen: cannot make %s: %s\n", out.c_str(), ec.message().c_str());
        return 1;
    }
    int written = 0;
    auto write = [&](const engine::AudioClip& clip) {
        if (!only.empty() && clip.name != only) return true;
        const std::string path = (std::filesystem::path(out) / (clip.name + ".wav")).string();
        if (!engine::WriteWav(path, clip)) {
            std::fprintf(stderr, "sound-gen: cannot write %s\n", path.c_str());
            return false;
        }
        std::printf("%-16s %6.2f s  %s\n", clip.name.c_str(), clip.lengthSeconds(), path.c_str());
        ++written;
        return true;
    };
    for (int i = 0; i < static_cast<int>(game::Sfx::Count); ++i)
        if (!write(*game::GameSounds::Clip(static_cast<game::Sfx>(i)))) return 1;
    for (int t = 0; t < game::GameSounds::kMusicTracks; ++t)
        if (!write(*game::GameSounds::Music(t))) return 1;
    if (written == 0) {
        std::fprintf(stderr, "sound-gen: no sound is called '%s'\n", only.c_str());
        return 1;
    }
    return 0;
}
