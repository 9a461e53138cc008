/*
 * Turns game actions into analytics events and passes them to the Java side. The short overloads
 * and the level, stage, currency, progression, ad and purchase calls fill in defaults and end in
 * the one full SendEvent, which decides whether the event may go, adds the device, attribution and
 * install data held in PelloraManager's statics, and hands the JSON to SendEventAndroid. Events
 * sent before the SDK is initialised are dropped, except those queued through SendEventAfterInit.
 * LevelStart and StageStart store their numbers in preferences, and calls without an explicit
 * level or stage read them back. Some calls also report to Firebase or the attribution SDK
 * directly, outside that path.
 */
#include "sdk/PelloraPlatformManager.h"

#include <exception>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/routine/RoutineScheduler.h"
#include "sdk/JsonMembers.h"
#include "sdk/PelloraManager.h"
#include "sdk/PelloraRemoteConfig.h"
#include "sdk/PelloraSendEventJson.h"
#include "sdk/SdkFiles.h"
#include "sdk/SdkSettings.h"
#include "sdk/attribution/AttributionSdk.h"

using engine::Prefs;

sdk::native::NativeClass PelloraPlatformManager::pelloraJava("com.Pellora.PelloraJava");
sdk::native::NativeClass PelloraPlatformManager::pelloraActivity("com.Pellora.PelloraActivity");
sdk::native::NativeClass PelloraPlatformManager::firebaseWrapper("com.firebase.wrapper.FirebaseJavaWrapper");

namespace {
constexpr int kMaxContextLength = 10000;
// Events without a level or stage of their own carry the last one started, or 0 when none has been
// stored.
int StoredLevel() { return Prefs::GetInt("pellora_level", 0); }
int StoredStage() { return Prefs::GetInt("pellora_stage", 0); }
}  // namespace

// ---- the send path ----

void PelloraPlatformManager::SendEvent(const std::string& eventName, int level, int stage, const std::string& context,
                                       const std::string& fps, const std::string& placement,
                                       const std::string& adNetwork, const std::string& networkPlacementID,
                                       double revenue, bool batchMode) {
    // BlockFraudEvents has to stay last: it marks a once-only event as sent when it lets it pass.
    // Asked earlier, it would use up that mark for an event the other conditions then drop.
    if (!PelloraManager::initialized || eventName.empty() ||
        PelloraRemoteConfig::gameInternalSettings.events_disable_all || BlockFraudEvents(eventName))
        return;
    std::string text = context;
    // Under fraud blocking this is the one "app_start" that gets through, and the note tells the
    // receiver that the rest will be missing. It is added before the truncation, so it counts
    // towards the length limit.
    if (eventName == "app_start" && PelloraManager::blockFraudEvents) text += "; Fraud: All events blocked!";

    PelloraSendEventJson r;
    r.level = level;
    r.stage = stage;
    r.context = TruncateContextIfNeeded(text, kMaxContextLength);
    r.placement = placement;
    r.ad_network = adNetwork;
    r.network_placement_id = networkPlacementID;
    r.batch_mode = batchMode;
    // The overloads without revenue pass -1.0, which leaves the field unset. A revenue of 0 is
    // above that mark and is sent as a real value.
    if (revenue > -1.0) r.revenue = revenue;
    r.app_ver = PelloraManager::appVersion;
    r.device = PelloraManager::device;
    r.device_id = PelloraManager::deviceId;
    r.device_idfa = PelloraManager::deviceIDFA;
    r.device_os = PelloraManager::deviceOS;
    r.source = PelloraManager::source;
    r.campaign = PelloraManager::campaign;
    r.creative = PelloraManager::creative;
    r.tracker = PelloraManager::tracker;
    r.external_device_id = PelloraManager::externalDeviceId;
    r.source_app_id = PelloraManager::sourceAppId;
    r.init_app_ver = PelloraManager::firstGameInstallAppVersion;
    r.init_ts = PelloraManager::firstGameInstallTime;
    r.bundle_id = sdk::SdkSettings::Current().bundleId;
    r.sdk_version = PelloraManager::pelloraVersion;
    // PingTick raises this preference every second, so an event carries the play time up to the
    // last tick, summed over launches.
    r.play_time = Prefs::GetInt("pellora_play_time", 0);
    r.install_store = PelloraManager::installStore;
    // The frame-rate list travels beside the JSON as its own argument; it is empty for everything
    // but SendFPSEvent.
    SendEventAndroid(eventName, r.ToJson(), fps);
}

