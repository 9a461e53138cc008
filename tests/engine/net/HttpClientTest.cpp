// HTTP client against a real loopback server: replies, failures, bounded waits, size cap, TLS checks,
// and delivery on the main thread inside a frame.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "LoopbackServer.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/net/HttpClient.h"
#include "engine/routine/Routine.h"

using namespace engine;
using testing_support::LoopbackServer;
using testing_support::PumpUntil;

namespace {

// Accepts connections into its backlog and never answers: the case a bounded timeout must cover.
class SilentListener {
public:
    // The zeroed address leaves the port at 0, so bind picks a free one. The kernel completes
    // handshakes for the backlog by itself, so a client connects here although accept is not
    // called, and then waits for a reply.
    SilentListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 8);
        // Reads back the port the kernel chose, which is still in network byte order until ntohs.
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~SilentListener() { ::close(fd_); }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// An empty component whose sole use is to give a routine an owner to run on.
struct Probe : Component {
    ENGINE_COMPONENT(Probe)
};

// Turns the asynchronous Send into a blocking call by running frames until the callback has fired.
// The callback writes to locals of this function through references, so it has to run before the
// return. The wait uses EXPECT because a fatal gtest assertion cannot stand in a function that
// returns a value.
HttpResponse Fetch(Engine& eng, HttpRequest req) {
    HttpResponse out;
    bool done = false;
    HttpClient::Get().Send(std::move(req), [&](const HttpResponse& r) {
        out = r;
        done = true;
    });
    EXPECT_TRUE(PumpUntil(eng, [&] { return done; }));
    return out;
}

}  // namespace

TEST(HttpClient, GetReturnsBodyAndSendsHeadersOnMainThreadInsideAFrame) {
    Engine eng;
    LoopbackServer srv;
    srv.server().Get("/hello", [](const httplib::Request& rq, httplib::Response& rs) {
        rs.set_content("auth=" + rq.get_header_value("Authorization"), "text/plain");
    });
    srv.Start();

    HttpRequest req;
    req.url = srv.url("/hello");
    req.headers.push_back({"Authorization", "Bearer abc"});
    // A default id matches no running thread, so the comparison below also fails if the callback
    // was not run at all.
    std::thread::id callbackThread;
    auto op = HttpClient::Get().Send(req, [&](const HttpResponse&) { callbackThread = std::this_thread::get_id(); });
    // The transfer finishes on the worker, but nothing is delivered until a frame runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(op->isDone);
    ASSERT_TRUE(PumpUntil(eng, [&] { return op->isDone; }));
    EXPECT_TRUE(op->response.ok);
    EXPECT_EQ(op->response.status, 200);
    EXPECT_EQ(op->response.body, "auth=Bearer abc");
    EXPECT_EQ(callbackThread, std::this_thread::get_id());
    // A delivered request must leave the client's count as well, or finished work would look
    // pending.
    EXPECT_EQ(HttpClient::Get().pendingCount(), 0u);
}

