// Shared set-up of the SDK tests: a fresh engine, a temporary data folder, an empty preference
// store, the SDK back to its process-start state, the desktop host with a call log in the temp
// folder, and readers for what the host recorded.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../engine/net/LoopbackServer.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/prefs/Prefs.h"
#include "host/DesktopHost.h"
#include "sdk/Pellora.h"
#include "sdk/PelloraConfig.h"
#include "sdk/PelloraDebug.h"
#include "sdk/PelloraManager.h"
#include "sdk/PelloraRemoteConfig.h"
#include "sdk/SdkSettings.h"

namespace sdktest {

namespace fs = std::filesystem;

// True when no temporary file of an atomic write of `file` is left beside it.
inline bool NoTemporaryBeside(const fs::path& file) {
    const std::string prefix = file.filename().string() + ".tmp";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(file.parent_path(), ec))
        if (entry.path().filename().string().rfind(prefix, 0) == 0) return false;
    return true;
}
using Json = nlohmann::json;

class SdkTest : public ::testing::Test {
protected:
    void SetUp() override {
        static int counter = 0;
        dir = fs::temp_directory_path() / ("rr_sdk_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
        fs::remove_all(dir);
        fs::create_directories(dir);
        engine::Paths::SetPersistentDataPath(dir.string());
        engine::Paths::SetContentDir(RUNNER_CONTENT_DIR);
        engine::Prefs::Open((dir / "prefs.json").string());
        engine::Prefs::DeleteAll();
        PelloraManager::ResetForTests();
        auto err = sdk::SdkSettings::Load(std::string(RUNNER_CONTENT_DIR) + "/sdk/PelloraSdkSettings.json", "");
        ASSERT_FALSE(err) << *err;
        sdk::SdkSettings::Current().deviceUniqueIdentifier = "test-device-uid";
        sdk::SdkSettings::Current().deviceModel = "Test Model";
        sdk::SdkSettings::Current().deviceOs = "Test OS 1";
        host::InstallDesktopHost(LogPath());
        hook = engine::Log::AddHook([this](engine::LogLevel l, std::string_view m) {
            logged.push_back({l, std::string(m)});
        });
    }
    void TearDown() override {
        engine::Log::RemoveHook(hook);
        PelloraManager::ResetForTests();
        host::UninstallDesktopHost();
        engine::Prefs::Save();  // flushed here, not into the next test's folder switch
        fs::remove_all(dir);
    }

    std::string LogPath() const { return (dir / "native.log").string(); }

    // Every call line of the native call log.
    std::vector<Json> Calls() const {
        std::vector<Json> out;
        std::ifstream in(LogPath());
        std::string line;
        while (std::getline(in, line)) out.push_back(Json::parse(line));
        return out;
    }
    std::vector<Json> Calls(const std::string& method) const {
        std::vector<Json> out;
        for (auto& c : Calls())
            if (c.value("method", "") == method) out.push_back(c);
        return out;
    }
    // Event records handed to the platform side, optionally only those of one name.
    std::vector<Json> Events(const std::string& name = "") const {
        std::vector<Json> out;
        for (auto& c : Calls("SendEvent"))
            if (name.empty() || c["args"][0] == name) out.push_back(c["args"][1]);
        return out;
    }
    std::vector<std::string> EventNames() const {
        std::vector<std::string> out;
        for (auto& c : Calls("SendEvent")) out.push_back(c["args"][0]);
        return out;
    }
    bool Logged(const std::string& needle) const {
        for (auto& [l, m] : logged)
            if (m.find(needle) != std::string::npos) return true;
        return false;
    }
    // The SDK as if start-up had completed, without running it.
    void MarkInitialized() { PelloraManager::initialized = true; }

    // Runs the whole start-up until initialised (bounded).
    bool StartAndWait(double wallSeconds = 60.0) {
        Pellora::Init();
        return testing_support::PumpUntil(
            eng, [] { return PelloraManager::initialized; }, wallSeconds);
    }

    engine::Engine eng;
    fs::path dir;
    int hook = 0;
    std::vector<std::pair<engine::LogLevel, std::string>> logged;
};

inline std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace sdktest
