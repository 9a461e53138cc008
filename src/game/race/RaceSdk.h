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
    std::string method;  // "Init", "LevelStart", "LevelComplete", "LogGameLoadTime", "ShowInterstitial"
    int level = 0;
    std::string context;
};

class RaceSdk {
public:
    static void Init();
    static void LevelStart(int level, const std::string& context);
    static void LevelComplete(int level, const std::string& context);
    static void LogGameLoadTime();
    // The remote level index from which the end-of-race interstitial is offered (2 without an SDK).
    static int LevelToShowAd();
    // Shows the interstitial `placement`; `onClosed` runs exactly once (at once without an SDK).
    static void ShowInterstitial(const std::string& placement, std::function<void()> onClosed);

    // Returns an id for RemoveObserver. Observers see every call in order.
    static int AddObserver(std::function<void(const RaceSdkCall&)> observer);
    static void RemoveObserver(int id);

private:
    static void Notify(RaceSdkCall call);
};

}  // namespace game
