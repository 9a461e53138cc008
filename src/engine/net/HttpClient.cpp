/*
 * Runs HTTP GETs through one libcurl multi handle on a worker thread, plus a blocking form that
 * shares the same setup and result code. Send queues a Transfer and wakes the worker; Run starts
 * it, drives it and puts the result in finished; DeliverCompleted later moves that into the
 * operation and calls back. The mutex guards incoming, finished and stop, while the active
 * transfers belong to the worker thread alone.
 */
#include "engine/net/HttpClient.h"

#include <curl/curl.h>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "engine/core/Log.h"

namespace engine {
namespace {

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Its address must not change once configured, since curl keeps pointers to it and to its error
// buffer; the worker therefore passes it around by unique_ptr.
struct Transfer {
    HttpRequest request;
    HttpOperationPtr op;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string body;
    bool tooLarge = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

struct Finished {
    HttpOperationPtr op;
    HttpResponse response;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    // A body may reach the limit exactly. With the default of 8388608, 8388000 bytes held plus
    // 1000 arriving makes 8389000 and stops the transfer.
    if (t->body.size() + n > t->request.maxResponseBytes) {
        t->tooLarge = true;
        return 0;  // aborts the transfer with CURLE_WRITE_ERROR
    }
    t->body.append(data, n);
    return n;
}

}  // namespace

struct HttpClient::Worker {
    std::mutex mutex;
    std::deque<std::unique_ptr<Transfer>> incoming;
    std::vector<Finished> finished;
    bool stop = false;
    CURLM* multi = nullptr;
    std::thread thread;

    void Run();
    void Start(Transfer& t);
    Finished Complete(std::unique_ptr<Transfer> t, CURLcode code);
};

namespace {

// Options shared by the worker's transfers and the blocking form.
void Configure(Transfer& t) {
    t.easy = curl_easy_init();
    CURL* e = t.easy;
    curl_easy_setopt(e, CURLOPT_URL, t.request.url.c_str());
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    // Keeps curl from using signals for timeouts, which do not mix with several threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, t.request.followRedirects ? 1L : 0L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, t.request.connectTimeoutMs);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, t.request.timeoutMs);
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.request.maxResponseBytes));
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(e, CURLOPT_USERAGENT, "runner-race/0.1");
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorBuffer);
    curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
    // curl copies each header string, so the temporary may go, but the list itself must live until
    // the transfer ends.
    for (auto& [name, value] : t.request.headers)
        t.headers = curl_slist_append(t.headers, (name + ": " + value).c_str());
    if (t.headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);
}

HttpResponse ResponseOf(Transfer& t, CURLcode code) {
    HttpResponse r;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &r.status);
    // Tested first because the abort in WriteBody arrives here as a plain write error. Further
    // down, a 404 keeps its body with ok false, and an unfollowed 302 counts as ok.
    if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        r.error = "response larger than " + std::to_string(t.request.maxResponseBytes) + " bytes";
    } else if (code != CURLE_OK) {
        r.error = t.errorBuffer[0] ? std::string(t.errorBuffer) : std::string(curl_easy_strerror(code));
    } else if (r.status >= 400) {
        r.error = "HTTP " + std::to_string(r.status);
    } else {
        r.ok = true;
    }
    r.body = std::move(t.body);
    if (!r.ok && t.tooLarge) r.body.clear();
    return r;
}

}  // namespace

void HttpClient::Worker::Start(Transfer& t) {
    Configure(t);
    curl_multi_add_handle(multi, t.easy);
}

Finished HttpClient::Worker::Complete(std::unique_ptr<Transfer> t, CURLcode code) {
    Finished f;
    f.op = t->op;
    // The status is read from the easy handle, so this must come before the cleanup below.
    f.response = ResponseOf(*t, code);
    curl_multi_remove_handle(multi, t->easy);
    curl_easy_cleanup(t->easy);
    curl_slist_free_all(t->headers);
    return f;
}

