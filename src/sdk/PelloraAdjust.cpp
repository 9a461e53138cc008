/*
 * Runs the attribution SDK from a persistent object and turns its answer into analytics events.
 * Init starts one routine that waits for the manager, configures and starts the SDK, asks for the
 * device's adid and then starts a second routine, which requests the attribution five seconds
 * later. The adid and the attribution arrive through separate callbacks that meet in
 * PelloraManager::externalDeviceId: OnAdid writes it, OnAttribution reads it. OnAttribution then
 * sends the attribution, the raw record and the outcome of the campaign's ad timing update, in
 * that order.
 */
#include "sdk/PelloraAdjust.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/JsonBounds.h"
#include "engine/core/Log.h"
#include "sdk/JsonMembers.h"
#include "sdk/PelloraManager.h"
#include "sdk/PelloraRemoteConfig.h"

using engine::Log;

engine::Ref<PelloraAdjust> PelloraAdjust::adjustInstance;

// The ordered JSON type keeps insertion order, so the assignments below fix the order of the
// members in the sent text.
std::string AttributionRawData::ToJson() const {
    sdk::OrderedJson j = sdk::OrderedJson::object();
    j["adid"] = adid;
    j["network"] = network;
    j["adgroup"] = adgroup;
    j["campaign"] = campaign;
    j["creative"] = creative;
    j["clickLabel"] = clickLabel;
    j["trackerName"] = trackerName;
    j["trackerToken"] = trackerToken;
    j["costType"] = costType;
    j["costAmount"] = costAmount;
    j["costCurrency"] = costCurrency;
    j["fbInstallReferrer"] = fbInstallReferrer;
    j["tryCount"] = tryCount;
    return sdk::DumpCompact(j);
}

void PelloraAdjust::Init() {
    engine::GameObject* go = engine::GameObject::Create("Adjust");
    // The object must outlive scene changes, because the routines started on it wait across them.
    engine::DontDestroyOnLoad(go);
    // Stored before the routine starts, since that routine uses adjustInstance to launch the
    // second one.
    adjustInstance = go->AddComponent<PelloraAdjust>();
    adjustInstance->StartRoutine(AttributionRoutine());
}

engine::Routine PelloraAdjust::AttributionRoutine() {
    // The app version and device id used below belong to the manager, so nothing is configured
    // until it reports itself initialised.
    co_await engine::WaitUntil([] { return PelloraManager::initialized; });
    sdk::AttributionSdk* a = sdk::AttributionSdk::Current();
    if (!a) {
        Log::Error("[Pellora Adjust] no attribution SDK is available");
        co_return;
    }
    a->AddGlobalCallbackParameter("app_version", PelloraManager::appVersion);
    const std::string& token = PelloraRemoteConfig::gameSettings.adjust_id;
    PelloraManager::SendEvent("attribution_start", token);
    sdk::AttributionConfig config;
    config.appToken = token;
    config.environment = "production";
    config.externalDeviceId = PelloraManager::deviceId;
    config.costDataInAttribution = true;
    config.sendInBackground = true;
    a->Initialize(config);
    // Asked for after Initialize. If the id has not arrived when the attribution does, the
    // attribution goes out with whatever externalDeviceId holds at that moment.
    a->GetAdid([](const std::string& id) { OnAdid(id); });
    adjustInstance->StartRoutine(FetchAttributionRoutine());
}

void PelloraAdjust::OnAdid(const std::string& adid) {
    // An empty id leaves the stored externalDeviceId as it was.
    if (adid.empty()) {
        Log::Info("[Pellora Adjust] Failed to retrieve Adjust Adid: Adid is null or empty.");
        return;
    }
    PelloraManager::externalDeviceId = adid;
}

engine::Routine PelloraAdjust::FetchAttributionRoutine() {
    co_await engine::WaitRealSeconds(5.f);
    if (auto* a = sdk::AttributionSdk::Current())
        a->GetAttribution([](const std::optional<sdk::Attribution>& at) { OnAttribution(at); });
}

