/*
 * Brings the SDK up and holds its shared static state. Init does what can be done at once:
 * settings, launch counter, saved identity and the persistent object. It then starts
 * StartupRoutine, which waits for consent, the advertising id and the remote configuration before
 * it starts ads and attribution and sets `initialized`. Identity values live in Prefs, with a JSON
 * copy written by SaveSettings and read back by LoadSettings when Prefs has no device id.
 * Attribution answers that arrive early are held by RunAfterInit until `initialized` is set.
 * Native calls report failure through `ok`; here it is logged and start-up continues.
 */
#include "sdk/PelloraManager.h"

#include <fnmatch.h>

#include <chrono>
#include <cmath>
#include <filesystem>

#include "engine/core/AtomicFile.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/prefs/Prefs.h"
#include "engine/time/Time.h"
#include "sdk/GdprManager.h"
#include "sdk/PelloraAdjust.h"
#include "sdk/PelloraAds.h"
#include "sdk/PelloraConfig.h"
#include "sdk/PelloraCrossPromo.h"
#include "sdk/PelloraDebug.h"
#include "sdk/PelloraOfflineManager.h"
#include "sdk/PelloraRemoteConfig.h"
#include "sdk/SdkFiles.h"
#include "sdk/SdkSettings.h"

using engine::Log;
using engine::Prefs;

std::string PelloraConfig::gameId;

namespace {
// Takes its argument by value and edits that copy, so "1-2" gives "12" and the caller's string
// stays as it was.
std::string WithoutDashes(std::string s) {
    std::erase(s, '-');
    return s;
}
const char* const kZeroGuid = "00000000-0000-0000-0000-000000000000";
}  // namespace

std::string PelloraManager::pelloraVersion = WithoutDashes("30-04-2025");
engine::Ref<PelloraManager> PelloraManager::instance;
std::optional<PelloraSavedSettings> PelloraManager::pelloraSavedSettings;
bool PelloraManager::initialized = false;
bool PelloraManager::initStarted = false;
std::string PelloraManager::trackingPopupStatus;
std::string PelloraManager::googleCMPPopupStatus;
std::string PelloraManager::FCMTokenFromIos;
PelloraStopwatch PelloraManager::stopwatch;
RemoteGameConfig PelloraManager::remoteConfig;
int PelloraManager::framesCountFPS = 0;
int PelloraManager::timePause = 0;
std::string PelloraManager::appVersion;
std::string PelloraManager::sessionId;
std::string PelloraManager::device;
std::string PelloraManager::deviceId;
std::string PelloraManager::deviceIDFA;
std::string PelloraManager::deviceOS;
std::string PelloraManager::country;
std::string PelloraManager::countryCode;
std::string PelloraManager::liveVersion;
std::string PelloraManager::pelloraSavePath;
bool PelloraManager::_level_started = false;
std::string PelloraManager::source;
std::string PelloraManager::campaign;
std::string PelloraManager::creative;
std::string PelloraManager::tracker;
std::string PelloraManager::externalDeviceId;
std::string PelloraManager::sourceAppId;
std::string PelloraManager::installStore;
std::string PelloraManager::NimbrelSchema;
std::string PelloraManager::NimbrelHost;
std::string PelloraManager::NimbrelPort;
std::string PelloraManager::NimbrelKey;
// ResetForTests repeats this default; change both together, or tests will run with a different
// wait than the game.
float PelloraManager::offlineWaitForSeconds = 10.f;
int PelloraManager::firstGameInstallTime = 0;
std::string PelloraManager::firstGameInstallAppVersion;
bool PelloraManager::noAds = false;
bool PelloraManager::blockFraudEvents = false;
std::string PelloraManager::appToken;
int PelloraManager::gameStartCount = 0;
bool PelloraManager::isLoadTimeAlreadySent = false;
const std::string PelloraManager::PELLORA_GAME_START_COUNT = "pellora_game_start_count";
std::optional<PelloraCrossPromoData> PelloraManager::promoData;
bool PelloraManager::crossPromoAvailable = false;