// A failed native call is only logged. The event is not kept or tried again, and the caller is not
// told.
void PelloraPlatformManager::SendEventAndroid(const std::string& eventName, const std::string& json,
                                              const std::string& fps) {
    auto r = pelloraJava.CallStatic("SendEvent", eventName, json, fps);
    if (!r.ok) engine::Log::Error("[Pellora] {}", r.error);
}

// Returns true when the event must be dropped. While blocking is on, "app_start" and "app_store"
// each pass once and everything else is held back.
bool PelloraPlatformManager::BlockFraudEvents(const std::string& eventName) {
    if (!PelloraManager::blockFraudEvents) return false;
    for (const char* once : {"app_start", "app_store"}) {
        if (eventName != once) continue;
        std::string key = std::string("pellora_send_fraud_") + once;
        // The mark lives in a preference, such as "pellora_send_fraud_app_start", and is saved at
        // once, so a restart does not send the event a second time.
        if (Prefs::GetInt(key, 0) == 1) return true;
        Prefs::SetInt(key, 1);
        Prefs::Save();
        return false;
    }
    return true;
}

// Length is counted in UTF-16 units, not in the bytes of the std::string. A context of exactly
// 10000 units is returned unchanged; one of 10001 is cut to its first 10000 and then gets the
// note, so the result is longer than maxLength.
std::string PelloraPlatformManager::TruncateContextIfNeeded(const std::string& context, int maxLength) {
    // A negative limit counts as 0; converted directly to size_t it would become a huge number and
    // nothing would be cut.
    size_t max = maxLength < 0 ? 0 : static_cast<size_t>(maxLength);
    if (sdk::Utf16Length(context) <= max) return context;
    return sdk::Utf16Prefix(context, max) + " [Max context length " + std::to_string(maxLength) + " chars reached]";
}

// ---- event operations ----

void PelloraPlatformManager::SendEvent(const std::string& eventName, const std::string& context) {
    SendEvent(eventName, StoredLevel(), StoredStage(), context, "", "", "", "", -1.0, true);
}
void PelloraPlatformManager::SendEvent(const std::string& eventName, const std::string& context, bool batchMode) {
    SendEvent(eventName, StoredLevel(), StoredStage(), context, "", "", "", "", -1.0, batchMode);
}
void PelloraPlatformManager::SendEvent(const std::string& eventName, int level, int stage, const std::string& context) {
    SendEvent(eventName, level, stage, context, "", "", "", "", -1.0, true);
}
// Level and stage come from the caller instead of the preferences, because a ping can belong to a
// time outside any level and then has to carry 0.
void PelloraPlatformManager::SendFPSEvent(const std::string& eventName, int level, int stage, const std::string& fps) {
    SendEvent(eventName, level, stage, "", fps, "", "", "", -1.0, true);
}
void PelloraPlatformManager::SendAdEvent(const std::string& eventName, const std::string& placement,
                                         const std::string& context, bool batchMode) {
    SendEvent(eventName, StoredLevel(), StoredStage(), context, "", placement, "", "", -1.0, batchMode);
}
void PelloraPlatformManager::SendAdEvent(const std::string& eventName, const std::string& placement,
                                         const std::string& networkName, const std::string& networkPlacementID,
                                         double revenue, const std::string& context, bool batchMode) {
    SendEvent(eventName, StoredLevel(), StoredStage(), context, "", placement, networkName, networkPlacementID, revenue,
              batchMode);
}
void PelloraPlatformManager::SendIAPEvent(const std::string& eventName, const std::string& context, bool batchMode) {
    SendEvent(eventName, StoredLevel(), StoredStage(), context, "", "", "", "", -1.0, batchMode);
}
void PelloraPlatformManager::SendIAPEvent(const std::string& eventName, const std::string& placement,
                                          const std::string& context, bool batchMode) {
    SendEvent(eventName, StoredLevel(), StoredStage(), context, "", placement, "", "", -1.0, batchMode);
}

// Context strings are escaped as JSON strings, so a name with quotes still makes valid JSON
// (plain names come out exactly as plain concatenation would give them).
void PelloraPlatformManager::SendEventPromoShow(const std::string& promoTargetAppName, const std::string& placement) {
    SendEvent("promo_show", StoredLevel(), StoredStage(),
              "{\"promo_target_app_name\":" + sdk::JsonQuote(promoTargetAppName) + "}", "", placement, "", "", -1.0,
              true);
}
void PelloraPlatformManager::SendEventPromoClick(const std::string& promoTargetAppName, const std::string& placement) {
    SendEvent("promo_click", StoredLevel(), StoredStage(),
              "{\"promo_target_app_name\":" + sdk::JsonQuote(promoTargetAppName) + "}", "", placement, "", "", -1.0,
              true);
}