FbInstallReferrerData PelloraAdjust::ParseInstallReferrer(const std::string& text) {
    // The referrer comes from the store's install data, outside the app's control.
    sdk::Json j = engine::CheckJsonBounds(text, engine::kExternalJsonBounds).empty()
                      ? sdk::Json::parse(text, nullptr, false)
                      : sdk::Json(nullptr);
    FbInstallReferrerData fb;
    // Parsing runs with exceptions off, so broken text gives a discarded value, and text outside
    // the bounds gives null without being parsed. Neither is an object, so one test covers both.
    if (j.is_object()) {
        sdk::JsonMembers m;
        m(j, "fb_install_referrer_publisher_platform", fb.fb_install_referrer_publisher_platform, "$");
        m(j, "fb_install_referrer_campaign_group_name", fb.fb_install_referrer_campaign_group_name, "$");
        m(j, "fb_install_referrer_adgroup_name", fb.fb_install_referrer_adgroup_name, "$");
        for (auto& e : m.errors) Log::Error("[Pellora Adjust] {}", e);
    } else {
        Log::Error("[Pellora Adjust] the install referrer is not a JSON object");
    }
    return fb;
}

void PelloraAdjust::OnAttribution(const std::optional<sdk::Attribution>& attribution) {
    if (!attribution) {
        Log::Error("Adjust attribution is null.");
        return;
    }
    const sdk::Attribution& at = *attribution;
    Log::Info("Adjust attribution retrieved: {}", at.network);
    // An answer naming the network already on record ends here, before both events and the timing
    // update.
    if (at.network == PelloraManager::source) return;

    std::string src, camp, cre;
    // A present referrer replaces all three values, even if it cannot be read and leaves them
    // empty. A platform of "unknown" becomes "fb_unknown", which keeps it apart from an unknown
    // network of another origin.
    if (!at.fbInstallReferrer.empty()) {
        FbInstallReferrerData fb = ParseInstallReferrer(at.fbInstallReferrer);
        src = fb.fb_install_referrer_publisher_platform == "unknown" ? "fb_unknown"
                                                                     : fb.fb_install_referrer_publisher_platform;
        camp = fb.fb_install_referrer_campaign_group_name;
        cre = fb.fb_install_referrer_adgroup_name;
    } else {
        src = at.network;
        camp = at.campaign;
        cre = at.creative;
    }
    PelloraManager::SendAttribution(src, camp, cre, at.trackerToken, PelloraManager::externalDeviceId, at.adgroup);

    AttributionRawData raw;
    // The record carries the id stored by OnAdid, matching the one given to SendAttribution above.
    raw.adid = PelloraManager::externalDeviceId;
    raw.network = at.network;
    raw.adgroup = at.adgroup;
    raw.campaign = at.campaign;
    raw.creative = at.creative;
    raw.clickLabel = at.clickLabel;
    raw.trackerName = at.trackerName;
    raw.trackerToken = at.trackerToken;
    raw.costType = at.costType;
    // A missing cost is written as 0.0, so in the payload it looks the same as a cost of zero.
    raw.costAmount = at.costAmount.value_or(0.0);
    raw.costCurrency = at.costCurrency;
    raw.fbInstallReferrer = at.fbInstallReferrer;
    raw.tryCount = 0;
    PelloraManager::SendEvent("conversion_data", raw.ToJson());

    // The update uses the SDK's own campaign name, not the one read from the referrer. It must
    // come before the event below, which reports the status as it stands after the update.
    PelloraRemoteConfig::UpdateCampaignTimeSettings(PelloraRemoteConfig::adsConfig.additional_time_settings,
                                                    at.campaign);
    PelloraManager::SendEventAfterInit("ads_timing_config", PelloraRemoteConfig::statusOfAdsTimeConfig);
}
