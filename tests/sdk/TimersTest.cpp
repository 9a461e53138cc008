// The SDK's timers: the play-time ping, the server time against a real loopback server, offline
// stretches summed and reported once, and a return to the app after two minutes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>

#include "SdkTestSupport.h"
#include "engine/core/GameObject.h"
#include "engine/net/HttpClient.h"
#include "engine/time/Time.h"
#include "sdk/PelloraOfflineManager.h"
#include "sdk/PelloraServerManager.h"

using namespace sdktest;
using testing_support::LoopbackServer;

namespace {

// A port that refuses connections: bound without listening, then closed.
int RefusingPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// The publisher's "/info" endpoint, switchable between answers while a test runs.
class ServerTimeTest : public SdkTest {
protected:
    enum class Mode { Time, NotJson, Error500, Stall };

    void SetUp() override {
        SdkTest::SetUp();
        srv.server().Get("/info", [this](const httplib::Request& rq, httplib::Response& rs) {
            {
                std::lock_guard lock(mutex);
                authorization = rq.get_header_value("Authorization");
                ++requests;
            }
            switch (mode.load()) {
                case Mode::Time:
                    rs.set_content(R"({"ts_int":1767225600})", "application/json");
                    break;
                case Mode::NotJson:
                    rs.set_content("<html>maintenance</html>", "text/html");
                    break;
                case Mode::Error500:
                    rs.status = 500;
                    break;
                case Mode::Stall:
                    for (int i = 0; i < 600 && !release; ++i)
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    rs.set_content(R"({"ts_int":1})", "application/json");
                    break;
            }
        });
        srv.Start();
        sdk::SdkSettings::Current().configServerBase = srv.url();
        PelloraManager::appToken = sdk::SdkSettings::Current().appToken;
    }
    void TearDown() override {
        release = true;
        srv.Stop();
        SdkTest::TearDown();
    }

    // "[Pellora]" with its manager, as start-up leaves it.
    void MakeManager() {
        engine::GameObject* go = engine::GameObject::Create("[Pellora]");
        PelloraManager::instance = go->AddComponent<PelloraManager>();
    }

    LoopbackServer srv;
    std::atomic<Mode> mode{Mode::Time};
    std::atomic<bool> release{false};
    std::mutex mutex;
    std::string authorization;
    int requests = 0;
};

}  // namespace

TEST_F(ServerTimeTest, GetServerTimeReadsTsIntAndAnswersMinusOneOnEveryFailure) {
    struct Case {
        const char* name;
        Mode mode;
        bool refused;
        int expected;
        bool logsParseError;
    };
    const Case cases[] = {
        {"200 with ts_int", Mode::Time, false, 1767225600, false},
        {"body that is not JSON", Mode::NotJson, false, -1, true},
        {"status 500", Mode::Error500, false, -1, false},
        {"connection refused", Mode::Time, true, -1, false},
        {"stall past the 3 s timeout", Mode::Stall, false, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logged.clear();
        mode = c.mode;
        sdk::SdkSettings::Current().configServerBase =
            c.refused ? "http://127.0.0.1:" + std::to_string(RefusingPort()) : srv.url();
        EXPECT_EQ(Pellora::GetServerTime(), c.expected);
        EXPECT_EQ(Logged("Error parsing server response: "), c.logsParseError);
    }
    std::lock_guard lock(mutex);  // the server's threads write it
    EXPECT_EQ(authorization, "Bearer " + sdk::SdkSettings::Current().appToken);
}

TEST_F(ServerTimeTest, AwaitedServerTimeLeavesFramesRunningWhileTheServerStalls) {
    mode = Mode::Stall;
    int result = 0;
    bool done = false;
    auto routine = [](int* out, bool* finished) -> engine::Routine {
        co_await PelloraServerManager::GetServerTimeAsync(out);
        *finished = true;
    };
    eng.routines().Start(routine(&result, &done), nullptr);
    // Frames keep coming while the request is held by the server.
    for (int i = 0; i < 20; ++i) eng.Frame(1.f / 60.f);
    EXPECT_FALSE(done);
    EXPECT_EQ(engine::HttpClient::Get().pendingCount(), 1u);
    release = true;
    ASSERT_TRUE(testing_support::PumpUntil(eng, [&] { return done; }));
    EXPECT_EQ(result, 1);

    mode = Mode::Time;
    done = false;
    eng.routines().Start(routine(&result, &done), nullptr);
    ASSERT_TRUE(testing_support::PumpUntil(eng, [&] { return done; }));
    EXPECT_EQ(result, 1767225600);
}

TEST_F(SdkTest, OfflineStretchesAreStoredInPiecesAndReportedOnceWithTheRoundedTotal) {
    MarkInitialized();
    PelloraOfflineManager::WaitForSecounds = 10.f;
    using O = PelloraOfflineManager;
    auto stored = [] { return engine::Prefs::GetFloat("pellora_offlineTime", 0.f); };

    // Shorter than WaitForSecounds, then back: nothing stored or sent, the start is kept.
    O::TrackServerAnswer(-1, 100.f, 100.f);
    EXPECT_TRUE(O::_isServerOffline);
    EXPECT_EQ(O::_startTime, 100.f);
    O::TrackServerAnswer(-1, 109.f, 109.f);
    O::TrackServerAnswer(1767225600, 109.9f, 110.f);
    EXPECT_FALSE(O::_isServerOffline);
    EXPECT_EQ(stored(), 0.f);
    EXPECT_EQ(O::_startTime, 100.f);
    EXPECT_TRUE(Events("offline_time").empty());

    // Offline again: pieces of at least WaitForSecounds, each flushed; 10 + 12.5 = 22.5 → "22".
    O::TrackServerAnswer(-1, 110.f, 110.f);
    EXPECT_EQ(stored(), 10.f);
    EXPECT_EQ(O::_startTime, 110.f);
    O::TrackServerAnswer(-1, 119.f, 119.f);
    EXPECT_EQ(stored(), 10.f);
    O::TrackServerAnswer(-1, 122.5f, 122.5f);
    EXPECT_EQ(stored(), 22.5f);
    engine::Prefs::Open((dir / "prefs.json").string());  // the pieces are on disk, not only in memory
    EXPECT_EQ(stored(), 22.5f);
    O::TrackServerAnswer(1767225600, 123.f, 123.f);
    O::TrackServerAnswer(1767225600, 124.f, 124.f);
    auto events = Events("offline_time");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["context"], "22");
    EXPECT_EQ(events[0]["level"], 0);
    EXPECT_EQ(events[0]["stage"], 0);
    EXPECT_EQ(events[0]["batch_mode"], true);
    EXPECT_EQ(stored(), 0.f);
    EXPECT_EQ(O::_startTime, 0.f);

    // Ties go to even: 13.5 → "14".
    engine::Prefs::SetFloat("pellora_offlineTime", 13.5f);
    O::TrackServerAnswer(5, 200.f, 200.f);
    EXPECT_EQ(Events("offline_time").back()["context"], "14");
}