// The level is passed to the event explicitly, since the preference still holds the previous one
// at that point. Raising _level_started makes the next PingTick send a ping that closes the
// samples taken before the level.
void PelloraPlatformManager::LevelStart(int level, const std::string& context) {
    CrashlyticsCustomKey("level_start", std::to_string(level));
    SendEvent("level_start", level, 0, context);
    Prefs::SetInt("pellora_level", level);
    PelloraManager::SaveSettings();
    PelloraManager::_level_started = true;
}
// Clearing the flag makes the next tick send the level's remaining samples. The stored level is
// left alone, so that ping and later events still name it. Only completion, not failure, goes on
// to LevelEndReports.
void PelloraPlatformManager::LevelComplete(int level, const std::string& context) {
    SendEvent("level_complete", level, 0, context);
    PelloraManager::_level_started = false;
    LevelEndReports(level);
}
void PelloraPlatformManager::LevelFail(int level, const std::string& context) {
    SendEvent("level_fail", level, 0, context);
    PelloraManager::_level_started = false;
}
// Only the stage is stored here. `level` goes into this event alone, so events without their own
// level keep using the one from LevelStart.
void PelloraPlatformManager::StageStart(int level, int stage, const std::string& context) {
    SendEvent("stage_start", level, stage, context);
    Prefs::SetInt("pellora_stage", stage);
    PelloraManager::SaveSettings();
}
void PelloraPlatformManager::StageComplete(int level, int stage, const std::string& context) {
    SendEvent("stage_complete", level, stage, context);
}
void PelloraPlatformManager::StageFail(int level, int stage, const std::string& context) {
    SendEvent("stage_fail", level, stage, context);
}

// SoftIncome(50, 200, "shop") gives the context {"amount":50,"total":200,"place":"shop"}. Only the
// place is quoted; the amounts stay JSON numbers.
void PelloraPlatformManager::CurrencyEvent(const char* eventName, int amount, int total, const std::string& place) {
    SendEvent(eventName, "{\"amount\":" + std::to_string(amount) + ",\"total\":" + std::to_string(total) +
                             ",\"place\":" + sdk::JsonQuote(place) + "}");
}
void PelloraPlatformManager::SoftIncome(int a, int t, const std::string& p) { CurrencyEvent("soft_income", a, t, p); }
void PelloraPlatformManager::SoftOutcome(int a, int t, const std::string& p) { CurrencyEvent("soft_outcome", a, t, p); }
void PelloraPlatformManager::HardIncome(int a, int t, const std::string& p) { CurrencyEvent("hard_income", a, t, p); }
void PelloraPlatformManager::HardOutcome(int a, int t, const std::string& p) { CurrencyEvent("hard_outcome", a, t, p); }

// `world` and `stage` are free text inside the context. The event's own level and stage fields
// still come from the preferences and need not agree with them.
void PelloraPlatformManager::ProgressionStart(const std::string& world, const std::string& stage, int seq) {
    SendEvent("progression_start", "{\"world\":" + sdk::JsonQuote(world) + ",\"stage\":" + sdk::JsonQuote(stage) +
                                       ",\"seq\":" + std::to_string(seq) + "}");
}
void PelloraPlatformManager::ProgressionCompleted(const std::string& world, const std::string& stage, int seq,
                                                  int duration) {
    SendEvent("progression_completed", "{\"world\":" + sdk::JsonQuote(world) + ",\"stage\":" + sdk::JsonQuote(stage) +
                                           ",\"seq\":" + std::to_string(seq) +
                                           ",\"duration\":" + std::to_string(duration) + "}");
}
void PelloraPlatformManager::ProgressionFailed(const std::string& world, const std::string& stage, int seq) {
    SendEvent("progression_failed", "{\"world\":" + sdk::JsonQuote(world) + ",\"stage\":" + sdk::JsonQuote(stage) +
                                        ",\"seq\":" + std::to_string(seq) + "}");
}

