// The whole start-up over frames with the desktop host: consent, advertising id, configuration,
// native session, the start events, and that secrets never reach the log or the call log.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <regex>

#include "SdkTestSupport.h"

using namespace sdktest;

// Start-up has to run its clean-up of stored configurations as well, so two files are planted
// before it begins: one without the application's version, which must go, and one ending in 1.0,
// which must stay.
TEST_F(SdkTest, StartsOnTheEmbeddedConfigurationWithoutAServer) {
    std::ofstream(dir / "GameConfig_OLD_0.9") << "{}";
    std::ofstream(dir / ("GameConfig_" + sdk::SdkSettings::Current().gameId + "_1.0")) << "{}";
    ASSERT_TRUE(StartAndWait());
    EXPECT_TRUE(Pellora::initialized);
    EXPECT_TRUE(PelloraRemoteConfig::initialized);
    EXPECT_EQ(PelloraManager::googleCMPPopupStatus, "Done");
    EXPECT_EQ(PelloraManager::deviceIDFA.size(), 36u);
    // The length check above can't tell a real id from the fallback, because the all-zero id also
    // has 36 characters.
    EXPECT_NE(PelloraManager::deviceIDFA, "00000000-0000-0000-0000-000000000000");
    EXPECT_EQ(PelloraManager::sessionId, host::HostState().sessionId);
    EXPECT_FALSE(PelloraManager::sessionId.empty());
    EXPECT_EQ(PelloraManager::installStore, "com.android.vending");
    EXPECT_EQ(PelloraManager::device, "Test Model");
    EXPECT_EQ(PelloraManager::deviceOS, "Test OS 1");
    EXPECT_FALSE(fs::exists(dir / "GameConfig_OLD_0.9"));
    EXPECT_TRUE(fs::exists(dir / ("GameConfig_" + sdk::SdkSettings::Current().gameId + "_1.0")));
    eng.RunFrames(2);
    auto names = EventNames();
    // Fatal on purpose: with fewer than four events, names.begin() + 4 below would run past the
    // end of the vector.
    ASSERT_GE(names.size(), 4u);
    // Only the first four names are compared, in order, so further events may follow without
    // breaking the test.
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4),
              (std::vector<std::string>{"app_start", "app_store", "fcm_token", "ads_timing_config"}));
    // The load time differs from run to run, so the pattern fixes the text around it and accepts
    // any whole number of milliseconds.
    std::string ctx = Events("app_start")[0]["context"];
    EXPECT_TRUE(std::regex_match(ctx, std::regex(R"(30042025; Load time: \d+ms)"))) << ctx;
    EXPECT_EQ(Events("app_store")[0]["batch_mode"], false);
    EXPECT_EQ(Events("app_store")[0]["context"], "com.android.vending");
    EXPECT_EQ(Events("ads_timing_config")[0]["context"], "default");
    EXPECT_EQ(engine::Prefs::GetString("pellora_init_app_version", ""), "1.0");
}

// A normal launch without a configuration server, as runner-race runs on the desktop: nothing
// at error level and no identifier of the device or the install in any log line.
TEST_F(SdkTest, LaunchWithoutAServerLogsNoErrorAndNoIdentifier) {
    sdk::SdkSettings::Current().configServerBase = "";
    engine::Log::SetConsoleLevel(engine::LogLevel::Debug);
    ASSERT_TRUE(StartAndWait());
    eng.RunFrames(30);
    engine::Log::SetConsoleLevel(engine::LogLevel::Info);
    // Both ids must be filled before the search below: find("") matches at position 0 of every
    // string, so an empty id would be reported as leaked in each message.
    ASSERT_EQ(PelloraManager::deviceIDFA.size(), 36u);
    ASSERT_FALSE(PelloraManager::deviceId.empty());
    std::vector<std::string> ids{PelloraManager::deviceIDFA, PelloraManager::deviceId,
                                 sdk::SdkSettings::Current().deviceUniqueIdentifier};
    // The advertising id is also sent without its dashes.
    std::string plain = PelloraManager::deviceIDFA;
    // Turns the 36-character form into 32 characters, which a search for the dashed form would
    // miss.
    plain.erase(std::remove(plain.begin(), plain.end(), '-'), plain.end());
    ids.push_back(plain);
    // With nothing captured, the loop below would pass without having checked a single line.
    ASSERT_FALSE(logged.empty());
    for (auto& [level, message] : logged) {
        EXPECT_LT(level, engine::LogLevel::Error) << message;
        for (const std::string& id : ids) EXPECT_EQ(message.find(id), std::string::npos) << message;
    }
    EXPECT_TRUE(Logged("No configuration server is set"));
}

