/*
 * Holds the one LaunchOptions object, built with its defaults on first use.
 */
#include "engine/core/LaunchOptions.h"

namespace engine {
LaunchOptions& LaunchOptions::Get() {
    static LaunchOptions o;
    return o;
}
}  // namespace engine
