/*
 * Turns exception-level log text into records of scene, message and stack, trims them to a size
 * budget and passes them to Pellora::SendEvent. OnEngineLog splits the text at its first line
 * break and LogCallback does the rest. No timer is involved: a record queued too soon after the
 * last batch waits until a later exception carries it out.
 */
#include "sdk/PelloraDebug.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/time/Time.h"
#include "sdk/JsonMembers.h"
#include "sdk/Pellora.h"
#include "sdk/SdkFiles.h"

float PelloraDebug::_lastEventTimestamp = 0.f;
std::vector<PelloraCorvexException> PelloraDebug::_exceptionList;

std::string PelloraCorvexException::ToJson() const {
    sdk::OrderedJson j = sdk::OrderedJson::object();
    j["scene"] = scene;
    j["exception"] = exception;
    j["stackTrace"] = stackTrace;
    return sdk::DumpCompact(j);
}

void PelloraDebug::OnEngineLog(engine::LogLevel level, std::string_view message) {
    if (level != engine::LogLevel::Exception) return;
    std::string text(message);
    size_t nl = text.find('\n');
    std::string condition = nl == std::string::npos ? text : text.substr(0, nl);
    std::string stack = nl == std::string::npos ? "" : text.substr(nl + 1);
    LogCallback(condition, stack, level);
}

void PelloraDebug::LogCallback(const std::string& condition, const std::string& stackTrace, engine::LogLevel type) {
    if (type != engine::LogLevel::Exception) return;
    std::string scene = engine::Engine::HasCurrent() ? engine::Engine::Current().scenes().activeScene().name : "";
    std::string message = condition, stack = stackTrace;
    long s = static_cast<long>(sdk::Utf16Length(scene));
    long c = static_cast<long>(sdk::Utf16Length(message));
    long t = static_cast<long>(sdk::Utf16Length(stack));
    // The budget is 9000 UTF-16 units, spent on scene, then message, then stack. With a scene of
    // 10, a message of 100 and a stack of 10000, r is 8990 and the stack keeps 8890.
    if (s + c + t > 9000) {
        long r = 9000 - s;
        if (r - c <= 0) {
            message = sdk::Utf16Prefix(message, static_cast<size_t>(std::max(r, 0L)));
            stack.clear();
        } else {
            stack = sdk::Utf16Prefix(stack, static_cast<size_t>(r - c));
        }
    }
    PelloraCorvexException entry{scene, message, stack};
    if (std::find(_exceptionList.begin(), _exceptionList.end(), entry) == _exceptionList.end())
        _exceptionList.push_back(std::move(entry));

    float now = engine::Engine::HasCurrent() ? engine::Time::realtimeSinceStartup() : 0.f;
    if (now - _lastEventTimestamp < 5.f) return;
    _lastEventTimestamp = now;
    std::vector<PelloraCorvexException> batch;
    // Swapped out before sending, so an exception logged during SendEvent lands in the fresh list
    // and not in the one being looped over.
    batch.swap(_exceptionList);
    for (const PelloraCorvexException& e : batch) {
        try {
            Pellora::SendEvent("corvex_exception", e.ToJson());
        } catch (const std::exception& ex) {
            engine::Log::Error("[Pellora] {}", ex.what());
        }
    }
}