TEST_F(ServerTimeTest, OfflineLoopAgainstTheServerReportsTheStretchOnceWhenItIsBack) {
    MakeManager();
    MarkInitialized();
    PelloraRemoteConfig::gameInternalSettings.offline_time_enabled = true;
    PelloraManager::offlineWaitForSeconds = 3.f;
    mode = Mode::Error500;
    PelloraManager::OfflineTimePingRoutine();
    EXPECT_EQ(PelloraOfflineManager::WaitForSecounds, 3.f);
    // About 8 s of game time offline: pieces of at least 3 s go into the store.
    std::vector<float> pieces;
    float last = 0.f;
    ASSERT_TRUE(testing_support::PumpUntil(
        eng,
        [&] {
            float v = engine::Prefs::GetFloat("pellora_offlineTime", 0.f);
            if (v != last) pieces.push_back(v - last), last = v;
            return engine::Time::unscaledTime() > 8.5f;
        },
        30.0));
    ASSERT_GE(pieces.size(), 1u) << "requests " << requests << " start " << PelloraOfflineManager::_startTime
                                 << " offline " << PelloraOfflineManager::_isServerOffline;
    for (float p : pieces) EXPECT_GE(p, 3.f);
    EXPECT_TRUE(Events("offline_time").empty());
    mode = Mode::Time;
    ASSERT_TRUE(testing_support::PumpUntil(
        eng, [&] { return !Events("offline_time").empty(); }, 30.0));
    for (int i = 0; i < 200; ++i) eng.Frame(1.f / 60.f);  // more successful checks: no second report
    auto events = Events("offline_time");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["context"], std::to_string(std::lrint(std::nearbyint(last))));
    EXPECT_EQ(engine::Prefs::GetFloat("pellora_offlineTime", -1.f), 0.f);

    // Disabling the manager ends the loop: no further requests.
    PelloraManager::instance->SetEnabled(false);
    eng.RunFrames(5);
    // A request sent just before the switch may reach the server thread late on a loaded
    // machine; only requests started after it count.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    eng.RunFrames(5);
    int before = 0;
    {
        std::lock_guard lock(mutex);
        before = requests;
    }
    for (int i = 0; i < 200; ++i) eng.Frame(1.f / 60.f);
    std::lock_guard lock(mutex);
    EXPECT_EQ(requests, before);
    EXPECT_EQ(PelloraOfflineManager::_offlineTokenSource, nullptr);
}

namespace {
std::vector<std::string> PingTexts(const std::vector<Json>& calls) {
    std::vector<std::string> out;
    for (auto& c : calls)
        if (c["args"][0] == "ping") out.push_back(c["args"][2]);
    return out;
}
}  // namespace

