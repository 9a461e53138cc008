#include "host/DesktopHost.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/time/Time.h"
#include "host/DesktopAdMediation.h"
#include "host/DesktopAttribution.h"
#include "host/DesktopPlatformServices.h"
#include "host/NativeCallLog.h"
#include "sdk/SdkFiles.h"
#include "sdk/SdkSettings.h"
#include "sdk/native/NativeBridge.h"
#include "sdk/native/NativeMessages.h"

namespace host {

using sdk::native::Arg;
using sdk::native::Args;
using sdk::native::ExpectArgCount;
using sdk::native::Value;

namespace {

const char* const kJava = "com.Pellora.PelloraJava";
const char* const kActivity = "com.Pellora.PelloraActivity";
const char* const kFirebase = "com.firebase.wrapper.FirebaseJavaWrapper";

// Created on first use and shared by the registry observer and AppendToCallLog, so both write to
// the same file in call order.
NativeCallLog& CallLog() {
    static NativeCallLog log;
    return log;
}

// Builds a version 4 GUID from two 64-bit random numbers. The literal 4 is the version digit, and
// 0x8000 with 14 random bits makes the fourth group start with 8, 9, a or b. The text is 36
// characters, so the buffer holds 37 with the terminator.
std::string RandomGuid() {
    static std::mt19937_64 rng{std::random_device{}()};
    uint64_t a = rng(), b = rng();
    char buf[37];
    std::snprintf(buf, sizeof buf, "%08x-%04x-4%03x-%04x-%012llx", static_cast<unsigned>(a >> 32),
                  static_cast<unsigned>((a >> 16) & 0xFFFF), static_cast<unsigned>(a & 0xFFF),
                  static_cast<unsigned>(0x8000 | ((b >> 48) & 0x3FFF)),
                  static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFull));
    return buf;
}

// A stable advertising id for this device when the settings give none.
std::string DerivedAdvertisingId() {
    std::string h = sdk::DeviceUniqueIdentifier();
    // Pads or cuts to exactly 32 characters, so the 8-4-4-4-12 slices below are full and no substr
    // starts past the end.
    h.resize(32, '0');
    return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" +
           h.substr(20, 12);
}

// Zero before an engine exists, so handlers can be called that early.
uint64_t FrameCount() { return engine::Engine::HasCurrent() ? engine::Time::frameCount() : 0; }

Value None() { return std::monostate{}; }

void RegisterJava(sdk::native::NativeRegistry& r) {
    r.RegisterMethod(kJava, "Init", [](const Args& a) {
        ExpectArgCount(a, 2);
        Arg<std::string>(a, 0, "appToken");
        Arg<std::string>(a, 1, "gameId");
        // Each Init starts a new session: the id is replaced even if getSessionId already made
        // one. The event counter is not reset.
        HostState().sessionId = RandomGuid();
        ++HostState().sessionCount;
        return None();
    });
    r.RegisterMethod(kJava, "getSessionId", [](const Args& a) {
        ExpectArgCount(a, 0);
        // Asked before Init, this makes an id on demand and keeps it, so repeated calls agree. It
        // does not count as a session.
        if (HostState().sessionId.empty()) HostState().sessionId = RandomGuid();
        return Value(HostState().sessionId);
    });
    r.RegisterMethod(kJava, "SendEvent", [](const Args& a) {
        ExpectArgCount(a, 3);
        Arg<std::string>(a, 0, "eventName");
        Arg<std::string>(a, 1, "eventJson");
        Arg<std::string>(a, 2, "fps");
        // The event's contents are not kept here; only the counter moves, so getEventSeq gives 1
        // after the first event.
        ++HostState().eventSeq;
        return None();
    });
    r.RegisterMethod(kJava, "getEventSeq", [](const Args& a) {
        ExpectArgCount(a, 0);
        return Value(HostState().eventSeq);
    });
    r.RegisterMethod(kJava, "getInstallStore", [](const Args& a) {
        ExpectArgCount(a, 0);
        return Value(sdk::SdkSettings::Current().installStore);
    });
    r.RegisterMethod(kJava, "ShowGoogleCMPPopup", [](const Args& a) {
        ExpectArgCount(a, 0);
        // A setting of zero or less counts as 1, which keeps the `frames - 1` passed to Post from
        // going negative; a setting of 5 passes 4. Without an engine nothing is posted, but the
        // call still succeeds.
        int frames = std::max(1, sdk::SdkSettings::Current().consentFrames);
        if (engine::Engine::HasCurrent())
            sdk::native::NativeMessages::Post("[Pellora]", "GooleCMPCallback", "Done", frames - 1);
        return None();
    });
    r.RegisterMethod(kJava, "determineAdvertisingInfo", [](const Args& a) {
        ExpectArgCount(a, 0);
        // Stores the first frame at which CheckIdfa turns false. Called at frame 100 with a
        // setting of 5, CheckIdfa is true for frames 100 to 104 and false from 105. A setting of
        // zero or less is never busy.
        HostState().idfaBusyUntilFrame = FrameCount() + std::max(0, sdk::SdkSettings::Current().advertisingIdFrames);
        return None();
    });
    r.RegisterField(kJava, "CheckIdfa", [] { return Value(FrameCount() < HostState().idfaBusyUntilFrame); });
    r.RegisterField(kJava, "IDFA", [] {
        const sdk::SdkSettings& s = sdk::SdkSettings::Current();
        // Limited tracking wins over an id given in the settings: the caller gets the all-zero id
        // even when one is configured.
        if (s.limitAdTracking) return Value(std::string("00000000-0000-0000-0000-000000000000"));
        return Value(s.advertisingId.empty() ? DerivedAdvertisingId() : s.advertisingId);
    });
    // These calls have no desktop effect; they are registered so that the bridge finds them, and
    // they accept no arguments.
    for (const char* m : {"initializeFB", "showRatePopup"}) {
        r.RegisterMethod(kJava, m, [](const Args& a) {
            ExpectArgCount(a, 0);
            return None();
        });
    }
}

void RegisterActivity(sdk::native::NativeRegistry& r) {
    r.RegisterMethod(kActivity, "getApplicationStartTimestamp", [](const Args& a) {
        ExpectArgCount(a, 0);
        return Value(ProcessStartTimestamp());
    });
}

void RegisterFirebase(sdk::native::NativeRegistry& r) {
    r.RegisterMethod(kFirebase, "firebaseNotifications", [](const Args& a) {
        ExpectArgCount(a, 0);
        return None();
    });
    r.RegisterMethod(kFirebase, "getFcmTokeForPelloraAnalytic", [](const Args& a) {
        ExpectArgCount(a, 0);
        const std::string& t = sdk::SdkSettings::Current().fcmToken;
        // With no token in the settings, one is made from the first 12 characters of the device
        // identifier, so the caller gets a non-empty value.
        return Value(t.empty() ? "desktop-push-token-" + sdk::DeviceUniqueIdentifier().substr(0, 12) : t);
    });
    r.RegisterMethod(kFirebase, "crashlyticsCustomKey", [](const Args& a) {
        ExpectArgCount(a, 2);
        Arg<std::string>(a, 0, "key");
        Arg<std::string>(a, 1, "value");
        return None();
    });
    r.RegisterMethod(kFirebase, "firebaseLevelEnd", [](const Args& a) {
        ExpectArgCount(a, 1);
        Arg<int64_t>(a, 0, "level");
        return None();
    });
    r.RegisterMethod(kFirebase, "firebaseAdRevenue", [](const Args& a) {
        ExpectArgCount(a, 4);
        Arg<std::string>(a, 0, "adFormat");
        Arg<double>(a, 1, "revenue");
        Arg<std::string>(a, 2, "networkName");
        Arg<std::string>(a, 3, "adUnitId");
        return None();
    });
    r.RegisterMethod(kFirebase, "firebaseCustomLogEvent", [](const Args& a) {
        ExpectArgCount(a, 2);
        Arg<std::string>(a, 0, "eventName");
        Arg<sdk::native::Bundle>(a, 1, "bundle");
        return None();
    });
}

}  // namespace

