// The manager's timers and application events: the play-time ping, the start of offline
// tracking, the server time, and focus and pause (a return after two minutes is a new session).
#include <string>

#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/time/Time.h"
#include "sdk/PelloraConfig.h"
#include "sdk/PelloraManager.h"
#include "sdk/PelloraOfflineManager.h"
#include "sdk/PelloraServerManager.h"

using engine::Log;
using engine::Prefs;

float PelloraManager::timeFPS = 0.f;
float PelloraManager::timeSendFPS = 0.f;
int PelloraManager::sessionPlayTime = 0;
bool PelloraManager::prevLevelState = false;
std::vector<int> PelloraManager::fpsList;

namespace {
constexpr int kReturnNewSessionSeconds = 120;
constexpr float kSecondsBetweenPings = 20.f;
}  // namespace

void PelloraManager::ResetPingForTests() {
    timeFPS = timeSendFPS = 0.f;
    sessionPlayTime = 0;
    prevLevelState = false;
    fpsList.clear();
}

// Play time continues from the stored value, so it adds up over launches. The frame counter and
// the sample time are reset together and the first tick comes a second later, so the first sample
// measures a real stretch.
engine::Routine PelloraManager::PingRoutine() {
    timeFPS = engine::Time::unscaledTime();
    timeSendFPS = 0.f;
    sessionPlayTime = Prefs::GetInt("pellora_play_time", 0);
    prevLevelState = _level_started;
    fpsList.clear();
    framesCountFPS = 0;
    co_await engine::WaitRealSeconds(1.f);
    for (;;) {
        PingTick(engine::Time::unscaledTime());
        co_await engine::WaitRealSeconds(1.f);
    }
}

// Each call counts as one second of play and one second towards the next ping; `now` serves only
// the frame rate.
void PelloraManager::PingTick(float now) {
    ++sessionPlayTime;
    Prefs::SetInt("pellora_play_time", sessionPlayTime);
    timeSendFPS += 1.f;

    float elapsed = now - timeFPS;
    // Dividing by the real time corrects a late tick: 90 frames in 1.5 s give 60. With no time
    // elapsed the sample is 0.
    int fps = elapsed > 0.f ? static_cast<int>(static_cast<float>(framesCountFPS) / elapsed) : 0;
    timeFPS = now;
    framesCountFPS = 0;

    // The list goes out before this tick's sample is added. With no level change the first ping,
    // on tick 20, carries 19 samples and the next, on tick 40, carries 20.
    if (_level_started != prevLevelState || timeSendFPS >= kSecondsBetweenPings) {
        std::string text = "[";
        for (size_t i = 0; i < fpsList.size(); ++i) {
            if (i) text += ',';
            text += std::to_string(fpsList[i]);
        }
        text += ']';
        // The samples were taken under the previous state, so the ping after a level ends still
        // names the stored level, and the one after a level starts sends 0.
        int level = prevLevelState ? Prefs::GetInt("pellora_level", 0) : 0;
        int stage = prevLevelState ? Prefs::GetInt("pellora_stage", 0) : 0;
        SendFPSEvent("ping", level, stage, text);
        fpsList.clear();
        timeSendFPS = 0.f;
        Prefs::Save();
    }
    // The sample of a second in which the level state changed belongs to neither side.
    if (_level_started == prevLevelState) fpsList.push_back(fps);
    prevLevelState = _level_started;
}

void PelloraManager::OfflineTimePingRoutine() {
    PelloraOfflineManager::WaitForSecounds = offlineWaitForSeconds;
    PelloraOfflineManager::StartTracking();
}

int PelloraManager::GetServerTime() { return PelloraServerManager::GetServerTime(); }

void PelloraManager::OnApplicationFocus(bool focused) {
    if (!focused) {
        timePause = CurrentTimestampInSeconds();
        return;
    }
    // A timePause below 1 means focus was never lost. Left at 1000, a return at 1119 keeps the
    // session and one at 1120 starts a new one.
    if (timePause < 1 || CurrentTimestampInSeconds() - timePause < kReturnNewSessionSeconds) return;
    if (auto r = pelloraJava.CallStatic("Init", appToken, PelloraConfig::gameId); !r.ok)
        Log::Error("[Pellora] {}", r.error);
    if (auto r = pelloraJava.CallStatic<std::string>("getSessionId"); r.ok) {
        sessionId = r.value;
    } else {
        Log::Error("[Pellora] {}", r.error);
    }
    // Under fraud blocking SendEvent would still let a single "app_start" through; this check
    // keeps a mere return from using it up.
    if (!blockFraudEvents) SendEvent("app_start", "");
}

void PelloraManager::OnApplicationPause(bool paused) {
    if (!paused) return;
    timePause = CurrentTimestampInSeconds();
    Prefs::Save();
}