// Two independent reports for a completed level: an attribution event looked up by level, and a
// Firebase call for a single configured level.
void PelloraPlatformManager::LevelEndReports(int level) {
    for (const AdjustLevelEndTokens& t : PelloraRemoteConfig::parsedEndTokens) {
        if (t.endLevel != level) continue;
        if (!t.endToken.empty()) {
            if (auto* a = sdk::AttributionSdk::Current()) a->TrackEvent(t.endToken, {{"level", std::to_string(level)}});
        }
        // The first entry for the level decides, even if its token is empty; later entries for the
        // same level are ignored.
        break;
    }
    // Zero or a negative setting turns this report off. The comparison is exact: with 10
    // configured, completing level 10 reports and level 11 does not.
    int nativeLevel = PelloraRemoteConfig::gameSettings.firebase_level_end;
    if (nativeLevel > 0 && nativeLevel == level)
        (void)firebaseWrapper.CallStatic("firebaseLevelEnd", static_cast<int64_t>(level));
}

void PelloraPlatformManager::LogGameLoadTime() {
    if (PelloraManager::isLoadTimeAlreadySent) return;
    // Set before anything is measured, so a second call returns at once even while the first event
    // is still waiting for the SDK.
    PelloraManager::isLoadTimeAlreadySent = true;
    auto start = pelloraActivity.CallStatic<int32_t>("getApplicationStartTimestamp");
    if (!start.ok) engine::Log::Error("[Pellora] {}", start.error);
    int loadTime = PelloraManager::CurrentTimestampInSeconds() - (start.ok ? start.value : 0);
    CrashlyticsCustomKey("game_start", "");
    // Both numbers are written as JSON strings: a start at 1000, a call at 1007 and a third game
    // start give {"load_time": "7","session_nr": "3"}.
    std::string context = "{\"load_time\": \"" + std::to_string(loadTime) + "\"," + "\"session_nr\": \"" +
                          std::to_string(PelloraManager::gameStartCount) + "\"" + "}";
    // The game reports its load time while the SDK is usually still starting; measured now,
    // sent once the SDK is initialised, so the once-per-process event is not lost.
    SendEventAfterInit("game_start", context);
}

namespace {
// The strings are taken by value because the routine outlives the call that starts it; references
// would point to the caller's destroyed strings once the wait is over.
engine::Routine SendAfterInit(std::string eventName, std::string context) {
    // If the SDK never finishes initialising, the event is never sent. Afterwards it still passes
    // all the conditions in SendEvent and takes the level and stage stored at that moment, not
    // those at the time of queuing.
    co_await engine::WaitUntil([] { return PelloraManager::initialized; });
    try {
        PelloraManager::SendEvent(eventName, context);
    } catch (...) {
        // A deferred event's failure is dropped by design.
    }
}
}  // namespace

void PelloraPlatformManager::SendEventAfterInit(const std::string& eventName, const std::string& context) {
    // Without a running engine there is no scheduler to wait on, so the event is dropped silently.
    if (!engine::Engine::HasCurrent()) return;
    PelloraManager* owner = PelloraManager::instance.Get();
    engine::Engine::Current().routines().Start(SendAfterInit(eventName, context), owner);
}

void PelloraPlatformManager::CrashlyticsCustomKey(const std::string& key, const std::string& value) {
    auto r = firebaseWrapper.CallStatic("crashlyticsCustomKey", key, value);
    if (!r.ok) engine::Log::Error("[Pellora] {}", r.error);
}

void PelloraPlatformManager::FirebaseCustomLogEvent(
    const std::string& eventName, const std::vector<std::pair<std::string, CustomEventValue>>& parameters) {
    sdk::native::Bundle bundle;
    for (const auto& [key, value] : parameters) {
        // `k = key` gives the structured binding a name of its own, since C++17 does not let a
        // lambda capture the binding itself.
        std::visit(
            [&, &k = key](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                // The type held by the variant picks the Bundle setter, so the caller's choice
                // matters: an int64_t is stored as a long even if its value would fit an int. A
                // type added to CustomEventValue needs a branch here, or its values are skipped
                // without an error.
                if constexpr (std::is_same_v<T, int32_t>)
                    bundle.putInt(k, v);
                else if constexpr (std::is_same_v<T, float>)
                    bundle.putFloat(k, v);
                else if constexpr (std::is_same_v<T, double>)
                    bundle.putDouble(k, v);
                else if constexpr (std::is_same_v<T, std::string>)
                    bundle.putString(k, v);
                else if constexpr (std::is_same_v<T, int64_t>)
                    bundle.putLong(k, v);
                else if constexpr (std::is_same_v<T, bool>)
                    bundle.putBoolean(k, v);
            },
            value);
    }
    // The bundle is moved into the call and must not be used after it.
    auto r = firebaseWrapper.CallStatic("firebaseCustomLogEvent", eventName, std::move(bundle));
    if (!r.ok) engine::Log::Error("[Pellora] {}", r.error);
}