void PelloraManager::ResetForTests() {
    // The object can be destroyed only while an engine is running; without one, just the reference
    // is dropped by the Reset that follows.
    if (auto* m = instance.Get(); m && engine::Engine::HasCurrent()) engine::DestroyImmediate(m->gameObject());
    instance.Reset();
    pelloraSavedSettings.reset();
    initialized = initStarted = false;
    trackingPopupStatus.clear();
    googleCMPPopupStatus.clear();
    FCMTokenFromIos.clear();
    remoteConfig = {};
    framesCountFPS = timePause = 0;
    appVersion = sessionId = device = deviceId = deviceIDFA = deviceOS = "";
    country = countryCode = liveVersion = pelloraSavePath = "";
    _level_started = false;
    source = campaign = creative = tracker = externalDeviceId = sourceAppId = installStore = "";
    NimbrelSchema = NimbrelHost = NimbrelPort = NimbrelKey = "";
    offlineWaitForSeconds = 10.f;
    firstGameInstallTime = 0;
    firstGameInstallAppVersion.clear();
    noAds = blockFraudEvents = false;
    appToken.clear();
    gameStartCount = 0;
    isLoadTimeAlreadySent = false;
    promoData.reset();
    crossPromoAvailable = false;
    PelloraDebug::_lastEventTimestamp = 0.f;
    PelloraDebug::_exceptionList.clear();
    PelloraAdjust::adjustInstance.Reset();
    PelloraRemoteConfig::ResetForTests();
    PelloraOfflineManager::ResetForTests();
    PelloraLocalization::ResetForTests();
    PelloraCrossPromo::ResetForTests();
    ResetPingForTests();
    PelloraAds::ResetForTests();
}

// ---- start-up ----

void PelloraManager::StartupIdentity() {
    // Launch counter.
    gameStartCount = Prefs::GetInt(PELLORA_GAME_START_COUNT, 0) + 1;
    // Saved at once, so a launch that ends early in start-up is still counted.
    Prefs::SetInt(PELLORA_GAME_START_COUNT, gameStartCount);
    Prefs::Save();
    // Older key names move to the current ones (overwriting them).
    if (Prefs::HasKey("first_game_install_version")) {
        Prefs::SetString("pellora_init_app_version", Prefs::GetString("first_game_install_version", ""));
        Prefs::DeleteKey("first_game_install_version");
    }
    if (Prefs::HasKey("first_game_install_time")) {
        Prefs::SetInt("pellora_init_install_time", Prefs::GetInt("first_game_install_time", 0));
        Prefs::DeleteKey("first_game_install_time");
    }
    Prefs::Save();
    // Comes after the older keys have moved, so an install time carried over from them wins over
    // the current time. Once written, the value is kept on later launches.
    if (!Prefs::HasKey("pellora_init_install_time")) {
        Prefs::SetInt("pellora_init_install_time", CurrentTimestampInSeconds());
        Prefs::Save();
    }
    // On a fresh install the version is still empty here, because its key is first written in
    // StartupRoutine, once the remote configuration has had its say on the version.
    firstGameInstallAppVersion = Prefs::GetString("pellora_init_app_version", "");
    firstGameInstallTime = Prefs::GetInt("pellora_init_install_time", 0);
}

