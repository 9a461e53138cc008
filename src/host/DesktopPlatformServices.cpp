/*
 * Supplies the desktop side of three platform services: the language code, opening web addresses
 * and the mediation consent form. The bridge handlers pass their work to engine and host
 * functions, and a failed open goes back to the caller as a NativeError. Openings, shown forms and
 * the last consent given are recorded in HostState().
 */
#include "host/DesktopPlatformServices.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "engine/core/Locale.h"
#include "engine/core/Log.h"
#include "host/DesktopHost.h"
#include "sdk/PlatformUrl.h"
#include "sdk/SdkSettings.h"

extern char** environ;

namespace host {

using sdk::native::Arg;
using sdk::native::Args;
using sdk::native::ExpectArgCount;
using sdk::native::Value;

// True means that the opener was started, not that the page opened: its exit status is collected
// but not looked at.
bool OpenUrlWithDesktop(const std::string& program, const std::string& url) {
    if (!sdk::IsOpenableUrl(url)) {
        engine::Log::Warning("[Host] refused to open '{}': not an http or https address", url);
        return false;
    }
    if (program.empty()) {
        engine::Log::Warning("[Host] no URL opener is set; not opening {}", url);
        return false;
    }
    // The argument list must end with a null pointer. The casts only fit the C signature, since
    // the strings are not modified.
    std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    // posix_spawnp returns the error number itself, so the message is built from rc and not from
    // errno.
    if (rc != 0) {
        engine::Log::Error("[Host] cannot start {} to open {}: {}", program, url, std::strerror(rc));
        return false;
    }
    engine::Log::Info("[Host] opening {} with {}", url, program);
    // The opener may outlive this call by seconds (a browser start); reap it off the main thread.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    ++HostState().urlsOpened;
    return true;
}

void RegisterPlatformServices(sdk::native::NativeRegistry& r) {
    r.RegisterMethod("java.util.Locale", "getLanguage", [](const Args& a) {
        ExpectArgCount(a, 0);
        std::string code = engine::LocaleLanguageCode(engine::ProcessLocale());
        // An empty language code becomes "en", so the caller gets a usable code.
        return Value(code.empty() ? std::string("en") : code);
    });
    r.RegisterMethod("android.content.Intent", "openUrl", [](const Args& a) {
        ExpectArgCount(a, 1);
        const std::string& url = Arg<std::string>(a, 0, "url");
        if (!OpenUrlWithDesktop(sdk::SdkSettings::Current().urlOpener, url))
            throw sdk::native::NativeError{"the address could not be opened"};
        return Value(std::monostate{});
    });
}

bool DesktopAdConsent::IsConsentRegion() const { return sdk::SdkSettings::Current().adConsentRegion; }

void DesktopAdConsent::ShowConsentFormForExistingUser(std::function<void()> completed) {
    engine::Log::Info("[Host] ad-mediation consent form shown for an existing user");
    ++HostState().consentFormsShown;
    // Runs before this method returns, so callers must be ready for it during the call. Calling an
    // empty std::function would throw, hence the test.
    if (completed) completed();
}

void DesktopAdConsent::SetHasUserConsent(bool consent) { HostState().adMediationConsent = consent; }

}  // namespace host
