/*
 * Checks an address and hands it to the platform through a static native call. A refused address
 * is logged as a warning, a failed call as an error, and both return false.
 */
#include "sdk/PlatformUrl.h"

#include "engine/core/Log.h"
#include "sdk/native/NativeBridge.h"

namespace sdk {

bool IsOpenableUrl(const std::string& url) {
    size_t rest = 0;
    if (url.rfind("https://", 0) == 0)
        rest = 8;
    else if (url.rfind("http://", 0) == 0)
        rest = 7;
    else
        return false;
    if (url.size() <= rest || url[rest] == '/') return false;
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7F) return false;
    return true;
}

bool OpenURL(const std::string& url) {
    if (!IsOpenableUrl(url)) {
        engine::Log::Warning("[Pellora] not opening '{}': only http and https addresses are opened", url);
        return false;
    }
    static const native::NativeClass intent("android.content.Intent");
    auto r = intent.CallStatic("openUrl", url);
    if (!r.ok) engine::Log::Error("[Pellora] {}", r.error);
    return r.ok;
}

}  // namespace sdk