void HttpClient::Worker::Run() {
    std::vector<std::unique_ptr<Transfer>> active;
    for (;;) {
        {
            std::lock_guard lock(mutex);
            if (stop) break;
            while (!incoming.empty()) {
                active.push_back(std::move(incoming.front()));
                incoming.pop_front();
                Start(*active.back());
            }
        }
        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* raw = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &raw);
            // Copied now because removing the handle in Complete invalidates msg.
            CURLcode code = msg->data.result;
            for (auto it = active.begin(); it != active.end(); ++it) {
                if (it->get() != raw) continue;
                std::unique_ptr<Transfer> t = std::move(*it);
                active.erase(it);
                Finished f = Complete(std::move(t), code);
                std::lock_guard lock(mutex);
                finished.push_back(std::move(f));
                break;
            }
        }
        // Waits for socket activity, a wakeup or 100 ms. A wakeup sent before the poll begins
        // makes it return at once, so a request queued in between is picked up promptly.
        curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    // Shutting down: transfers in flight are abandoned, their operations never complete.
    for (auto& t : active) {
        curl_multi_remove_handle(multi, t->easy);
        curl_easy_cleanup(t->easy);
        curl_slist_free_all(t->headers);
    }
}

HttpClient::HttpClient() : worker_(std::make_unique<Worker>()) {
    GlobalInit();
    // The multi handle must exist before the thread starts, as Run uses it straight away.
    worker_->multi = curl_multi_init();
    worker_->thread = std::thread([w = worker_.get()] { w->Run(); });
}

HttpClient::~HttpClient() {
    {
        std::lock_guard lock(worker_->mutex);
        worker_->stop = true;
    }
    curl_multi_wakeup(worker_->multi);
    // Joining first lets Run detach its transfers before the multi handle goes. Requests still
    // queued and results not yet delivered are dropped.
    worker_->thread.join();
    curl_multi_cleanup(worker_->multi);
}

HttpClient& HttpClient::Get() {
    Engine& engine = Engine::Current();
    if (auto* c = engine.GetSystem<HttpClient>()) return *c;
    return engine.AddSystem<HttpClient>();
}

HttpOperationPtr HttpClient::Send(HttpRequest request, std::function<void(const HttpResponse&)> onDone) {
    auto op = std::make_shared<HttpOperation>();
    op->completed = std::move(onDone);
    auto t = std::make_unique<Transfer>();
    t->request = std::move(request);
    t->op = op;
    // Counted before queuing, so a quick delivery cannot take the unsigned count below zero.
    ++pending_;
    {
        std::lock_guard lock(worker_->mutex);
        worker_->incoming.push_back(std::move(t));
    }
    curl_multi_wakeup(worker_->multi);
    return op;
}

void HttpClient::DeliverCompleted() {
    std::vector<Finished> done;
    {
        std::lock_guard lock(worker_->mutex);
        // Swapped out so that callbacks run without the lock; one that calls Send would otherwise
        // lock the same mutex again.
        done.swap(worker_->finished);
    }
    for (auto& f : done) {
        --pending_;
        f.op->response = std::move(f.response);
        f.op->isDone = true;
        if (!f.op->completed) continue;
        // Moved out so the operation no longer holds it; whatever it captured, even the operation
        // itself, is released after the call.
        auto callback = std::move(f.op->completed);
        try {
            callback(f.op->response);
        } catch (const std::exception& e) {
            Log::Exception(std::string("std::exception: ") + e.what(), "HttpClient completion");
        }
    }
}

HttpResponse HttpGetBlocking(HttpRequest request) {
    GlobalInit();
    // Can live on the stack because curl_easy_perform returns only when the transfer is over; op
    // stays null.
    Transfer t;
    t.request = std::move(request);
    Configure(t);
    CURLcode code = curl_easy_perform(t.easy);
    HttpResponse r = ResponseOf(t, code);
    curl_easy_cleanup(t.easy);
    curl_slist_free_all(t.headers);
    return r;
}

}  // namespace engine
