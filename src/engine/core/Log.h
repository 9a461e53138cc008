// Engine log on spdlog, with a hook other code can subscribe to (the SDK listens for errors).
#pragma once
#include <fmt/format.h>

#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Debug, Info, Warning, Error, Exception };

using LogHook = std::function<void(LogLevel, std::string_view message)>;

class Log {
public:
    static void Write(LogLevel level, std::string_view message);

    // Whether a message of this level would be printed or seen by a hook: the text of one that
    // would not is never built (debug messages sit on paths that run every frame).
    static bool Wanted(LogLevel level);

    template <class... A>
    static void Debug(fmt::format_string<A...> f, A&&... a) {
        if (Wanted(LogLevel::Debug)) Write(LogLevel::Debug, fmt::format(f, std::forward<A>(a)...));
    }
    template <class... A>
    static void Info(fmt::format_string<A...> f, A&&... a) {
        if (Wanted(LogLevel::Info)) Write(LogLevel::Info, fmt::format(f, std::forward<A>(a)...));
    }
    template <class... A>
    static void Warning(fmt::format_string<A...> f, A&&... a) {
        Write(LogLevel::Warning, fmt::format(f, std::forward<A>(a)...));
    }
    template <class... A>
    static void Error(fmt::format_string<A...> f, A&&... a) {
        Write(LogLevel::Error, fmt::format(f, std::forward<A>(a)...));
    }
    // An exception caught at a frame boundary; text is "<type>: <what>" plus where it was caught.
    static void Exception(std::string_view message, std::string_view stackTrace = {});

    // Returns an id for RemoveHook. Hooks run on the thread that logs (the main thread in practice).
    // A hook sees messages of `minLevel` and above: one that wants only errors keeps debug lines
    // on every-frame paths from being built for it.
    static int AddHook(LogHook hook, LogLevel minLevel = LogLevel::Debug);
    static void RemoveHook(int id);

    // Below this level messages are not printed (hooks still see them).
    static void SetConsoleLevel(LogLevel level);
    static void SetQuiet(bool quiet);
};

[[noreturn]] void AssertFailed(const char* expr, const char* file, int line, std::string_view message);

}  // namespace engine

// A broken invariant is a programmer error: report it clearly and stop.
#define ENGINE_ASSERT(cond, msg)                                               \
    do {                                                                       \
        if (!(cond)) ::engine::AssertFailed(#cond, __FILE__, __LINE__, (msg)); \
    } while (0)