void PelloraManager::Init() {
    // initStarted guards against a second call, while `initialized` is set much later, at the end
    // of start-up. Code that needs the remote configuration must wait for the latter.
    if (initStarted) return;
    initStarted = true;
    // Runs until StartupRoutine is done, so the load time reported with "app_start" includes the
    // time the player spends on the consent popup.
    stopwatch.Start();

    // main() loads the settings (with any override) before the game starts; a program that did
    // not still gets the embedded ones.
    if (sdk::SdkSettings::Current().gameId.empty())
        (void)sdk::SdkSettings::Load(engine::Paths::ContentPath("sdk/PelloraSdkSettings.json"), "");
    const sdk::SdkSettings& settings = sdk::SdkSettings::Current();
    PelloraConfig::gameId = settings.gameId;
    appToken = settings.appToken;
    GdprManager::gdprTermOfUseLink = settings.gdprTermOfUseLink;
    GdprManager::gdprPrivacyPolicyLink = settings.gdprPrivacyPolicyLink;

    StartupIdentity();
    pelloraSavePath = engine::Paths::PersistentDataPath() + "/PelloraSettings.json";

    engine::GameObject* go = engine::GameObject::Create("[Pellora]");
    // StartupRoutine and the log hook belong to this object, so it has to outlive the scene it was
    // created in.
    engine::DontDestroyOnLoad(go);
    instance = go->AddComponent<PelloraManager>();

    PelloraAds::LoadRevenueData();

    // Gives the optional a value first, since LoadSettings leaves it untouched when there is no
    // file or Prefs already has a device id.
    pelloraSavedSettings = PelloraSavedSettings{};
    // Must run before the reads below, which would otherwise miss restored values, and before a
    // new device id is stored, because that key makes LoadSettings skip the file.
    LoadSettings();

    deviceId = Prefs::GetString("pellora_deviceId", "");
    source = Prefs::GetString("pellora_source", "");
    campaign = Prefs::GetString("pellora_campaign", "");
    creative = Prefs::GetString("pellora_creative", "");
    tracker = Prefs::GetString("pellora_tracker", "");
    externalDeviceId = Prefs::GetString("pellora_externalDeviceId", "");
    sourceAppId = Prefs::GetString("pellora_sourceAppId", "");
    noAds = Prefs::GetInt("pellora_noads", 0) == 1;
    appVersion = settings.appVersion;
    device = sdk::DeviceModel();

    // Tests for an empty value rather than a missing key, as LoadSettings may have restored an
    // empty id. SaveSettings then writes the new id to both Prefs and the JSON copy.
    if (deviceId.empty()) {
        Prefs::SetString("pellora_deviceId", sdk::DeviceUniqueIdentifier());
        SaveSettings();
        deviceId = Prefs::GetString("pellora_deviceId", "");
    }
    deviceOS = sdk::OperatingSystem();

    if (auto r = firebaseWrapper.CallStatic("firebaseNotifications"); !r.ok) Log::Error("[Pellora] {}", r.error);
    if (auto r = pelloraJava.CallStatic<std::string>("getInstallStore"); r.ok) {
        installStore = r.value;
    } else {
        Log::Error("[Pellora] {}", r.error);
    }

    // The rest takes many frames, so Init returns before ads, session and remote values are ready.
    instance->StartRoutine(StartupRoutine());
}

// Starts the native lookup and polls its busy flag once a frame. A flag that cannot be read ends
// the polling, but the id is still asked for afterwards; if that fails too, deviceIDFA gets
// kZeroGuid, so it is not left empty.
engine::Routine PelloraManager::AdvertisingIdRoutine() {
    if (auto r = pelloraJava.CallStatic("determineAdvertisingInfo"); !r.ok) Log::Error("[Pellora] {}", r.error);
    for (;;) {
        auto busy = pelloraJava.GetStatic<bool>("CheckIdfa");
        if (!busy.ok) {
            Log::Error("[Pellora] {}", busy.error);
            break;
        }
        if (!busy.value) break;
        co_await engine::NextFrame();
    }
    auto idfa = pelloraJava.GetStatic<std::string>("IDFA");
    if (idfa.ok) {
        deviceIDFA = idfa.value;
    } else {
        deviceIDFA = kZeroGuid;
        Log::Error("[Pellora] {}", idfa.error);
    }
}