TEST_F(SdkTest, NativeCallsFollowTheStartupOrder) {
    ASSERT_TRUE(StartAndWait());
    std::vector<std::string> order;
    for (auto& c : Calls()) {
        // A log line names either a called method or a field that was read; IDFA, for example, is
        // looked for in the same sequence as the calls.
        std::string m = c.contains("method") ? c["method"] : c["field"];
        // Folds runs of the same name into one entry. A name that returns later is kept again,
        // which does no harm because pos takes the first occurrence.
        if (order.empty() || order.back() != m) order.push_back(m);
    }
    // Gives the index of a name's first appearance. A name that is not found gets order.size(),
    // which is less than no other position, so a comparison with it on the left fails.
    auto pos = [&](const char* m) { return std::find(order.begin(), order.end(), m) - order.begin(); };
    EXPECT_LT(pos("firebaseNotifications"), pos("getInstallStore"));
    EXPECT_LT(pos("getInstallStore"), pos("ShowGoogleCMPPopup"));
    EXPECT_LT(pos("ShowGoogleCMPPopup"), pos("determineAdvertisingInfo"));
    EXPECT_LT(pos("determineAdvertisingInfo"), pos("CheckIdfa"));
    EXPECT_LT(pos("CheckIdfa"), pos("IDFA"));
    EXPECT_LT(pos("IDFA"), pos("Init"));
    EXPECT_LT(pos("Init"), pos("getSessionId"));
    EXPECT_LT(pos("getSessionId"), pos("SendEvent"));
    EXPECT_LT(pos("SendEvent"), pos("getFcmTokeForPelloraAnalytic"));
    EXPECT_EQ(Calls("Init")[0]["args"][0], "<redacted>");
    EXPECT_EQ(Calls("Init")[0]["args"][1], sdk::SdkSettings::Current().gameId);
}

TEST_F(SdkTest, LimitedAdTrackingReportsTheZeroAdvertisingId) {
    // Set after SetUp has loaded the settings and before start-up, which is when the advertising
    // id is obtained.
    sdk::SdkSettings::Current().limitAdTracking = true;
    ASSERT_TRUE(StartAndWait());
    EXPECT_EQ(PelloraManager::deviceIDFA, "00000000-0000-0000-0000-000000000000");
}

TEST_F(SdkTest, MissingAdvertisingIdFieldFallsBackToZerosAndIsLogged) {
    // A platform side without the id fields: the failure is logged and the zero id used.
    auto& reg = sdk::native::NativeRegistry::Get();
    // SetUp has already installed the desktop host, so this registration comes after the host's
    // own and makes reading the field throw. Start-up must still complete.
    reg.RegisterField("com.Pellora.PelloraJava", "IDFA",
                      []() -> sdk::native::Value { throw sdk::native::NativeError{"no advertising id service"}; });
    ASSERT_TRUE(StartAndWait());
    EXPECT_EQ(PelloraManager::deviceIDFA, "00000000-0000-0000-0000-000000000000");
    EXPECT_TRUE(Logged("no advertising id service"));
}

TEST_F(SdkTest, SilentServerCannotHoldTheStartup) {
    // The socket listens but never accepts. The kernel completes the connection from the backlog,
    // so the client connects normally and then waits for an answer that never comes; only its own
    // timeout can end the request.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ::listen(fd, 4);
    // The port was left at 0, so bind picked a free one; getsockname reads it back into the
    // address for the URL below.
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    sdk::SdkSettings::Current().configServerBase = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port));
    // 300 ms for a request is far below the 5 s allowed for the whole start-up, so the test fails
    // if the wait is not cut short.
    sdk::SdkSettings::Current().requestTimeoutMs = 300;
    EXPECT_TRUE(StartAndWait(5.0));
    EXPECT_TRUE(Logged("Problem with getting 1st remote config."));
    ::close(fd);
}