TEST_F(SdkTest, PingSendsEveryTwentyTicksAndOnALevelChange) {
    MarkInitialized();
    engine::Prefs::SetInt("pellora_play_time", 100);
    PelloraManager::sessionPlayTime = 100;
    float now = 0.f;
    PelloraManager::timeFPS = now;
    auto tick = [&](int frames) {
        PelloraManager::framesCountFPS = frames;
        now += 1.f;
        PelloraManager::PingTick(now);
    };
    // Ticks 1-20: the first ping at tick 20 carries 19 samples; tick 20's sample starts the next.
    for (int i = 1; i <= 20; ++i) tick(40 + i);
    auto texts = PingTexts(Calls("SendEvent"));
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "[41,42,43,44,45,46,47,48,49,50,51,52,53,54,55,56,57,58,59]");
    EXPECT_EQ(engine::Prefs::GetInt("pellora_play_time", 0), 120);
    for (int i = 21; i <= 40; ++i) tick(60);
    texts = PingTexts(Calls("SendEvent"));
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(std::count(texts[1].begin(), texts[1].end(), ',') + 1, 20);
    EXPECT_EQ(texts[1].substr(0, 4), "[60,");

    // A level start between two ticks: the next tick sends what was gathered with level 0,
    // stage 0 and drops its own sample; the pings after it carry the stored level and stage.
    tick(30);
    tick(31);
    Pellora::LevelStart(7, "");
    engine::Prefs::SetInt("pellora_stage", 2);
    tick(32);
    auto pings = Events("ping");
    ASSERT_EQ(pings.size(), 3u);
    EXPECT_EQ(PingTexts(Calls("SendEvent"))[2], "[60,30,31]");  // tick 40 began this list
    EXPECT_EQ(pings[2]["level"], 0);
    EXPECT_EQ(pings[2]["stage"], 0);
    EXPECT_EQ(pings[2]["context"], "");
    for (int i = 0; i < 19; ++i) tick(50);
    EXPECT_EQ(Events("ping").size(), 3u);
    tick(51);
    pings = Events("ping");
    ASSERT_EQ(pings.size(), 4u);
    EXPECT_EQ(PingTexts(Calls("SendEvent"))[3], "[50,50,50,50,50,50,50,50,50,50,50,50,50,50,50,50,50,50,50]");
    EXPECT_EQ(pings[3]["level"], 7);
    EXPECT_EQ(pings[3]["stage"], 2);
    EXPECT_EQ(pings[3]["play_time"], 100 + 40 + 3 + 20);
}

TEST_F(SdkTest, PingRoutineSamplesTheFramesTheManagerCounts) {
    MarkInitialized();
    engine::GameObject* go = engine::GameObject::Create("[Pellora]");
    PelloraManager::instance = go->AddComponent<PelloraManager>();
    PelloraManager::instance->StartRoutine(PelloraManager::PingRoutine());
    // 41 s of game at 60 frames a second on the engine's clock: two pings, 19 then 20 samples.
    eng.RunFrames(41 * 60 + 5);
    auto texts = PingTexts(Calls("SendEvent"));
    ASSERT_EQ(texts.size(), 2u);
    for (size_t i = 0; i < texts.size(); ++i) {
        Json samples = Json::parse(texts[i]);
        EXPECT_EQ(samples.size(), i == 0 ? 19u : 20u);
        for (int fps : samples) {
            EXPECT_GE(fps, 59);
            EXPECT_LE(fps, 61);
        }
    }
    EXPECT_EQ(engine::Prefs::GetInt("pellora_play_time", 0), 41);
}

TEST_F(SdkTest, FocusRegainedAfterTwoMinutesStartsANewSession) {
    MarkInitialized();
    engine::GameObject* go = engine::GameObject::Create("[Pellora]");
    PelloraManager::instance = go->AddComponent<PelloraManager>();
    struct Case {
        int awaySeconds;
        bool fraud;
        bool newSession, appStart;
    };
    const Case cases[] = {{119, false, false, false}, {120, false, true, true}, {600, true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.awaySeconds);
        size_t inits = Calls("Init").size(), starts = Events("app_start").size();
        PelloraManager::blockFraudEvents = c.fraud;
        // The engine's own focus broadcast, as the window's focus events deliver it.
        eng.BroadcastFocus(false);
        EXPECT_NEAR(PelloraManager::timePause, PelloraManager::CurrentTimestampInSeconds(), 1);
        PelloraManager::timePause = PelloraManager::CurrentTimestampInSeconds() - c.awaySeconds;
        std::string before = PelloraManager::sessionId;
        eng.BroadcastFocus(true);
        EXPECT_EQ(Calls("Init").size(), inits + (c.newSession ? 1 : 0));
        EXPECT_EQ(PelloraManager::sessionId != before, c.newSession);
        if (c.newSession) {
            EXPECT_EQ(PelloraManager::sessionId, host::HostState().sessionId);
        }
        EXPECT_EQ(Events("app_start").size(), starts + (c.appStart ? 1 : 0));
        if (c.appStart) {
            EXPECT_EQ(Events("app_start").back()["context"], "");
        }
    }
    // Pausing stamps the time and flushes the store.
    engine::Prefs::SetInt("probe", 5);
    PelloraManager::timePause = 0;
    eng.BroadcastPause(true);
    EXPECT_GT(PelloraManager::timePause, 0);
    EXPECT_NE(ReadText(dir / "prefs.json").find("probe"), std::string::npos);
}
