// The game-facing part of the remote configuration: the level from which interstitials are offered.
#pragma once
#include <string>

#include "sdk/JsonMembers.h"

struct RemoteGameConfig {
    int levelToShowAd = 2;

    void Read(sdk::JsonMembers& m, const sdk::Json& j, const std::string& path) {
        m(j, "levelToShowAd", levelToShowAd, path);
    }
};