engine::Routine PelloraManager::StartupRoutine() {
    // 1. Consent popup; the platform side answers through GooleCMPCallback.
    if (auto r = pelloraJava.CallStatic("ShowGoogleCMPPopup"); !r.ok) Log::Error("[Pellora] {}", r.error);
    // The status must be exactly "Done"; other answers are stored by GooleCMPCallback but keep
    // start-up waiting.
    co_await engine::WaitUntil([] { return googleCMPPopupStatus == "Done"; });
    // 2. Advertising id.
    co_await AdvertisingIdRoutine();
    // 3-4. Remote configuration. Its completion is checked every frame (rather than every 0.1 s)
    // so a prompt server does not cost start-up a tenth of a second.
    CrashlyticsCustomKey("app_init", "");
    // Started as a routine of its own and not awaited: start-up goes on as soon as the
    // `initialized` flag of PelloraRemoteConfig is set, whether or not that routine has finished.
    instance->StartRoutine(PelloraRemoteConfig::RemoteConfigRoutine());
    co_await engine::WaitUntil([] { return PelloraRemoteConfig::initialized; });
    // 5. Cross promotion.
    PelloraCrossPromo::Init();
    CrashlyticsCustomKey("remote_config_init", "");
    // 6. Versions and country.
    if (!PelloraRemoteConfig::version.empty()) appVersion = PelloraRemoteConfig::version;
    firstGameInstallAppVersion = appVersion;
    // The key is written on the first start that gets this far and then left alone, so it keeps
    // the version the game was first run with.
    if (!Prefs::HasKey("pellora_init_app_version")) Prefs::SetString("pellora_init_app_version", appVersion);
    Prefs::Save();
    country = PelloraRemoteConfig::country;
    countryCode = PelloraRemoteConfig::countryCode;
    liveVersion = PelloraRemoteConfig::gameSettings.live_version;
    // 7. Native session and cloud endpoint.
    if (auto r = pelloraJava.CallStatic("Init", appToken, PelloraConfig::gameId); !r.ok)
        Log::Error("[Pellora] {}", r.error);
    // Asked for after the native "Init" call above; on failure sessionId stays empty and start-up
    // continues.
    if (auto r = pelloraJava.CallStatic<std::string>("getSessionId"); r.ok) {
        sessionId = r.value;
    } else {
        Log::Error("[Pellora] {}", r.error);
    }
    NimbrelSchema = PelloraRemoteConfig::gameSettings.nimbrel_schema;
    NimbrelHost = PelloraRemoteConfig::gameSettings.nimbrel_host;
    NimbrelPort = PelloraRemoteConfig::gameSettings.nimbrel_port;
    NimbrelKey = PelloraRemoteConfig::gameSettings.nimbrel_key;
    // 8. Attribution and social SDK.
    if (!PelloraRemoteConfig::gameSettings.adjust_id.empty()) PelloraAdjust::Init();
    CrashlyticsCustomKey("adjust_init", "");
    // As with adjust_id above, an empty id in the remote settings means that this SDK is not
    // started at all.
    if (!PelloraRemoteConfig::gameSettings.facebook_id.empty()) {
        if (auto r = pelloraJava.CallStatic("initializeFB"); !r.ok) Log::Error("[Pellora] {}", r.error);
    }
    // 9. Ads; stored configurations of older versions go.
    PelloraAds::Init();
    RemoveUnusedFiles(engine::Paths::PersistentDataPath(), "GameConfig_*", false);
    // 10-11.
    initialized = true;
    // `initialized` is already true at this point, which lets the work held by RunAfterInit run
    // from its next check on.
    stopwatch.Stop();
    CrashlyticsCustomKey("app_start", deviceId);
    SendEvent("app_start", pelloraVersion + "; Load time: " + std::to_string(stopwatch.ElapsedMilliseconds()) + "ms");
    // 12-13.
    CrashlyticsCustomKey("app_store", installStore);
    SendEvent("app_store", installStore, false);
    std::string fcm;
    if (auto r = firebaseWrapper.CallStatic<std::string>("getFcmTokeForPelloraAnalytic"); r.ok) {
        fcm = r.value;
    } else {
        Log::Error("[Pellora] {}", r.error);
    }
    // Sent even when the token could not be read; the event then carries an empty string.
    SendEvent("fcm_token", fcm);
    // 14-15.
    if (instance) instance->StartRoutine(PingRoutine());
    if (PelloraRemoteConfig::gameInternalSettings.offline_time_enabled) OfflineTimePingRoutine();
    SendEventAfterInit("ads_timing_config", PelloraRemoteConfig::statusOfAdsTimeConfig);
}

// ---- operations ----

void PelloraManager::NoAds() {
    // The flag stops interstitials at once, while the preference makes the choice last. The
    // preference has to be set before SaveSettings, which builds the JSON copy from Prefs.
    noAds = true;
    Prefs::SetInt("pellora_noads", 1);
    SaveSettings();
    PelloraAds::HideBanner();
    SendEventAfterInit("enable_noads", "");
}

void PelloraManager::DisableNoAds() {
    // Interstitials and the banner are initialized again because, with the flag cleared,
    // ShowInterstitial passes requests on to PelloraAds.
    noAds = false;
    Prefs::SetInt("pellora_noads", 0);
    SaveSettings();
    PelloraAds::InitInterstitial();
    PelloraAds::InitializeBanner();
    SendEventAfterInit("disable_noads", "");
}

void PelloraManager::ShowBanner() {
    SendEventAfterInit("banner_start", "");
    PelloraAds::ShowBanner();
}

void PelloraManager::HideBanner() { PelloraAds::HideBanner(); }

