// Per-build publisher identity: the game's identifier, taken from the SDK settings file.
#pragma once
#include <string>

struct PelloraConfig {
    static std::string gameId;
};
