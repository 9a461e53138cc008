// A real HTTP server on 127.0.0.1 (cpp-httplib) for tests of network paths, plus a helper that
// runs engine frames until a condition holds (bounded by wall time so a broken path fails, not hangs).
#pragma once
#include <httplib.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/Engine.h"

namespace testing_support {

class LoopbackServer {
public:
    LoopbackServer() : server_(std::make_unique<httplib::Server>()) {}
    explicit LoopbackServer(std::unique_ptr<httplib::Server> server) : server_(std::move(server)) {}
    ~LoopbackServer() { Stop(); }

    httplib::Server& server() { return *server_; }

    // Binds a free port and serves on a thread; call after adding handlers.
    void Start() {
        // One request per connection, so stopping never waits for an idle keep-alive connection.
        server_->set_keep_alive_max_count(1);
        port_ = server_->bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void Stop() {
        if (thread_.joinable()) {
            server_->stop();
            thread_.join();
        }
    }
    int port() const { return port_; }
    std::string url(const std::string& path = "", const char* scheme = "http") const {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
};

// A port nothing listens on: bound once, then released.
inline int ClosedPort() {
    httplib::Server s;
    int port = s.bind_to_any_port("127.0.0.1");
    return port;  // the socket closes with `s`
}

// The wall-clock bound only catches a hang: a passing wait returns as soon as `done` holds, so the
// bound is generous enough for a machine running many test programs at once.
inline bool PumpUntil(engine::Engine& eng, const std::function<bool()>& done, double wallSeconds = 60.0) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        eng.Frame(1.f / 60.f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace testing_support
