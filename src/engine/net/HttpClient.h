// HTTP GET on a worker thread (libcurl): the transfer never blocks a frame, and the completion
// (callback and the operation's result) is delivered on the main thread at the start of a frame.
//
//   HttpRequest req{.url = "https://example.invalid/configs"};
//   req.headers.push_back({"Authorization", "Bearer " + token});
//   HttpResponse r = co_await HttpGet(std::move(req));   // inside a routine
//   if (!r.ok) Log::Warning("fetch failed: {}", r.error);
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/routine/Routine.h"

namespace engine {

struct HttpRequest {
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    // Bounded by default: a server that accepts and never answers must not hold the caller forever.
    long connectTimeoutMs = 10'000;
    long timeoutMs = 20'000;
    // Bodies beyond this size fail the request instead of growing memory without bound.
    size_t maxResponseBytes = 8u << 20;
    bool followRedirects = true;
};

struct HttpResponse {
    bool ok = false;  // transfer completed and the status is below 400
    long status = 0;  // HTTP status, 0 when no reply arrived
    std::string body;
    std::string error;  // why it failed ("" when ok); never contains request headers
};

// One request in flight. `isDone` and `response` change only on the main thread.
class HttpOperation {
public:
    bool isDone = false;
    HttpResponse response;
    std::function<void(const HttpResponse&)> completed;
};
using HttpOperationPtr = std::shared_ptr<HttpOperation>;

// The engine system that owns the worker thread. One per Engine; HttpClient::Get() adds it on first use.
class HttpClient : public EngineSystem {
public:
    HttpClient();
    ~HttpClient() override;

    static HttpClient& Get();

    // Queues a GET; `onDone` (optional) runs on the main thread when the operation completes.
    HttpOperationPtr Send(HttpRequest request, std::function<void(const HttpResponse&)> onDone = {});

    // Delivers finished transfers (called by the frame; tests may call it directly).
    void DeliverCompleted();
    void OnFrameBegin() override { DeliverCompleted(); }

    // Transfers queued or running on the worker, plus finished ones not yet delivered.
    size_t pendingCount() const { return pending_.load(); }

    // Internal state shared with the worker thread (defined in HttpClient.cpp).
    struct Worker;

private:
    std::unique_ptr<Worker> worker_;
    std::atomic<size_t> pending_{0};
};

// Awaitable form: `HttpResponse r = co_await HttpGet(request);` resumes in the frame after delivery.
struct HttpAwaiter : WaitUntil {
    HttpOperationPtr op;
    explicit HttpAwaiter(HttpOperationPtr o) : WaitUntil([o] { return o->isDone; }), op(std::move(o)) {}
    HttpResponse await_resume() const { return op->response; }
};
inline HttpAwaiter HttpGet(HttpRequest request) { return HttpAwaiter(HttpClient::Get().Send(std::move(request))); }

// The same request performed on the calling thread, which waits for it (up to the request's
// timeouts). Only for callers whose contract is a synchronous answer; a frame that calls it
// stalls for as long as the transfer takes. Needs no Engine.
HttpResponse HttpGetBlocking(HttpRequest request);

}  // namespace engine
