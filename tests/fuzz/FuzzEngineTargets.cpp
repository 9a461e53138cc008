// Fuzz entry points of the engine's and the game's content parsers and stores.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "FuzzTargets.h"
#include "engine/anim/AnimatorController.h"
#include "engine/content/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/JsonBounds.h"
#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/RenderBind.h"
#include "engine/ui/RichText.h"
#include "game/RegisterGame.h"
#include "sdk/PelloraAdjust.h"

namespace fuzz {

namespace {

std::string Text(const uint8_t* data, size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

// Content JSON as the loader reads it (comments allowed, bounded first); discarded on failure.
engine::Json ContentJson(const std::string& text) {
    if (!engine::CheckJsonBounds(text, engine::kContentJsonBounds).empty()) return engine::Json::value_t::discarded;
    return engine::Json::parse(text, nullptr, false, true);
}

// Validation builds objects, so it needs an engine and the game's component types.
engine::Engine& TheEngine() {
    static std::unique_ptr<engine::Engine> e = [] {
        engine::Log::SetQuiet(true);
        auto engine = std::make_unique<engine::Engine>();
        RegisterAllComponents();
        return engine;
    }();
    return *e;
}

}  // namespace

int ContentTemplate(const uint8_t* data, size_t size) {
    TheEngine();
    engine::Json j = ContentJson(Text(data, size));
    if (j.is_discarded()) return 0;
    // Whatever the template holds, validating it reports errors and leaves nothing behind.
    (void)engine::Content::Get().AddTemplate("Fuzz", j, "fuzz.json");
    engine::Content::Get().Clear();
    return 0;
}

int PrefsStore(const uint8_t* data, size_t size) {
    engine::Log::SetQuiet(true);
    static const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("fuzz-prefs-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "prefs.json").string();
    std::ofstream(path, std::ios::binary) << Text(data, size);
    (void)engine::Prefs::Open(path);
    // A store that opened must answer whatever it held. (Saving is the file writer's business and
    // its disk syncs would slow the fuzzer a hundredfold.)
    (void)engine::Prefs::GetInt("currentGameLevel", 0);
    (void)engine::Prefs::GetString("pellora_deviceId", "");
    engine::Prefs::SetInt("fuzz", 1);
    engine::Prefs::DeleteAll();
    engine::Prefs::Close();
    return 0;
}

int RichTextMarkup(const uint8_t* data, size_t size) {
    std::string text = Text(data, size);
    std::vector<engine::TextRun> runs;
    engine::RichText::Parse(text, runs);
    // Runs are byte ranges of the source: they must lie inside it, in order.
    size_t last = 0;
    for (const auto& r : runs) {
        if (r.begin > r.end || r.end > text.size() || r.begin < last) __builtin_trap();
        last = r.end;
    }
    (void)engine::RichText::Strip(text);
    return 0;
}

int AnimatorControllerJson(const uint8_t* data, size_t size) {
    engine::Log::SetQuiet(true);
    engine::Json j = ContentJson(Text(data, size));
    if (j.is_discarded()) return 0;
    std::string error;
    (void)engine::AnimatorController::FromJson(j, error);
    return 0;
}

int MaterialJson(const uint8_t* data, size_t size) {
    engine::Log::SetQuiet(true);
    engine::Json j = ContentJson(Text(data, size));
    if (j.is_discarded()) return 0;
    std::string error;
    (void)engine::MaterialFromJson(j, "fuzz", error);
    return 0;
}

int InstallReferrer(const uint8_t* data, size_t size) {
    engine::Log::SetQuiet(true);
    (void)PelloraAdjust::ParseInstallReferrer(Text(data, size));
    return 0;
}

}  // namespace fuzz