DesktopHostState& HostState() {
    static DesktopHostState s;
    return s;
}

void AppendToCallLog(const sdk::native::CallRecord& call) { CallLog().Append(call); }

// Worked out once, on the first call, and cached. With btime 1700000000, a start of 12345 ticks
// and 100 ticks per second, the result is 1700000123; the integer division drops part seconds.
int32_t ProcessStartTimestamp() {
    static const int32_t start = [] {
        // starttime (field 22 of /proc/self/stat, clock ticks after boot) + boot time (btime).
        std::ifstream statFile("/proc/self/stat");
        std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
        std::ifstream sys("/proc/stat");
        std::string line;
        long long btime = 0;
        while (std::getline(sys, line))
            if (line.rfind("btime ", 0) == 0) btime = std::atoll(line.c_str() + 6);
        // The program name in field 2 may itself hold spaces or parentheses, so counting fields
        // from the start would go wrong. The last ')' ends that name; two characters further on,
        // field 3 begins.
        size_t close = stat.rfind(')');
        if (btime > 0 && close != std::string::npos) {
            std::istringstream rest(stat.substr(close + 2));
            std::string field;
            // The counter starts at 3 to match the real field numbers. If the text runs out before
            // field 22, the loop ends and the fallback below is used.
            for (int i = 3; i <= 22 && rest >> field; ++i)
                if (i == 22) return static_cast<int32_t>(btime + std::atoll(field.c_str()) / sysconf(_SC_CLK_TCK));
        }
        // Without usable /proc data this gives the time of the first call, not of the process
        // start.
        return static_cast<int32_t>(
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count());
    }();
    return start;
}

