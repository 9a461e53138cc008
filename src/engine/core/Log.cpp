/*
 * Sends messages to an spdlog logger on stderr and to subscribed hooks, each with its own lowest
 * level. The settings sit in one state object behind a mutex. Write prints under that lock and
 * copies the hooks that want the message, then calls them with the lock released, so a hook may
 * itself log or add and remove hooks. Wanted applies the same level tests as Write, which lets
 * callers skip building text that nobody would get.
 */
#include "engine/core/Log.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace engine {
namespace {

struct HookEntry {
    int id;
    LogHook hook;
    LogLevel minLevel = LogLevel::Debug;
};

struct LogState {
    std::mutex mutex;
    std::vector<HookEntry> hooks;
    // The lowest level any hook sees (above every level while there are none).
    int hookLevel = static_cast<int>(LogLevel::Exception) + 1;
    int nextId = 1;
    LogLevel consoleLevel = LogLevel::Info;
    bool quiet = false;
    std::shared_ptr<spdlog::logger> logger;
    LogState() {
        logger = spdlog::stderr_color_mt("engine");
        logger->set_pattern("[%H:%M:%S.%e] [%^%l%$] %v");
        // spdlog's own filter is fully open, so consoleLevel and quiet decide what is printed.
        logger->set_level(spdlog::level::trace);
    }
};

LogState& State() {
    static LogState s;
    return s;
}

// Kept per thread, so a hook running on one thread does not silence hooks on another.
thread_local bool inHook = false;

// Call with the lock held after each change to hooks. Hooks at Warning and Error give Warning;
// with no hooks the result is one above Exception, which no level reaches.
void RefreshHookLevel(LogState& s) {
    s.hookLevel = static_cast<int>(LogLevel::Exception) + 1;
    for (const HookEntry& h : s.hooks) s.hookLevel = std::min(s.hookLevel, static_cast<int>(h.minLevel));
}

}  // namespace

bool Log::Wanted(LogLevel level) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    return (!s.quiet && level >= s.consoleLevel) || static_cast<int>(level) >= s.hookLevel;
}

void Log::Write(LogLevel level, std::string_view message) {
    auto& s = State();
    std::vector<HookEntry> hooks;
    {
        std::lock_guard lock(s.mutex);
        if (!s.quiet && level >= s.consoleLevel) {
            switch (level) {
                case LogLevel::Debug:
                    // The message is passed as an argument, so braces in it are not read as format
                    // fields.
                    s.logger->debug("{}", message);
                    break;
                case LogLevel::Info:
                    s.logger->info("{}", message);
                    break;
                case LogLevel::Warning:
                    s.logger->warn("{}", message);
                    break;
                case LogLevel::Error:
                case LogLevel::Exception:
                    s.logger->error("{}", message);
                    break;
            }
        }
        // Spares the walk over the hooks when none of them wants this level.
        if (static_cast<int>(level) >= s.hookLevel)
            for (const HookEntry& h : s.hooks)
                if (level >= h.minLevel) hooks.push_back(h);
    }
    // A hook that logs must not recurse into itself.
    if (inHook) return;
    inHook = true;
    // These are copies, so a hook removed after they were taken can still get this message.
    for (auto& h : hooks) h.hook(level, message);
    inHook = false;
}

void Log::Exception(std::string_view message, std::string_view stackTrace) {
    std::string text(message);
    if (!stackTrace.empty()) {
        text += "\n";
        text += stackTrace;
    }
    Write(LogLevel::Exception, text);
}

int Log::AddHook(LogHook hook, LogLevel minLevel) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // The counter only goes up, so a removed hook's id is not handed to a later one.
    int id = s.nextId++;
    s.hooks.push_back({id, std::move(hook), minLevel});
    RefreshHookLevel(s);
    return id;
}

void Log::RemoveHook(int id) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.hooks, [id](const HookEntry& e) { return e.id == id; });
    RefreshHookLevel(s);
}

void Log::SetConsoleLevel(LogLevel level) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.consoleLevel = level;
}

void Log::SetQuiet(bool quiet) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.quiet = quiet;
}

void AssertFailed(const char* expr, const char* file, int line, std::string_view message) {
    // Writes straight to stderr, without the logger or its lock. The length is passed because a
    // string_view need not end in a null.
    std::fprintf(stderr, "Assertion failed: %s (%s:%d): %.*s\n", expr, file, line, static_cast<int>(message.size()),
                 message.data());
    std::fflush(stderr);
    std::abort();
}

}  // namespace engine