TEST_F(SdkTest, SecretsNeverReachTheLogOrTheCallLog) {
    testing_support::LoopbackServer srv;
    std::string doc = R"({"game_settings":{"adjust_id":"adj123"}})";
    // The configuration is fetched in two steps: the version request is answered with the URL of
    // the document, which the second route serves.
    srv.server().Get(R"(/configs/version/.*)", [&](const httplib::Request&, httplib::Response& rs) {
        rs.set_content("{\"url\":\"" + srv.url("/doc") + "\"}", "application/json");
    });
    srv.server().Get("/doc",
                     [&](const httplib::Request&, httplib::Response& rs) { rs.set_content(doc, "application/json"); });
    srv.Start();
    sdk::SdkSettings::Current().configServerBase = srv.url();
    engine::Log::SetConsoleLevel(engine::LogLevel::Debug);
    ASSERT_TRUE(StartAndWait());
    eng.RunFrames(10);
    engine::Log::SetConsoleLevel(engine::LogLevel::Info);
    EXPECT_EQ(Events("attribution_start").size(), 1u);
    // The call log is searched as raw text, so a secret is found in whichever argument or field it
    // was written.
    std::string callLog = ReadText(LogPath());
    const sdk::SdkSettings& s = sdk::SdkSettings::Current();
    // Both settings must be non-empty here, since searching for an empty string always succeeds
    // and would fail the test.
    for (const std::string* secret : {&s.appToken, &s.adSdkKey}) {
        EXPECT_EQ(callLog.find(*secret), std::string::npos);
        for (auto& [level, message] : logged) EXPECT_EQ(message.find(*secret), std::string::npos) << message;
    }
    EXPECT_FALSE(logged.empty());
}

TEST_F(SdkTest, ConsentCallbackArrivesAsAMessageToThePelloraObject) {
    // With the answer due after 4 frames, the check after 2 frames must still find no status, and
    // the one after 6 must find "Done".
    sdk::SdkSettings::Current().consentFrames = 4;
    Pellora::Init();
    eng.RunFrames(2);
    EXPECT_EQ(PelloraManager::googleCMPPopupStatus, "");
    EXPECT_FALSE(PelloraManager::initialized);
    eng.RunFrames(4);
    EXPECT_EQ(PelloraManager::googleCMPPopupStatus, "Done");
    // The popup's answer is delivered by object name and method name, both plain strings, so
    // renaming either breaks the callback.
    engine::FindGameObject("[Pellora]")->SendMessage("TrackingPopupCallback", "Authorized");
    EXPECT_EQ(PelloraManager::trackingPopupStatus, "Authorized");
}

// The stored-configuration clean-up: files named by the SDK's pattern go unless they carry the
// application's version (or the clean-up is forced); other names, folders and near misses stay.
TEST_F(SdkTest, UnusedConfigurationFilesGoByPatternAndVersion) {
    struct Case {
        const char* name;
        bool keptUnforced, keptForced;
    };
    // Only GameConfig_A_1.0 differs between the columns: its version saves it until the clean-up
    // is forced. GameConfig_ goes because '*' also matches nothing, while GameConfig lacks the
    // underscore, and the lower-case and X-prefixed names show that matching is case-sensitive and
    // starts at the first character.
    const Case cases[] = {
        {"GameConfig_OLD_0.9", false, false}, {"GameConfig_", false, false},   {"GameConfig_A_1.0", true, false},
        {"gameconfig_OLD_0.9", true, true},   {"XGameConfig_0.9", true, true}, {"GameConfig", true, true},
        {"GameConfig_[x]_0.9", false, false}, {"Other_0.9", true, true},
    };
    for (bool forced : {false, true}) {
        // Written anew in each pass, because the unforced pass has already deleted some of them.
        for (const Case& c : cases) std::ofstream(dir / c.name) << "{}";
        // The name fits the pattern and carries no 1.0, so being a folder is all that keeps it.
        fs::create_directories(dir / "GameConfig_folder_0.9");
        PelloraManager::RemoveUnusedFiles(dir.string(), "GameConfig_*", forced);
        for (const Case& c : cases)
            EXPECT_EQ(fs::exists(dir / c.name), forced ? c.keptForced : c.keptUnforced)
                << c.name << " forced " << forced;
        EXPECT_TRUE(fs::is_directory(dir / "GameConfig_folder_0.9")) << "only files are removed";
    }
    // A '?' stands for exactly one character.
    std::ofstream(dir / "GameConfig_ab") << "{}";
    std::ofstream(dir / "GameConfig_abc") << "{}";
    // Forced, so the version plays no part: "ab" fills the two places and goes, "abc" is one
    // character too long and stays.
    PelloraManager::RemoveUnusedFiles(dir.string(), "GameConfig_??", true);
    EXPECT_FALSE(fs::exists(dir / "GameConfig_ab"));
    EXPECT_TRUE(fs::exists(dir / "GameConfig_abc"));
}