void InstallDesktopHost(const std::string& nativeLogPath) {
    auto& r = sdk::native::NativeRegistry::Get();
    // Drops the earlier registrations and resets the counters before registering again, so a
    // repeated install starts from a fresh state.
    r.Clear();
    HostState() = {};
    RegisterJava(r);
    RegisterActivity(r);
    RegisterFirebase(r);
    RegisterPlatformServices(r);
    sdk::AdConsentPlatform::Install(std::make_unique<DesktopAdConsent>());
    CallLog().Close();
    // The observer is set only once the file is open. If opening fails, the host is still
    // installed and appends are ignored.
    if (!nativeLogPath.empty() && CallLog().Open(nativeLogPath))
        r.SetObserver([](const sdk::native::CallRecord& c) { CallLog().Append(c); });
    sdk::AttributionSdk::Install(std::make_unique<DesktopAttribution>());
    sdk::AdMediationSdk::Install(std::make_unique<DesktopAdMediation>());
    sdk::PreBiddingSdk::Install(std::make_unique<DesktopPreBidding>());
    // Called for its cached value: if the clock fallback is needed, it is taken now, close to the
    // start, and not at some later first use.
    ProcessStartTimestamp();
}

void UninstallDesktopHost() {
    sdk::native::NativeRegistry::Get().Clear();
    sdk::AttributionSdk::Install(nullptr);
    sdk::AdMediationSdk::Install(nullptr);
    sdk::PreBiddingSdk::Install(nullptr);
    sdk::AdConsentPlatform::Install(nullptr);
    CallLog().Close();
}

bool ConfigureFromCommandLine(const std::string& sdkConfigPath, const std::string& nativeLogPath) {
    // The error is held until the host is installed, so a bad settings file changes only the
    // return value.
    auto error = sdk::SdkSettings::Load(engine::Paths::ContentPath("sdk/PelloraSdkSettings.json"), sdkConfigPath);
    InstallDesktopHost(nativeLogPath);
    return !error;
}

}  // namespace host
