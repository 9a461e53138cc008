// The game's calls into the publisher SDK, in one place. They forward to the static facade
// `Pellora` when the SDK is linked; observers let tests and the race report see what the game
// asked of the SDK without reaching into the SDK's own state.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace game {

struct RaceSdkCall {
    // "Init", "LevelStart", "LevelComplete", "LogGameLoadTime", "ShowInterstitial", "ShowRewarded",
    // "ShowBanner"
    std::string method;
    int level = 0;
    std::string context;  // the placement for the ad calls
    bool shown = false;   // ad calls: whether the ad was shown (false: refused at once)
};

class RaceSdk {
public:
    static void Init();
    static void LevelStart(int level, const std::string& context);
    static void LevelComplete(int level, const std::string& context);
    static void LogGameLoadTime();
    // The remote level index from which the end-of-race interstitial is offered (2 without an SDK).
    static int LevelToShowAd();
    // Shows the interstitial `placement`; `onClosed` runs exactly once (at once when refused).
    // True when the ad is on its way to the screen.
    static bool ShowInterstitial(const std::string& placement, std::function<void()> onClosed);
    static bool RewardedAvailable(const std::string& placement);
    // The bottom banner (shown once the SDK has created it).
    static void ShowBanner();
    // Shows the rewarded ad `placement`; `onResult` runs exactly once with whether the reward was
    // earned (false at once when no ad is shown).
    static void ShowRewarded(const std::string& placement, std::function<void(bool)> onResult);

    // Returns an id for RemoveObserver. Observers see every call in order.
    static int AddObserver(std::function<void(const RaceSdkCall&)> observer);
    static void RemoveObserver(int id);

private:
    static void Notify(RaceSdkCall call);
};

}  // namespace game
