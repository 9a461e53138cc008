// The attribution SDK as the SDK uses it (a platform component; the desktop host supplies one).
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace sdk {

struct Attribution {
    std::string trackerToken, trackerName, network, campaign, adgroup, creative, clickLabel, costType;
    std::optional<double> costAmount;
    std::string costCurrency, fbInstallReferrer;
};

struct AttributionConfig {
    std::string appToken;
    std::string environment;  // "production"
    std::string externalDeviceId;
    bool costDataInAttribution = false;
    bool sendInBackground = false;
};

class AttributionSdk {
public:
    virtual ~AttributionSdk() = default;
    virtual void Initialize(const AttributionConfig& config) = 0;
    virtual void AddGlobalCallbackParameter(const std::string& key, const std::string& value) = 0;
    // Callbacks run on the main thread, on a later frame.
    virtual void GetAdid(std::function<void(const std::string&)> callback) = 0;
    virtual void GetAttribution(std::function<void(const std::optional<Attribution>&)> callback) = 0;
    virtual void TrackEvent(const std::string& token, const std::map<std::string, std::string>& partnerParameters) = 0;
    virtual void TrackAdRevenue(const std::string& source, double revenue, const std::string& currency,
                                const std::map<std::string, std::string>& details) = 0;

    // The implementation in use (the host installs one; none = calls are skipped with a log line).
    static AttributionSdk* Current();
    static void Install(std::unique_ptr<AttributionSdk> sdk);
};

}  // namespace sdk
