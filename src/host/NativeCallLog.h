// The native call log: every call the SDK makes into the platform side, appended as one JSON
// object per line ({"class":…,"method":…,"args":[…]}). A "SendEvent" line carries the event
// record as parsed JSON; secret arguments are written as "<redacted>".
#pragma once
#include <cstdio>
#include <memory>
#include <string>

#include "sdk/native/NativeBridge.h"

namespace host {

class NativeCallLog {
public:
    // Opens `path` for appending; false (logged) when it cannot be opened.
    [[nodiscard]] bool Open(const std::string& path);
    void Close();
    bool isOpen() const { return file_ != nullptr; }
    void Append(const sdk::native::CallRecord& call);
    // The JSON line for a call (without the newline).
    static std::string Format(const sdk::native::CallRecord& call);

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> file_;
};

}  // namespace host
