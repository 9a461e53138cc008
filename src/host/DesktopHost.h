// Desktop stand-ins for the platform side the SDK calls: the three platform classes registered
// in the native bridge, an attribution SDK answering from the SDK settings, and the native call log.
//
// main() calls, before the game starts the SDK:
//   host::ConfigureFromCommandLine(options.sdkConfig, options.nativeLog);
#pragma once
#include <cstdint>
#include <string>

namespace host {

// Loads the SDK settings (content/sdk/PelloraSdkSettings.json, overlaid by `sdkConfigPath` when
// given), installs the desktop host and opens the call log (when `nativeLogPath` is given).
// False (logged) when a settings file is unreadable or invalid; the host is installed anyway
// with the settings that could be read, so the game still runs.
[[nodiscard]] bool ConfigureFromCommandLine(const std::string& sdkConfigPath, const std::string& nativeLogPath);

// Registers every platform method and field and the attribution stand-in, answering from the
// current SDK settings. `nativeLogPath` "" = no call log. Safe to call again (replaces the host).
void InstallDesktopHost(const std::string& nativeLogPath = "");
void UninstallDesktopHost();

// Observable state of the stand-ins (tests).
struct DesktopHostState {
    std::string sessionId;
    int32_t eventSeq = 0;
    int sessionCount = 0;
    uint64_t idfaBusyUntilFrame = 0;
    int urlsOpened = 0;
    int consentFormsShown = 0;
    bool adMediationConsent = false;
};
DesktopHostState& HostState();

// Unix time (s) at which this process started.
int32_t ProcessStartTimestamp();

}  // namespace host
