// The publisher server's clock: GET "/info" on the configuration server, answered with
// {"ts_int": <Unix seconds>}. Two forms of the same request:
//   int t = PelloraServerManager::GetServerTime();        // waits on the calling thread, up to 3 s
//   int t = -1; co_await PelloraServerManager::GetServerTimeAsync(&t);   // inside a routine
// The SDK's own timers use only the awaited form, so no frame waits on the network; the
// synchronous one is kept for games that need the answer at once and accept that it stalls the
// frame it is called in for as long as the server takes (3 s at worst, at once when refused).
#pragma once
#include <string>

#include "engine/net/HttpClient.h"
#include "engine/routine/Routine.h"

class PelloraServerManager {
public:
    struct PelloraServerTime {
        int ts_int = -1;
    };

    static constexpr long kTimeoutMs = 3000;

    // The server's Unix time in seconds, -1 when it cannot be obtained.
    static int GetServerTime();
    // The same, awaited; `result` gets the answer before the routine ends.
    static engine::Routine GetServerTimeAsync(int* result);

    // The request both forms send, and how its reply is read (-1 unless a 200 with `ts_int`;
    // an unreadable body is logged).
    static std::string ServerInfoUrl();
    static engine::HttpRequest ServerTimeRequest();
    static int ServerTimeFromResponse(const engine::HttpResponse& response);
};