bool PelloraManager::ShowInterstitial(const std::string& placement) {
    if (noAds) return false;
    return PelloraAds::ShowInterstitial(placement, nullptr);
}

bool PelloraManager::ShowInterstitial(const std::string& placement, std::function<void()> cb) {
    // The callback runs right away, inside this call, so a game that continues from it is not left
    // hanging when ads are off. The result is still false because no ad was shown.
    if (noAds) {
        if (cb) cb();
        return false;
    }
    return PelloraAds::ShowInterstitial(placement, std::move(cb));
}

bool PelloraManager::InterstitialAvailable(const std::string& placement) {
    if (noAds) return false;
    return PelloraAds::InterstitialAvailable(placement);
}

// noAds is deliberately not consulted here or in ShowRewarded, so rewarded ads stay on offer after
// NoAds.
bool PelloraManager::RewardedAvailable(const std::string& placement) {
    return PelloraAds::RewardedAvailable(placement);
}

// Reports whether an ad was ready when the game offered its button: "rew_pre" if so, "rew_nofill"
// if not. It does not show an ad.
void PelloraManager::RewardedButtonActive(const std::string& placement) {
    SendAdEvent(PelloraAds::RewardedAvailable(placement) ? "rew_pre" : "rew_nofill", placement, placement, true);
}

void PelloraManager::ShowRewarded(const std::string& placement, std::function<void(bool)> cb) {
    PelloraAds::ShowRewarded(placement, std::move(cb));
}

void PelloraManager::ShowRatePopup() {
    if (auto r = pelloraJava.CallStatic("showRatePopup"); !r.ok) Log::Error("[Pellora] {}", r.error);
}

std::string PelloraManager::GetLocalizedText(const std::string& key, PelloraLocalization::Value val1,
                                             PelloraLocalization::Value val2, PelloraLocalization::Value val3,
                                             PelloraLocalization::Value val4, PelloraLocalization::Value val5) {
    return PelloraLocalization::GetLocalizedText(key, val1, val2, val3, val4, val5);
}

void PelloraManager::OverrideLanguage(PelloraLanguages language) { PelloraLocalization::OverrideLanguage(language); }

// True means that no source is stored yet. It reads Prefs and not the `source` field, so it also
// works before Init has filled that field.
bool PelloraManager::CheckSource() { return Prefs::GetString("pellora_source", "").empty(); }

bool PelloraManager::IsDebuggable() { return PelloraRemoteConfig::debug; }

int PelloraManager::CurrentTimestampInSeconds() {
    // Microseconds are rounded, not cut off: 1,500,000 gives 1.5 and then 2, while 2,500,000 gives
    // 2.5 and also 2, the even neighbour.
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
                  .count();
    // nearbyint rounds to nearest with ties to even in the default rounding mode.
    return static_cast<int>(std::nearbyint(static_cast<double>(us) / 1e6));
}

// A failed call gives 0, which a caller cannot tell from a real sequence number of 0.
int PelloraManager::eventSeq() {
    auto r = pelloraJava.CallStatic<int32_t>("getEventSeq");
    if (!r.ok) Log::Error("[Pellora] {}", r.error);
    return r.ok ? r.value : 0;
}

// Looks at the regular files directly in `path`, not in its subfolders. An error while listing or
// removing ends the whole pass and is logged, so the remaining files wait for the next start.
void PelloraManager::RemoveUnusedFiles(const std::string& path, const std::string& pattern, bool forceDelete) {
    namespace fs = std::filesystem;
    // The application's own version: the stored configuration is named after it.
    const std::string& version = sdk::SdkSettings::Current().appVersion;
    try {
        for (const fs::directory_entry& e : fs::directory_iterator(path)) {
            if (!e.is_regular_file()) continue;
            std::string name = e.path().filename().string();
            // The pattern is the SDK's own ("GameConfig_*"): '*' and '?' as the shell reads them,
            // backslashes taken literally, a leading dot matched like any other character.
            if (fnmatch(pattern.c_str(), name.c_str(), FNM_NOESCAPE) != 0) continue;
            std::string full = e.path().string();
            // With version "1.2", "GameConfig_1.1" is removed and "GameConfig_1.2" stays. An empty
            // version is found in every path, so nothing is removed then unless forceDelete is
            // set.
            if (forceDelete || full.find(version) == std::string::npos) fs::remove(e.path());
        }
    } catch (const std::exception& ex) {
        Log::Error("[Pellora] GameConfig problem: {}", ex.what());
    }
}

