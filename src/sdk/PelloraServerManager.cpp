/*
 * Asks the configuration server for its clock and reduces failures to -1. The blocking and the
 * awaited form build the same request with ServerTimeRequest and read the reply with
 * ServerTimeFromResponse, so limits and parsing rules live in one place. An empty URL means no
 * server is configured, and both forms test for it before using the network.
 */
#include "sdk/PelloraServerManager.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "sdk/PelloraManager.h"
#include "sdk/SdkSettings.h"

std::string PelloraServerManager::ServerInfoUrl() {
    std::string base = sdk::SdkSettings::Current().configServerBase;
    if (base.empty()) return "";
    while (!base.empty() && base.back() == '/') base.pop_back();
    // Trailing slashes were dropped above, so a base ending in "/" or "//" still gives a single
    // slash before "info".
    return base + "/info";
}

engine::HttpRequest PelloraServerManager::ServerTimeRequest() {
    engine::HttpRequest req;
    req.url = ServerInfoUrl();
    req.headers.push_back({"Authorization", "Bearer " + PelloraManager::appToken});
    req.connectTimeoutMs = kTimeoutMs;
    req.timeoutMs = kTimeoutMs;
    // The reply is one small object; anything large is not the server we mean.
    req.maxResponseBytes = 64u << 10;
    return req;
}

int PelloraServerManager::ServerTimeFromResponse(const engine::HttpResponse& response) {
    if (!response.ok || response.status != 200) return -1;
    try {
        nlohmann::json j = nlohmann::json::parse(response.body);
        if (!j.is_object()) throw std::runtime_error("the reply is not a JSON object");
        PelloraServerTime t;
        // A missing or null ts_int leaves the initial -1 in place; a value of another type, such
        // as a string, throws and is logged below.
        if (auto it = j.find("ts_int"); it != j.end() && !it->is_null()) t.ts_int = it->get<int>();
        return t.ts_int;
    } catch (const std::exception& e) {
        engine::Log::Error("Error parsing server response: {}", e.what());
        return -1;
    }
}

int PelloraServerManager::GetServerTime() {
    engine::HttpRequest req = ServerTimeRequest();
    if (req.url.empty()) return -1;  // no server configured in this build
    return ServerTimeFromResponse(engine::HttpGetBlocking(std::move(req)));
}

// result is written again after the wait, so the caller's int must outlive the routine.
engine::Routine PelloraServerManager::GetServerTimeAsync(int* result) {
    *result = -1;
    engine::HttpRequest req = ServerTimeRequest();
    if (req.url.empty()) co_return;
    engine::HttpResponse r = co_await engine::HttpGet(std::move(req));
    *result = ServerTimeFromResponse(r);
}
