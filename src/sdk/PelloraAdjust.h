// The attribution bridge: starts the attribution SDK once the SDK is initialised, records the
// attribution it reports as the install's identity and sends it on as "conversion_data".
#pragma once
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/routine/Routine.h"
#include "sdk/attribution/AttributionSdk.h"

struct AttributionRawData {
    std::string adid, network, adgroup, campaign, creative, clickLabel, trackerName, trackerToken, costType;
    double costAmount = 0.0;
    std::string costCurrency, fbInstallReferrer;
    int tryCount = 0;
    std::string ToJson() const;
};

struct FbInstallReferrerData {
    std::string fb_install_referrer_publisher_platform;
    std::string fb_install_referrer_campaign_group_name;
    std::string fb_install_referrer_adgroup_name;
};

class PelloraAdjust : public engine::Component {
    ENGINE_COMPONENT(PelloraAdjust)
public:
    static engine::Ref<PelloraAdjust> adjustInstance;

    static void Init();
    // Handles one attribution answer (also used by tests with a chosen record).
    static void OnAttribution(const std::optional<sdk::Attribution>& attribution);
    // The install referrer's JSON (from the store, through the native side); malformed or
    // hostile text logs and leaves the members empty.
    static FbInstallReferrerData ParseInstallReferrer(const std::string& text);
    static void OnAdid(const std::string& adid);

private:
    static engine::Routine AttributionRoutine();
    static engine::Routine FetchAttributionRoutine();
};
