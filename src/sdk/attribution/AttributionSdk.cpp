/*
 * Holds the one installed attribution SDK; Install destroys the previous one, so pointers from
 * Current must not outlive it.
 */
#include "sdk/attribution/AttributionSdk.h"

namespace sdk {
namespace {
std::unique_ptr<AttributionSdk>& Slot() {
    static std::unique_ptr<AttributionSdk> s;
    return s;
}
}  // namespace

AttributionSdk* AttributionSdk::Current() { return Slot().get(); }
void AttributionSdk::Install(std::unique_ptr<AttributionSdk> sdk) { Slot() = std::move(sdk); }

}  // namespace sdk
