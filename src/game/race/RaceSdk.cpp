#include "game/race/RaceSdk.h"

#include <utility>

#include "engine/core/Log.h"

#if RUNNER_HAS_SDK_SDK && __has_include("sdk/Pellora.h")
#include "sdk/Pellora.h"
#define GAME_WITH_PELLORA 1
#endif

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
    Observers().push_back({++g_nextId, std::move(observer)});
    return g_nextId;
}

void RaceSdk::RemoveObserver(int id) { std::erase_if(Observers(), [id](const Observer& o) { return o.id == id; }); }

void RaceSdk::Notify(RaceSdkCall call) {
    // Copy: an observer may remove itself while being called.
    auto observers = Observers();
    for (auto& o : observers) o.fn(call);
}

void RaceSdk::Init() {
    Notify({"Init", 0, {}});
#if GAME_WITH_PELLORA
    Pellora::Init();
#endif
}

void RaceSdk::LevelStart(int level, const std::string& context) {
    Notify({"LevelStart", level, context});
#if GAME_WITH_PELLORA
    Pellora::LevelStart(level, context);
#endif
}

void RaceSdk::LevelComplete(int level, const std::string& context) {
    Notify({"LevelComplete", level, context});
#if GAME_WITH_PELLORA
    Pellora::LevelComplete(level, context);
#endif
}

void RaceSdk::LogGameLoadTime() {
    Notify({"LogGameLoadTime", 0, {}});
#if GAME_WITH_PELLORA
    Pellora::LogGameLoadTime();
#endif
}

int RaceSdk::LevelToShowAd() {
#if GAME_WITH_PELLORA
    return Pellora::remoteConfig.levelToShowAd;
#else
    return 2;
#endif
}

void RaceSdk::ShowInterstitial(const std::string& placement, std::function<void()> onClosed) {
    Notify({"ShowInterstitial", 0, placement});
#if GAME_WITH_PELLORA
    Pellora::ShowInterstitial(placement, std::move(onClosed));
#else
    if (onClosed) onClosed();
#endif
}

}  // namespace game
