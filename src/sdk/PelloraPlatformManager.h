// The SDK's single event send path and the event operations built on it: every analytics event
// becomes one record handed to the platform side. Also the three platform-class handles.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "sdk/native/NativeBridge.h"

// Declares the SDK's outgoing calls as static members, so callers need no instance and the class
// handles are shared by the whole process. The ten-argument SendEvent takes the full set of values
// an event can carry, while the shorter overloads and named operations take just what their kind
// of event needs. Overloads are told apart by argument count and type, so changing one signature
// can silently move existing callers to another.
class PelloraPlatformManager {
public:
    // Like the two handles below, a single shared object: it needs exactly one definition in a
    // source file, and a change to it is seen by every user of the class.
    static sdk::native::NativeClass pelloraJava;      // com.Pellora.PelloraJava
    static sdk::native::NativeClass pelloraActivity;  // com.Pellora.PelloraActivity
    static sdk::native::NativeClass firebaseWrapper;  // com.firebase.wrapper.FirebaseJavaWrapper

    // The send path: gates, record, serialisation, platform call.
    static void SendEvent(const std::string& eventName, int level, int stage, const std::string& context,
                          const std::string& fps, const std::string& placement, const std::string& adNetwork,
                          const std::string& networkPlacementID, double revenue, bool batchMode);
    // Takes the record already serialised to text, so any change to a field has to happen before
    // this point.
    static void SendEventAndroid(const std::string& eventName, const std::string& sendEventJsonString,
                                 const std::string& fps);
    static bool BlockFraudEvents(const std::string& eventName);
    // The input is a const reference, so the shortened text comes back as a new string and the
    // caller's copy keeps its full length.
    static std::string TruncateContextIfNeeded(const std::string& context, int maxLength);

    // Event operations.
    static void SendEvent(const std::string& eventName, const std::string& context);
    // A string literal given as the third argument converts to bool and selects this overload, so
    // pass a real flag here.
    static void SendEvent(const std::string& eventName, const std::string& context, bool batchMode);
    static void SendEvent(const std::string& eventName, int level, int stage, const std::string& context);
    static void SendFPSEvent(const std::string& eventName, int level, int stage, const std::string& fps);
    static void SendAdEvent(const std::string& eventName, const std::string& placement, const std::string& context,
                            bool batchMode);
    // The order differs from the ten-argument SendEvent: context comes near the end here, but
    // before fps and placement there. Nearly all of these are strings, so the compiler won't
    // notice a swap.
    static void SendAdEvent(const std::string& eventName, const std::string& placement, const std::string& networkName,
                            const std::string& networkPlacementID, double revenue, const std::string& context,
                            bool batchMode);
    static void SendIAPEvent(const std::string& eventName, const std::string& context, bool batchMode);
    static void SendIAPEvent(const std::string& eventName, const std::string& placement, const std::string& context,
                             bool batchMode);
    static void SendEventPromoShow(const std::string& promoTargetAppName, const std::string& placement);
    static void SendEventPromoClick(const std::string& promoTargetAppName, const std::string& placement);
    static void LevelStart(int level, const std::string& context);
    static void LevelComplete(int level, const std::string& context);
    static void LevelFail(int level, const std::string& context);
    static void StageStart(int level, int stage, const std::string& context);
    static void StageComplete(int level, int stage, const std::string& context);
    static void StageFail(int level, int stage, const std::string& context);
    // amount and total are neighbouring ints in all four currency operations, so check their order
    // at each call.
    static void SoftIncome(int amount, int total, const std::string& place);
    static void SoftOutcome(int amount, int total, const std::string& place);
    static void HardIncome(int amount, int total, const std::string& place);
    static void HardOutcome(int amount, int total, const std::string& place);
    // World and stage are text here, unlike the numeric level and stage of StageStart, and seq is
    // a separate number.
    static void ProgressionStart(const std::string& world, const std::string& stage, int seq);
    static void ProgressionCompleted(const std::string& world, const std::string& stage, int seq, int duration);
    static void ProgressionFailed(const std::string& world, const std::string& stage, int seq);
    static void LogGameLoadTime();
    // Waits (a routine on the manager) until the SDK is initialised, then sends.
    static void SendEventAfterInit(const std::string& eventName, const std::string& context);

    // Platform-side helpers.
    static void CrashlyticsCustomKey(const std::string& key, const std::string& value);
    // A native analytics event with typed parameters; null values are skipped.
    using CustomEventValue = std::variant<std::monostate, int32_t, float, double, std::string, int64_t, bool>;
    // The vector keeps the caller's order and doesn't itself reject a repeated key. A
    // default-constructed value holds monostate, which is the null that gets skipped.
    static void FirebaseCustomLogEvent(const std::string& eventName,
                                       const std::vector<std::pair<std::string, CustomEventValue>>& parameters);

private:
    static void LevelEndReports(int level);
    static void CurrencyEvent(const char* eventName, int amount, int total, const std::string& place);
};