// ---- settings file ----

namespace {
const std::string& SavePath() {
    // Filled on first use, so settings can be saved or loaded before Init has set the path, or
    // after ResetForTests has cleared it.
    if (PelloraManager::pelloraSavePath.empty())
        PelloraManager::pelloraSavePath = engine::Paths::PersistentDataPath() + "/PelloraSettings.json";
    return PelloraManager::pelloraSavePath;
}
}  // namespace

// Copies from Prefs and not from the static fields, so a caller must store its changes in Prefs
// first or they will be missing from the file.
void PelloraManager::SaveSettings() {
    Prefs::Save();
    PelloraSavedSettings s;
    s.deviceId = Prefs::GetString("pellora_deviceId", "");
    s.source = Prefs::GetString("pellora_source", "");
    s.campaign = Prefs::GetString("pellora_campaign", "");
    s.creative = Prefs::GetString("pellora_creative", "");
    s.tracker = Prefs::GetString("pellora_tracker", "");
    s.externalDeviceId = Prefs::GetString("pellora_externalDeviceId", "");
    s.sourceAppId = Prefs::GetString("pellora_sourceAppId", "");
    s.offlineTime = Prefs::GetFloat("pellora_offlineTime", 0.f);
    s.level = Prefs::GetInt("pellora_level", 0);
    s.stage = Prefs::GetInt("pellora_stage", 0);
    s.trackingPopupShown = Prefs::GetInt("pellora_trackingPopupShown", 0) == 1;
    s.registeredSKAD = Prefs::GetInt("pellora_registeredSKAD", 0) == 1;
    s.noads = Prefs::GetInt("pellora_noads", 0) == 1;
    std::string error;
    // A failed write is only logged: Prefs was saved above and still holds the values, and the
    // copy in memory is updated regardless.
    if (!engine::WriteFileAtomically(SavePath(), s.ToJson(), &error)) Log::Error("Setting save exception: {}", error);
    pelloraSavedSettings = s;
}

void PelloraManager::LoadSettings() {
    const std::string& path = SavePath();
    if (!sdk::FileExists(path)) return;
    try {
        std::string error;
        auto text = sdk::ReadFile(path, &error);
        // Thrown to reach the catch below, so an unreadable file is logged the same way as a parse
        // error and start-up goes on with what Prefs has.
        if (!text) throw std::runtime_error(error);
        std::optional<PelloraSavedSettings> s = PelloraSavedSettings::FromJson(*text);
        // A stored device id means Prefs is intact and wins over the file. The file matters when
        // Prefs was lost, and then it restores identity, progress and the ad choice together.
        if (!s || Prefs::HasKey("pellora_deviceId")) return;
        Prefs::SetString("pellora_deviceId", s->deviceId);
        Prefs::SetString("pellora_source", s->source);
        Prefs::SetString("pellora_campaign", s->campaign);
        Prefs::SetString("pellora_creative", s->creative);
        Prefs::SetString("pellora_tracker", s->tracker);
        Prefs::SetString("pellora_externalDeviceId", s->externalDeviceId);
        Prefs::SetString("pellora_sourceAppId", s->sourceAppId);
        Prefs::SetFloat("pellora_offlineTime", s->offlineTime);
        Prefs::SetInt("pellora_level", s->level);
        Prefs::SetInt("pellora_stage", s->stage);
        Prefs::SetInt("pellora_trackingPopupShown", s->trackingPopupShown ? 1 : 0);
        Prefs::SetInt("pellora_registeredSKAD", s->registeredSKAD ? 1 : 0);
        Prefs::SetInt("pellora_noads", s->noads ? 1 : 0);
        Prefs::Save();
        pelloraSavedSettings = *s;
    } catch (const std::exception& e) {
        Log::Error("Error loading settings from JSON: {}", e.what());
    }
}

namespace {
template <class F>
void RunAfterInit(F work) {
    // Without a running engine there is nothing to wait on, so the work is dropped.
    if (!engine::Engine::HasCurrent()) return;
    // The lambda captures nothing and receives the work as a parameter, because parameters are
    // kept in the coroutine's frame. Captures would live in the lambda object, which is gone when
    // RunAfterInit returns, long before the wait ends.
    auto routine = [](F w) -> engine::Routine {
        co_await engine::WaitUntil([] { return PelloraManager::initialized; });
        try {
            w();
        } catch (...) {
            // Identity updates that fail are dropped; the next attribution answer retries them.
        }
    };
    engine::Engine::Current().routines().Start(routine(std::move(work)), PelloraManager::instance.Get());
}
}  // namespace

