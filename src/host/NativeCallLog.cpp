/*
 * Turns call records into single-line JSON and appends them to a file. Format builds the text
 * without touching the file, and Append does nothing while no file is open, so callers need not
 * check first.
 */
#include "host/NativeCallLog.h"

#include "engine/core/Log.h"
#include "sdk/JsonMembers.h"

namespace host {

bool NativeCallLog::Open(const std::string& path) {
    // An already open log is closed by the reset, even when the new path fails to open.
    file_.reset(std::fopen(path.c_str(), "a"));
    if (!file_) engine::Log::Error("cannot open the native call log {}", path);
    return file_ != nullptr;
}

void NativeCallLog::Close() { file_.reset(); }

std::string NativeCallLog::Format(const sdk::native::CallRecord& call) {
    sdk::OrderedJson line = sdk::OrderedJson::object();
    line["class"] = call.className;
    line[call.isField ? "field" : "method"] = call.member;
    sdk::OrderedJson args = sdk::OrderedJson::array();
    if (call.args) {
        for (size_t i = 0; i < call.args->size(); ++i) {
            const sdk::native::Value& v = (*call.args)[i];
            // Only argument 0 of this class's Init is replaced; its other arguments are written
            // out.
            bool secret = call.member == "Init" && call.className == "com.Pellora.PelloraJava" && i == 0;
            if (secret) {
                args.push_back("<redacted>");
            } else if (call.member == "SendEvent" && i == 1 && std::holds_alternative<std::string>(v)) {
                // Parsing runs with exceptions off. Text that is not valid JSON comes back as
                // discarded and is logged as the original string.
                auto parsed = sdk::OrderedJson::parse(std::get<std::string>(v), nullptr, false);
                args.push_back(parsed.is_discarded() ? sdk::native::ToJson(v) : parsed);
            } else {
                args.push_back(sdk::native::ToJson(v));
            }
        }
    }
    line["args"] = std::move(args);
    if (!call.ok) line["error"] = call.error;
    return sdk::DumpCompact(line);
}

void NativeCallLog::Append(const sdk::native::CallRecord& call) {
    if (!file_) return;
    std::string text = Format(call) + "\n";
    std::fwrite(text.data(), 1, text.size(), file_.get());
    // Flushed after each line so that lines already written survive a crash of the process.
    std::fflush(file_.get());
}

}  // namespace host