TEST(HttpClient, FailuresEndWithAnErrorAndNoBodyIsTakenForSuccess) {
    Engine eng;
    // Written by the test thread and read by the server's handler thread, hence atomic. It is
    // declared before the server so that it outlives the serving thread, which the server's
    // destructor joins.
    std::atomic<bool> release{false};
    LoopbackServer srv;
    srv.server().Get("/500", [](const httplib::Request&, httplib::Response& rs) {
        rs.status = 500;
        rs.set_content("oops", "text/plain");
    });
    srv.server().Get("/slow", [&](const httplib::Request&, httplib::Response& rs) {
        // Waits up to 300 x 10 ms = 3 s, ten times the client's 300 ms limit, unless released
        // earlier.
        for (int i = 0; i < 300 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        rs.set_content("late", "text/plain");
    });
    srv.server().Get("/big", [](const httplib::Request&, httplib::Response& rs) {
        rs.set_content(std::string(64 * 1024, 'x'), "text/plain");
    });
    srv.Start();
    SilentListener silent;

    // A status of 0 stands for a transfer that ended without a usable reply. The 64 KiB reply is
    // different: its status line arrives before the body passes the 1000 byte cap, so 200 is kept
    // and the error tells of the size.
    struct Case {
        const char* name;
        std::string url;
        long expectStatus;
        const char* errorContains;
    };
    const Case cases[] = {
        {"server error", srv.url("/500"), 500, "HTTP 500"},
        {"refused", "http://127.0.0.1:" + std::to_string(testing_support::ClosedPort()) + "/", 0, ""},
        {"slow reply", srv.url("/slow"), 0, "timed out"},
        {"accepts, never answers", "http://127.0.0.1:" + std::to_string(silent.port()) + "/", 0, "timed out"},
        {"too large", srv.url("/big"), 200, "larger than 1000 bytes"},
        {"not http", "file:///etc/passwd", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpRequest req;
        req.url = c.url;
        // Both limits are short so that the two timeout cases end quickly, one with a slow handler
        // and one with a peer that says nothing.
        req.timeoutMs = 300;
        req.connectTimeoutMs = 300;
        req.maxResponseBytes = 1000;
        HttpResponse r = Fetch(eng, req);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.status, c.expectStatus);
        EXPECT_FALSE(r.error.empty());
        EXPECT_NE(r.error.find(c.errorContains), std::string::npos) << r.error;
        // A reply cut off by the cap must not leave a partial body beside a status of 200, which a
        // caller could take for the whole document.
        if (c.expectStatus == 200) {
            EXPECT_TRUE(r.body.empty());
        }
    }
    // Lets a handler still sleeping in the slow case return, so stopping the server need not wait
    // out its 3 s.
    release = true;
}

// The url is taken by value because the coroutine frame then owns it across the suspension. The
// two pointers are not owned, so their targets must outlive the routine. The flag is set after the
// response is stored, so a waiter that sees it can read the result.
Routine AwaitFetch(std::string url, HttpResponse* out, bool* done) {
    HttpRequest req;
    req.url = std::move(url);
    *out = co_await HttpGet(std::move(req));
    *done = true;
}

TEST(HttpClient, RoutineAwaitsTheResponse) {
    Engine eng;
    LoopbackServer srv;
    srv.server().Get("/doc", [](const httplib::Request&, httplib::Response& rs) {
        rs.set_content("{\"a\":1}", "application/json");
    });
    srv.Start();
    GameObject* go = GameObject::Create("owner");
    auto* probe = go->AddComponent<Probe>();
    HttpResponse r;
    bool done = false;
    probe->StartRoutine(AwaitFetch(srv.url("/doc"), &r, &done));
    // Delivery needs a frame and none has run since the start, so the routine must still be
    // suspended.
    EXPECT_FALSE(done);
    ASSERT_TRUE(PumpUntil(eng, [&] { return done; }));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.body, "{\"a\":1}");
}

TEST(HttpClient, RefusesAServerWhoseCertificateIsNotTrusted) {
    namespace fs = std::filesystem;
    // The process id keeps test processes running at the same time out of each other's files.
    fs::path dir = fs::temp_directory_path() / ("rr_tls_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string cert = (dir / "cert.pem").string(), key = (dir / "key.pem").string();
    // The certificate is self-signed, so no known authority vouches for it, and the key has no
    // passphrase, so the server can load it unattended.
    std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout " + key +
                      " -out " + cert + " >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "openssl could not make a test certificate";

    Engine eng;
    LoopbackServer srv(std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str()));
    // Set if the request reaches the handler. It must stay false, since the client has to give up
    // during the handshake, before it sends the request.
    bool served = false;
    srv.server().Get("/secret", [&](const httplib::Request&, httplib::Response& rs) {
        served = true;
        rs.set_content("should not be read", "text/plain");
    });
    srv.Start();
    HttpRequest req;
    req.url = srv.url("/secret", "https");
    HttpResponse r = Fetch(eng, req);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.body.empty());
    // The text is checked so that an unrelated failure, such as a refused connection, does not
    // pass for a certificate check.
    EXPECT_NE(r.error.find("certificate"), std::string::npos) << r.error;
    EXPECT_FALSE(served);
    fs::remove_all(dir);
}
