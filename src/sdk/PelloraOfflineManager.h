// Offline time: once a second the publisher's server is asked for its time; stretches in which
// it cannot be reached are summed into the preference "pellora_offlineTime" (in pieces of at
// least WaitForSecounds, so a crash loses at most one piece) and reported as one "offline_time"
// event at the first successful answer afterwards. Runs only when the remote switch
// `offline_time_enabled` is on; the request is awaited, never waited for on the frame.
#pragma once
#include <memory>

#include "engine/routine/Routine.h"

class PelloraOfflineManager {
public:
    // Cancellation of the running loop: the loop holds the source and ends once it is cancelled.
    struct CancellationTokenSource {
        bool isCancellationRequested = false;
        void Cancel() { isCancellationRequested = true; }
    };

    static float WaitForSecounds;
    static std::shared_ptr<CancellationTokenSource> _offlineTokenSource;
    static float _startTime;
    static bool _isServerOffline;

    // A new loop (a loop already running is cancelled first, so there is never more than one).
    static void StartTracking();
    static void CancelOfflineTask();

    // One check: the server's time is awaited, then the answer is applied.
    static engine::Routine OfflineTimeTracker();
    // Applies one answer: `serverTime` -1 = unreachable; `now` is the unscaled time when the
    // check began, `current` the unscaled time when its answer arrived.
    static void TrackServerAnswer(int serverTime, float now, float current);

    static void ResetForTests();

private:
    static engine::Routine OfflineTimePingAsync(std::shared_ptr<CancellationTokenSource> token);
};
