#include "sdk/PelloraOfflineManager.h"

#include <cmath>
#include <string>

#include "engine/core/Engine.h"
#include "engine/prefs/Prefs.h"
#include "engine/time/Time.h"
#include "sdk/PelloraManager.h"
#include "sdk/PelloraRemoteConfig.h"
#include "sdk/PelloraServerManager.h"

using engine::Prefs;

float PelloraOfflineManager::WaitForSecounds = 10.f;
std::shared_ptr<PelloraOfflineManager::CancellationTokenSource> PelloraOfflineManager::_offlineTokenSource;
float PelloraOfflineManager::_startTime = 0.f;
bool PelloraOfflineManager::_isServerOffline = false;

void PelloraOfflineManager::ResetForTests() {
    CancelOfflineTask();
    WaitForSecounds = 10.f;
    _startTime = 0.f;
    _isServerOffline = false;
}

void PelloraOfflineManager::StartTracking() {
    if (!engine::Engine::HasCurrent()) return;
    if (_offlineTokenSource) _offlineTokenSource->Cancel();
    _offlineTokenSource = std::make_shared<CancellationTokenSource>();
    engine::Engine::Current().routines().Start(OfflineTimePingAsync(_offlineTokenSource),
                                               PelloraManager::instance.Get());
}

void PelloraOfflineManager::CancelOfflineTask() {
    // A loop can only be running when the switch was on; cancelling whatever source exists keeps a
    // loop from outliving its component even if the switch changed since.
    if (!_offlineTokenSource) return;
    _offlineTokenSource->Cancel();
    _offlineTokenSource.reset();
}

engine::Routine PelloraOfflineManager::OfflineTimePingAsync(std::shared_ptr<CancellationTokenSource> token) {
    while (!token->isCancellationRequested) {
        float now = engine::Time::unscaledTime();
        int serverTime = -1;
        co_await PelloraServerManager::GetServerTimeAsync(&serverTime);
        if (token->isCancellationRequested) break;
        TrackServerAnswer(serverTime, now, engine::Time::unscaledTime());
        // The 1000 ms pause between checks, ended early by a cancellation.
        // The predicate holds a plain pointer (the routine keeps the source alive): g++ 12 destroys
        // the captures of a lambda temporary inside co_await twice.
        float until = engine::Time::unscaledTime() + 1.f;
        const CancellationTokenSource* source = token.get();
        co_await engine::WaitUntil(
            [source, until] { return source->isCancellationRequested || engine::Time::unscaledTime() >= until; });
    }
}

engine::Routine PelloraOfflineManager::OfflineTimeTracker() {
    float now = engine::Time::unscaledTime();
    int serverTime = -1;
    co_await PelloraServerManager::GetServerTimeAsync(&serverTime);
    TrackServerAnswer(serverTime, now, engine::Time::unscaledTime());
}

void PelloraOfflineManager::TrackServerAnswer(int serverTime, float now, float current) {
    _isServerOffline = serverTime == -1;
    if (_isServerOffline) {
        if (_startTime == 0.f) {
            _startTime = current;
        } else if (now - _startTime >= WaitForSecounds) {
            Prefs::SetFloat("pellora_offlineTime", Prefs::GetFloat("pellora_offlineTime", 0.f) + (now - _startTime));
            Prefs::Save();
            _startTime = now;
        }
        return;
    }
    float offline = Prefs::GetFloat("pellora_offlineTime", 0.f);
    if (offline == 0.f) return;
    // nearbyint rounds to nearest with ties to even in the default rounding mode.
    long seconds = std::lrint(std::nearbyint(static_cast<double>(offline)));
    PelloraManager::SendEvent("offline_time", 0, 0, std::to_string(seconds));
    Prefs::SetFloat("pellora_offlineTime", 0.f);
    Prefs::Save();
    _startTime = 0.f;
}
