/*
 * Passes requests on to Pellora and tells registered observers about them through one shared
 * static list. Plain calls, the banner included, notify first and forward second; the interstitial
 * and rewarded calls notify last, since their record carries an outcome. The two queries,
 * LevelToShowAd and RewardedAvailable, leave no record.
 */
#include "game/race/RaceSdk.h"

#include <utility>

#include "engine/core/Log.h"

#include "sdk/Pellora.h"

namespace game {
namespace {
struct Observer {
    int id;
    std::function<void(const RaceSdkCall&)> fn;
};
std::vector<Observer>& Observers() {
    static std::vector<Observer> o;
    return o;
}
int g_nextId = 0;
}  // namespace

int RaceSdk::AddObserver(std::function<void(const RaceSdkCall&)> observer) {
    // Ids count up from 1, so a holder's initial 0 matches no observer and removing it does
    // nothing.
    Observers().push_back({++g_nextId, std::move(observer)});
    return g_nextId;
}

void RaceSdk::RemoveObserver(int id) {
    std::erase_if(Observers(), [id](const Observer& o) { return o.id == id; });
}

void RaceSdk::Notify(RaceSdkCall call) {
    // Copy: an observer may remove itself while being called.
    auto observers = Observers();
    // An observer removed during this loop is still called this round; one added during it first
    // hears the next call.
    for (auto& o : observers) o.fn(call);
}

void RaceSdk::Init() {
    Notify({"Init", 0, {}});
    Pellora::Init();
}

void RaceSdk::LevelStart(int level, const std::string& context) {
    Notify({"LevelStart", level, context});
    Pellora::LevelStart(level, context);
}

void RaceSdk::LevelComplete(int level, const std::string& context) {
    Notify({"LevelComplete", level, context});
    Pellora::LevelComplete(level, context);
}

void RaceSdk::LogGameLoadTime() {
    Notify({"LogGameLoadTime", 0, {}});
    Pellora::LogGameLoadTime();
}

int RaceSdk::LevelToShowAd() { return Pellora::remoteConfig.levelToShowAd; }

bool RaceSdk::ShowInterstitial(const std::string& placement, std::function<void()> onClosed) {
    // Observers hear of the answer after the call (a refused ad has already run its callback).
    bool shown = Pellora::ShowInterstitial(placement, std::move(onClosed));
    Notify({"ShowInterstitial", 0, placement, shown});
    return shown;
}

void RaceSdk::ShowBanner() {
    Notify({"ShowBanner", 0, {}});
    Pellora::ShowBanner();
}

bool RaceSdk::RewardedAvailable(const std::string& placement) { return Pellora::RewardedAvailable(placement); }

void RaceSdk::ShowRewarded(const std::string& placement, std::function<void(bool)> onResult) {
    // Read before the show call, so the record tells whether an ad was available when asked,
    // whatever onResult reports later.
    bool shown = Pellora::RewardedAvailable(placement);
    Pellora::ShowRewarded(placement, std::move(onResult));
    Notify({"ShowRewarded", 0, placement, shown});
}

}  // namespace game