void PelloraManager::SendAttribution(const std::string& src, const std::string& camp, const std::string& cre,
                                     const std::string& trackerToken, const std::string& extDeviceId,
                                     const std::string& addGroup) {
    // The arguments are captured by copy, since the references may be dead when the work runs.
    // Waiting also keeps Init from overwriting these fields with older values from Prefs.
    RunAfterInit([=] {
        source = src;
        campaign = camp;
        creative = cre;
        tracker = trackerToken;
        externalDeviceId = extDeviceId;
        sourceAppId = addGroup;
        Prefs::SetString("pellora_source", source);
        Prefs::SetString("pellora_campaign", campaign);
        Prefs::SetString("pellora_creative", creative);
        Prefs::SetString("pellora_tracker", tracker);
        Prefs::SetString("pellora_externalDeviceId", externalDeviceId);
        Prefs::SetString("pellora_sourceAppId", sourceAppId);
        SaveSettings();
    });
}

void PelloraManager::SendConversionData(const std::map<std::string, ConversionValue>& map,
                                        const std::string& conversionData) {
    RunAfterInit([map, conversionData] {
        SendEvent("conversion_data", conversionData);
        auto text = [](const ConversionValue& v) {
            return std::visit(
                [](const auto& x) -> std::string {
                    using T = std::decay_t<decltype(x)>;
                    // Booleans need their own branch because JSON would give "true" where "True"
                    // is wanted. The remaining types use their JSON form, so the number 5 becomes
                    // "5".
                    if constexpr (std::is_same_v<T, std::string>)
                        return x;
                    else if constexpr (std::is_same_v<T, bool>)
                        return x ? "True" : "False";
                    else
                        return sdk::DumpCompact(sdk::Json(x));
                },
                v);
        };
        // "media_source" wins and "af_status" is the fallback, so a map with just "af_status" set
        // to "Organic" gives the source "Organic". With neither key the previous source stays and
        // is stored again.
        if (auto it = map.find("media_source"); it != map.end())
            source = text(it->second);
        else if (auto st = map.find("af_status"); st != map.end())
            source = text(st->second);
        if (auto it = map.find("campaign"); it != map.end()) campaign = text(it->second);
        Prefs::SetString("pellora_source", source);
        Prefs::SetString("pellora_campaign", campaign);
        SaveSettings();
    });
}

// ---- platform callbacks and component ----

void PelloraManager::TrackingPopupCallback(const std::string& status) { trackingPopupStatus = status; }
void PelloraManager::GooleCMPCallback(const std::string& status) { googleCMPPopupStatus = status; }
void PelloraManager::GetFcmTokenFromIos(const std::string& fcm_token) { FCMTokenFromIos = fcm_token; }

// Names are compared exactly, so the platform side must send "GooleCMPCallback" in this very
// spelling, or start-up keeps waiting for consent. False tells the caller that the method is not
// handled here.
bool PelloraManager::OnMessage(std::string_view method, const std::string& argument) {
    if (method == "GooleCMPCallback")
        GooleCMPCallback(argument);
    else if (method == "TrackingPopupCallback")
        TrackingPopupCallback(argument);
    else if (method == "GetFcmTokenFromIos")
        GetFcmTokenFromIos(argument);
    else
        return false;
    return true;
}

// The handle is kept so that OnDisable can remove this same hook; exceptions logged while the
// component is disabled are not forwarded by it.
void PelloraManager::OnEnable() { logHook_ = Log::AddHook(&PelloraDebug::OnEngineLog, engine::LogLevel::Exception); }

void PelloraManager::OnDisable() {
    if (logHook_) Log::RemoveHook(logHook_);
    // Zero marks that no hook is held, so a repeated OnDisable does not remove a handle twice.
    logHook_ = 0;
    PelloraOfflineManager::CancelOfflineTask();
}

// A plain count of frames since it was last set to 0; no rate is worked out here.
void PelloraManager::Update() { ++framesCountFPS; }
