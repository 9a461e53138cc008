// The settings file's record: the install identity mirrored from the preference store into
// "<persistent data>/PelloraSettings.json", so a wiped store can be restored from it.
#pragma once
#include <optional>
#include <string>

struct PelloraSavedSettings {
    std::string deviceId;
    std::string source;
    std::string campaign;
    std::string creative;
    std::string tracker;
    std::string externalDeviceId;
    std::string sourceAppId;
    float offlineTime = 0.f;
    int level = 0;
    int stage = 0;
    bool trackingPopupShown = false;
    bool registeredSKAD = false;
    bool noads = false;

    // Compact JSON, members in declaration order.
    std::string ToJson() const;
    // nullopt for a text that holds no record ("null", a non-object); throws
    // std::runtime_error for a record with a wrong member type or for text that is not JSON.
    static std::optional<PelloraSavedSettings> FromJson(const std::string& text);
};
