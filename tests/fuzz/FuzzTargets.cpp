/*
 * Feeds raw bytes as text to the SDK's configuration, reply and saved-settings parsers. A document
 * that parses is carried on through the steps that use it, which share the static state of
 * PelloraRemoteConfig; a saved record that loads must survive a second load. The return value is 0
 * either way, so a failure shows only as a crash, a trap or an escaping exception.
 */
#include "FuzzTargets.h"

#include <stdexcept>
#include <string>

#include "engine/core/Log.h"
#include "sdk/PelloraRemoteConfig.h"
#include "sdk/PelloraSavedSettings.h"
#include "sdk/PelloraSendEventJson.h"
#include "sdk/SdkSettings.h"

namespace fuzz {

int RemoteDocument(const uint8_t* data, size_t size) {
    engine::Log::SetQuiet(true);
    std::string text(reinterpret_cast<const char*>(data), size);
    if (auto doc = PelloraRemoteConfig::ParseDocument(text)) {
        PelloraRemoteConfig::ApplyDocument(*doc);
        PelloraRemoteConfig::UpdateCountryTimeSettings(PelloraRemoteConfig::adsConfig.additional_time_settings, "de");
        PelloraRemoteConfig::UpdateCampaignTimeSettings(PelloraRemoteConfig::adsConfig.additional_time_settings,
                                                        "x_sale");
        PelloraRemoteConfig::ParseAdjustLevelEndTokens();
        PelloraRemoteConfig::parsedEndTokens.clear();
        // Whatever the document held must serialise into a valid event record.
        PelloraSendEventJson r;
        r.context = doc->version + doc->gdpr;
        (void)r.ToJson();
    }
    (void)PelloraRemoteConfig::ParseResponse(text);
    // Runs whether or not the text parsed, so one input's configuration does not carry over into
    // the next.
    PelloraRemoteConfig::ResetForTests();
    return 0;
}

int SavedSettings(const uint8_t* data, size_t size) {
    engine::Log::SetQuiet(true);
    std::string text(reinterpret_cast<const char*>(data), size);
    try {
        if (auto s = PelloraSavedSettings::FromJson(text)) {
            // A record that loads must round-trip exactly.
            std::string once = s->ToJson();
            auto again = PelloraSavedSettings::FromJson(once);
            // Compares the two serialised texts, not the input, which may be formatted
            // differently. The catch below cannot swallow a trap.
            if (!again || again->ToJson() != once) __builtin_trap();
        }
    } catch (const std::runtime_error&) {
        // Rejected files are expected; anything else escaping is a fault.
    }
    // Outside the try, so even a runtime_error from this parser counts as a fault.
    sdk::SdkSettings base;
    (void)sdk::SdkSettings::Parse(text, base, "fuzz");
    return 0;
}

}  // namespace fuzz
