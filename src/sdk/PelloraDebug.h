// Forwards exceptions from the engine log to analytics as "corvex_exception" events, at most one
// batch every 5 s of unscaled time; identical exceptions waiting for a batch are held once.
#pragma once
#include <string>
#include <vector>

#include "engine/core/Log.h"

struct PelloraCorvexException {
    std::string scene;
    std::string exception;
    std::string stackTrace;
    std::string ToJson() const;
    bool operator==(const PelloraCorvexException&) const = default;
};

class PelloraDebug {
public:
    static float _lastEventTimestamp;
    static std::vector<PelloraCorvexException> _exceptionList;

    static void LogCallback(const std::string& condition, const std::string& stackTrace, engine::LogLevel type);
    // Engine log hook: exception messages carry "message\nstack trace".
    static void OnEngineLog(engine::LogLevel level, std::string_view message);
};
