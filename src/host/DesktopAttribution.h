// Attribution stand-in: answers with the attribution of the SDK settings file, delivers its
// callbacks on a later frame as the real SDK would, and writes each call to the native call log.
#pragma once
#include "sdk/attribution/AttributionSdk.h"
#include "sdk/native/NativeBridge.h"

namespace host {

class DesktopAttribution : public sdk::AttributionSdk {
public:
    void Initialize(const sdk::AttributionConfig& config) override;
    void AddGlobalCallbackParameter(const std::string& key, const std::string& value) override;
    void GetAdid(std::function<void(const std::string&)> callback) override;
    void GetAttribution(std::function<void(const std::optional<sdk::Attribution>&)> callback) override;
    void TrackEvent(const std::string& token, const std::map<std::string, std::string>& partnerParameters) override;
    void TrackAdRevenue(const std::string& source, double revenue, const std::string& currency,
                        const std::map<std::string, std::string>& details) override;

    bool initialized() const { return initialized_; }

private:
    bool initialized_ = false;
};

// Writes one call to the native call log (when open).
void AppendToCallLog(const sdk::native::CallRecord& call);

}  // namespace host
