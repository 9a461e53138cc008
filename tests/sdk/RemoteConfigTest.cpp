// Remote configuration against a real loopback configuration server: the two-stage fetch, every
// failure ending initialised on the stored document, lenient parsing, tiers, tokens and fraud rules.
#include <atomic>
#include <mutex>

#include "SdkTestSupport.h"
#include "engine/routine/RoutineScheduler.h"

using namespace sdktest;
using engine::Prefs;
using testing_support::LoopbackServer;

namespace {

// One request as the server received it. The multimap keeps repeated query keys, so a parameter
// sent twice shows up in the count.
struct Seen {
    std::string path;
    std::string authorization;
    std::multimap<std::string, std::string> params;
};

// The server plays both stages: the first answer names the address of the second, and the second
// returns the document. Both handlers record the request before they reply. A test changes the
// bodies or modes, runs the routine to its end, and then compares the static SDK state, the stored
// file, the log and the recorded requests.
class RemoteConfigTest : public SdkTest {
protected:
    void SetUp() override {
        SdkTest::SetUp();
        // The routine is started directly and not through Pellora::Init, so the game id and token
        // are copied from the settings here.
        PelloraConfig::gameId = sdk::SdkSettings::Current().gameId;
        PelloraManager::appToken = sdk::SdkSettings::Current().appToken;
        // @DOC@ holds the place of the second address, which is filled in for each request, once
        // the server is running.
        stage1 = "{\"country\":\"Germany\",\"country_code\":\"DE\",\"debug\":true,\"gdpr\":true,\"url\":\"@DOC@\"}";
        // The token list mixes good and bad entries, and the tier names its country in lower case
        // while the first answer says Germany.
        doc = R"({"game_config":{"levelToShowAd":4},
                  "game_settings":{"adjust_level_end_tokens":["3:abc","x:bad","4:a:b"," 5:def"],"live_version":"9"},
                  "ad_config":{"after_start":20,"additional_time_settings":{"countries":[
                      {"id":"tier_de","countries":["germany"],"after_start":11}]}},
                  "version":"1.2"})";
        // The handlers outlive SetUp, so they capture record by value; a reference to this local
        // would dangle by the first request.
        auto record = [this](const httplib::Request& rq) {
            // Handlers run on the server's threads while the test thread may be reading seen.
            std::lock_guard lock(mutex);
            seen.push_back({rq.path, rq.get_header_value("Authorization"), {rq.params.begin(), rq.params.end()}});
        };
        // The pattern accepts any game id and version, so a request with a wrong path is still
        // recorded and can be compared by the test.
        srv.server().Get(R"(/configs/version/.*)", [this, record](const httplib::Request& rq, httplib::Response& rs) {
            record(rq);
            Reply(stage1Mode, rs, [&] {
                std::string s = stage1;
                // Runs in the failure modes too, as the body is built before Reply looks at the
                // mode. Every stage1 text must therefore contain the marker: with no match,
                // replace gets npos and throws out_of_range. The 5 is the length of @DOC@.
                s.replace(s.find("@DOC@"), 5, srv.url("/doc"));
                return s;
            }());
        });
        srv.server().Get("/doc", [this, record](const httplib::Request& rq, httplib::Response& rs) {
            record(rq);
            Reply(stage2Mode, rs, doc);
        });
        // The routes are registered before the server starts, so no request can arrive without a
        // handler.
        srv.Start();
        sdk::SdkSettings::Current().configServerBase = srv.url();
        // Short enough that Slow mode, which holds its answer for up to 2 seconds, runs into the
        // timeout.
        sdk::SdkSettings::Current().requestTimeoutMs = 300;
    }
    void TearDown() override {
        // Set before Stop, so a handler still waiting in Slow mode leaves its loop at the next 10
        // ms step and does not hold up the shutdown.
        release = true;
        srv.Stop();
        SdkTest::TearDown();
    }

    // Garbage, Empty and Nested are sent with a success status, so the client has to notice these
    // failures from the body. Error500 is the opposite: a well-formed body under a failing status.
    enum class Mode { Ok, Error500, Slow, Garbage, Empty, Nested };
    void Reply(Mode m, httplib::Response& rs, const std::string& body) {
        switch (m) {
            case Mode::Ok:
                rs.set_content(body, "application/json");
                break;
            case Mode::Error500:
                rs.status = 500;
                rs.set_content("{}", "application/json");
                break;
            case Mode::Slow:
                // 200 steps of 10 ms make 2 seconds, well past the 300 ms request timeout.
                // Checking release at each step lets TearDown cut the wait short.
                for (int i = 0; i < 200 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
                rs.set_content(body, "application/json");
                break;
            case Mode::Garbage:
                rs.set_content("<html>not json", "text/html");
                break;
            case Mode::Empty:
                rs.set_content("", "application/json");
                break;
            // 64 KiB of openers: refused by its depth before a parser builds a node each.
            case Mode::Nested:
                // 64u << 10 is 65536 brackets, none of them closed. The text is broken JSON as
                // well, but the test expects the message about depth, so the depth check has to
                // come before the parse error.
                rs.set_content(std::string(64u << 10, '['), "application/json");
                break;
        }
    }

    // The routine moves forward as the engine is pumped, so waiting means pumping. Callers assert
    // the result because failed fetches must set initialized too. The flag has to be false
    // beforehand, or the wait ends at once.
    bool RunRoutine() {
        eng.routines().Start(PelloraRemoteConfig::RemoteConfigRoutine(), nullptr);
        return testing_support::PumpUntil(eng, [] { return PelloraRemoteConfig::initialized; });
    }
    // The name depends on the game id and the app version, so a new version starts without a
    // stored document.
    fs::path StoredPath() const {
        return dir /
               PelloraRemoteConfig::StoredConfigName(PelloraConfig::gameId, sdk::SdkSettings::Current().appVersion);
    }
    size_t SeenCount() {
        std::lock_guard lock(mutex);
        return seen.size();
    }

    // Declared first and so destroyed last, after the mutex and list its handlers use. That is why
    // TearDown stops it explicitly while those members still exist.
    LoopbackServer srv;
    std::string stage1, doc;
    // Read by the server's threads while the test thread sets them.
    std::atomic<Mode> stage1Mode{Mode::Ok}, stage2Mode{Mode::Ok};
    std::mutex mutex;
    std::vector<Seen> seen;
    std::atomic<bool> release{false};
};

}  // namespace

TEST_F(RemoteConfigTest, TwoStageFetchAppliesTheDocumentAndStoresItVerbatim) {
    // The characters carry meaning in a query: unescaped, & would start a new parameter named odd
    // and # would cut off the rest.
    PelloraManager::deviceId = "id with&odd=chars#";
    PelloraManager::deviceIDFA = "idfa";
    PelloraManager::installStore = "com.android.vending";
    PelloraManager::firstGameInstallTime = 1700000001;
    PelloraManager::firstGameInstallAppVersion = "0.9";
    ASSERT_TRUE(RunRoutine());
    // Asserted, not just expected, because seen[0] and seen[1] are read below.
    ASSERT_EQ(SeenCount(), 2u);
    const Seen& first = seen[0];
    EXPECT_EQ(first.path, "/configs/version/" + PelloraConfig::gameId + "/1.0");
    EXPECT_EQ(first.authorization, "Bearer " + sdk::SdkSettings::Current().appToken);
    auto param = [&](const char* k) { return first.params.find(k)->second; };
    int requestId = std::stoi(param("request_id"));
    // The range is half open and gives nine digits each time, which fits an int.
    EXPECT_GE(requestId, 100000000);
    EXPECT_LT(requestId, 900000000);
    EXPECT_EQ(param("device_id"), "id with&odd=chars#");  // escaped on the way, intact on arrival
    EXPECT_EQ(param("device_idfa"), "idfa");
    EXPECT_EQ(param("bundle_id"), "com.runnerrace.game");
    EXPECT_EQ(param("sdk_version"), "30042025");
    EXPECT_EQ(param("init_app_ver"), "0.9");
    EXPECT_EQ(param("init_ts"), "1700000001");
    EXPECT_EQ(param("install_store"), "com.android.vending");
    // The seven parameters compared above plus request_id. An extra or repeated one would make the
    // count 9.
    EXPECT_EQ(first.params.size(), 8u);
    // The bearer token goes to the configured server alone and is not passed on to the address
    // that server names.
    EXPECT_EQ(seen[1].authorization, "");

    EXPECT_EQ(Pellora::remoteConfig.levelToShowAd, 4);
    EXPECT_EQ(PelloraRemoteConfig::version, "1.2");
    // Country, code, debug and gdpr come from the first answer, as the document in this test
    // carries none of them.
    EXPECT_EQ(PelloraRemoteConfig::country, "Germany");
    EXPECT_EQ(PelloraRemoteConfig::countryCode, "DE");
    EXPECT_TRUE(PelloraRemoteConfig::debug);
    EXPECT_TRUE(PelloraRemoteConfig::gdpr);
    EXPECT_EQ(PelloraRemoteConfig::adsConfig.after_start, 11);  // the country tier over the document's 20
    // The tier matched although the answer says Germany and its list says germany, and its id is
    // kept as the status.
    EXPECT_EQ(PelloraRemoteConfig::statusOfAdsTimeConfig, "tier_de");
    // Of the four entries, "x:bad" has no number and "4:a:b" has three parts, so both are dropped.
    // The blank in " 5:def" does no harm and the entry gives 5.
    EXPECT_EQ(PelloraRemoteConfig::parsedEndTokens, (std::vector<AdjustLevelEndTokens>{{3, "abc"}, {5, "def"}}));
    // Compared with the raw text, line breaks and indentation included, so the body must be
    // written as received and not serialised again.
    EXPECT_EQ(ReadText(StoredPath()), doc);
    EXPECT_TRUE(NoTemporaryBeside(StoredPath()));
}

TEST_F(RemoteConfigTest, EveryFailureEndsInitialisedWithTheStoredDocument) {
    // 7 differs from the default of 2 and from the 4 the server would send, so finding it proves
    // that the stored document was applied.
    const std::string stored = R"({"game_config":{"levelToShowAd":7}})";
    struct Case {
        const char* name;
        Mode stage1, stage2;
        const char* logLine;
    };
    // In the cases for the second stage the first one succeeds, so the failure is met after the
    // country and the address have arrived.
    const Case cases[] = {
        {"1st: 500", Mode::Error500, Mode::Ok, "Problem with getting 1st remote config."},
        {"1st: slow", Mode::Slow, Mode::Ok, "Problem with getting 1st remote config."},
        {"1st: garbage", Mode::Garbage, Mode::Ok, "Problem with getting 1st remote config."},
        {"1st: empty", Mode::Empty, Mode::Ok, "Problem with getting 1st remote config."},
        {"2nd: 500", Mode::Ok, Mode::Error500, "Problem with getting 2nd remote config from URL: "},
        {"2nd: slow", Mode::Ok, Mode::Slow, "Problem with getting 2nd remote config from URL: "},
        {"2nd: garbage", Mode::Ok, Mode::Garbage, "Problem with getting 2nd remote config from URL: "},
        {"2nd: empty", Mode::Ok, Mode::Empty, "Problem with getting 2nd remote config from URL: "},
        {"2nd: nested", Mode::Ok, Mode::Nested, "[REMOTECONFIG] the configuration document nests deeper than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // State of the previous case has to go, above all initialized: RunRoutine waits for that
        // flag and would otherwise return before anything is fetched.
        PelloraRemoteConfig::ResetForTests();
        // Reset as well, or the 7 left by the previous case would satisfy the check below.
        PelloraManager::remoteConfig = {};
        logged.clear();
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the routine reads it.
        std::ofstream(StoredPath()) << stored;
        stage1Mode = c.stage1;
        stage2Mode = c.stage2;
        ASSERT_TRUE(RunRoutine());
        EXPECT_EQ(Pellora::remoteConfig.levelToShowAd, 7);
        // A failed fetch must leave the last good document on disk as it was.
        EXPECT_EQ(ReadText(StoredPath()), stored);
        EXPECT_TRUE(Logged(c.logLine));
        // An empty body is no transfer error: only the "Problem ..." line is written then.
        bool empty = c.stage1 == Mode::Empty || c.stage2 == Mode::Empty;
        // The first stage being Ok means the second one failed, which picks the prefix to look
        // for. "2nd: 500" thus expects the 2nd line, while "1st: empty" expects the 1st line to be
        // missing.
        EXPECT_EQ(Logged(c.stage1 == Mode::Ok ? "[REMOTECONFIG] 2nd remote config error: "
                                              : "[REMOTECONFIG] 1st remote config error: "),
                  !empty);
    }
}

TEST_F(RemoteConfigTest, RefusedConnectionEndsInitialisedAndLogsTheAddressWithoutItsValues) {
    PelloraManager::deviceId = "dev-0123456789";
    PelloraManager::deviceIDFA = "idfa-9876543210";
    // Nothing listens on this port, so the connection fails at once. The fixture's own server is
    // still running, and its request count stays 0.
    sdk::SdkSettings::Current().configServerBase = "http://127.0.0.1:" + std::to_string(testing_support::ClosedPort());
    ASSERT_TRUE(RunRoutine());
    EXPECT_TRUE(Logged("[REMOTECONFIG] 1st remote config error: Error while fetching remote config from "));
    EXPECT_TRUE(Logged("Problem with getting 1st remote config."));
    // The failing address is there for whoever reads the log, its query values are not.
    EXPECT_TRUE(Logged("&device_idfa=***&device_id=***&bundle_id=***"));
    // Every captured line is searched, whatever its level, so a value leaking through an
    // informational message fails as well.
    for (auto& [level, message] : logged) {
        EXPECT_EQ(message.find("dev-0123456789"), std::string::npos) << message;
        EXPECT_EQ(message.find("idfa-9876543210"), std::string::npos) << message;
        EXPECT_EQ(message.find("request_id=1"), std::string::npos) << message;
    }
    EXPECT_EQ(SeenCount(), 0u);
}

TEST_F(RemoteConfigTest, SecondStageFailureLogsItsAddressWithoutItsValues) {
    // The marker is followed by a query, so the replaced address ends in /doc?token=...&user=...
    // and the values come from the server, not from this client.
    stage1 = "{\"url\":\"@DOC@?token=s3cr3t-value&user=someone\"}";
    stage2Mode = Mode::Error500;
    ASSERT_TRUE(RunRoutine());
    EXPECT_TRUE(Logged("Problem with getting 2nd remote config from URL: "));
    // Keys stay readable and just the values are starred, including keys the client has never
    // heard of.
    EXPECT_TRUE(Logged("/doc?token=***&user=***"));
    for (auto& [level, message] : logged) {
        EXPECT_EQ(message.find("s3cr3t-value"), std::string::npos) << message;
        EXPECT_EQ(message.find("someone"), std::string::npos) << message;
    }
}

TEST_F(RemoteConfigTest, NoServerIsAQuietValidModeOnTheStoredDocument) {
    std::ofstream(StoredPath()) << R"({"game_config":{"levelToShowAd":6}})";
    // An empty base address means that no server is wanted, which is handled apart from a server
    // that fails.
    sdk::SdkSettings::Current().configServerBase = "";
    ASSERT_TRUE(RunRoutine());
    EXPECT_TRUE(PelloraRemoteConfig::initialized);
    EXPECT_EQ(Pellora::remoteConfig.levelToShowAd, 6);
    int said = 0;
    for (auto& [level, message] : logged) {
        // Holds for each line captured during the test: this mode may inform but must not warn.
        EXPECT_LT(level, engine::LogLevel::Warning) << message;
        if (message.find("No configuration server is set") != std::string::npos) {
            ++said;
            EXPECT_EQ(level, engine::LogLevel::Info);
        }
    }
    // Said once, so the notice neither goes missing nor repeats.
    EXPECT_EQ(said, 1);
    EXPECT_FALSE(Logged("Problem with getting 1st remote config."));
    EXPECT_EQ(SeenCount(), 0u);
}

TEST_F(RemoteConfigTest, FraudFlaggedInstallMakesNoRequest) {
    // The stored file matters here: together with the flag it keeps the routine off the network.
    // Without it the flag is cleared, as the next test shows.
    std::ofstream(StoredPath()) << R"({"game_config":{"levelToShowAd":5}})";
    Prefs::SetInt("pellora_fraud", 1);
    ASSERT_TRUE(RunRoutine());
    EXPECT_EQ(SeenCount(), 0u);
    EXPECT_TRUE(PelloraManager::blockFraudEvents);
    EXPECT_EQ(Pellora::remoteConfig.levelToShowAd, 5);
}

// The same flag as above but no stored file for version 1.0. That absence marks the version as
// new, so the install gets a fresh chance and both stages are fetched.
TEST_F(RemoteConfigTest, NewVersionWithoutStoredFileClearsTheFraudFlagAndFetches) {
    Prefs::SetInt("pellora_fraud", 1);
    ASSERT_TRUE(RunRoutine());
    EXPECT_EQ(SeenCount(), 2u);
    EXPECT_FALSE(PelloraManager::blockFraudEvents);
    EXPECT_TRUE(Logged("Local GameConfig for version 1.0 not found"));
}

TEST_F(RemoteConfigTest, MalformedMembersAreSkippedAndTheRestApplied) {
    doc = R"({"game_config":{"levelToShowAd":"abc"},
              "ad_config":{"after_start":12,"between_interstitial":"x","between_interstitial_array":[20,"y",40]},
              "internals":{"banner_enabled":false,"events_disable_all":7}})";
    ASSERT_TRUE(RunRoutine());
    // "abc" is not a number, so the member keeps its default of 2 while its neighbours in the
    // document are still applied.
    EXPECT_EQ(Pellora::remoteConfig.levelToShowAd, 2);
    EXPECT_EQ(PelloraRemoteConfig::adsConfig.after_start, 12);
    EXPECT_EQ(PelloraRemoteConfig::adsConfig.between_interstitial, 35);
    EXPECT_FALSE(PelloraRemoteConfig::gameInternalSettings.banner_enabled);
    // The number 7 is not taken as true; a switch of the wrong type stays at its default.
    EXPECT_FALSE(PelloraRemoteConfig::gameInternalSettings.events_disable_all);
    EXPECT_TRUE(Logged("levelToShowAd"));
    EXPECT_TRUE(Logged("between_interstitial"));
    // The document is stored as received, malformed members included, so loading it later skips
    // the same members again.
    EXPECT_EQ(ReadText(StoredPath()), doc);
}

// Needs no server: LoadLocalGameConfig is called directly, first with nothing stored, then with a
// stored file, then for a game that has neither.
TEST_F(SdkTest, StoredThenEmbeddedDocumentApplyAtStart) {
    std::string name = PelloraRemoteConfig::StoredConfigName(sdk::SdkSettings::Current().gameId, "1.0");
    // Embedded (content/sdk) when nothing is stored.
    PelloraRemoteConfig::LoadLocalGameConfig(sdk::SdkSettings::Current().gameId, "1.0");
    EXPECT_EQ(PelloraRemoteConfig::adsInternalSettings.interstitial_id, "desktop-interstitial");
    EXPECT_TRUE(Logged("Local GameConfig for version 1.0 not found"));
    // The stored document wins over the embedded one; debug and gdpr come from the document itself.
    std::ofstream(dir / name)
        << R"({"ad_internals":{"interstitial_id":"stored"},"debug":true,"gdpr":"TRUE","version":"5"})";
    PelloraRemoteConfig::LoadLocalGameConfig(sdk::SdkSettings::Current().gameId, "1.0");
    EXPECT_EQ(PelloraRemoteConfig::adsInternalSettings.interstitial_id, "stored");
    EXPECT_TRUE(PelloraRemoteConfig::debug);
    // The document gives gdpr as the string "TRUE" and debug as a boolean, and both forms count.
    EXPECT_TRUE(PelloraRemoteConfig::gdpr);
    EXPECT_EQ(PelloraRemoteConfig::version, "");  // not taken from a stored document
    // Neither: defaults stay, and the miss is logged.
    PelloraRemoteConfig::ResetForTests();
    // The reset comes first, or values from the stored document would hide whether the defaults
    // hold.
    PelloraRemoteConfig::LoadLocalGameConfig("NOGAME", "1.0");
    EXPECT_TRUE(Logged("Embedded GameConfig for version 1.0 not found"));
    EXPECT_EQ(PelloraRemoteConfig::adsConfig.after_start, 30);
}

TEST(PelloraRemoteConfigTiers, CountryTierIgnoresCaseButFraudRulesDoNot) {
    // There is no fixture here, so the test makes its own engine and wipes the SDK state and the
    // stored preferences by hand.
    engine::Engine eng;
    PelloraManager::ResetForTests();
    engine::Prefs::DeleteAll();
    auto tiers = PelloraRemoteConfig::ParseDocument(
        R"({"ad_config":{"additional_time_settings":{"countries":[{"id":"t1","countries":["germany"],"after_rewarded":9}]}},
            "internals":{"block_fraud_events":["germany"]}})");
    ASSERT_TRUE(tiers);
    PelloraRemoteConfig::ApplyDocument(*tiers);
    // Applying a document brings in the tiers; choosing one is this separate step, because it
    // needs the country.
    PelloraRemoteConfig::UpdateCountryTimeSettings(PelloraRemoteConfig::adsConfig.additional_time_settings, "Germany");
    EXPECT_EQ(PelloraRemoteConfig::statusOfAdsTimeConfig, "t1");
    EXPECT_EQ(PelloraRemoteConfig::adsConfig.after_rewarded, 9);
    // The rule says germany and the country is Germany: fraud rules compare exactly, so nothing is
    // blocked even for another store.
    PelloraRemoteConfig::CheckFraudInstallation("Germany", "com.other.store");
    EXPECT_FALSE(PelloraManager::blockFraudEvents);
    PelloraRemoteConfig::CheckFraudInstallation("germany", "com.android.vending");  // the main store is trusted
    EXPECT_FALSE(PelloraManager::blockFraudEvents);
    // Both conditions now hold, the exact country and a store other than the main one. The result
    // is also written to the preferences, so it lasts beyond this run.
    PelloraRemoteConfig::CheckFraudInstallation("germany", "com.other.store");
    EXPECT_TRUE(PelloraManager::blockFraudEvents);
    EXPECT_EQ(engine::Prefs::GetInt("pellora_fraud", 0), 1);
    // "none" clears the flag and the once-only markers.
    engine::Prefs::SetInt("pellora_send_fraud_app_start", 1);
    // "none" wins although "all" stands before it in the list.
    PelloraRemoteConfig::gameInternalSettings.block_fraud_events = std::vector<std::string>{"all", "none"};
    PelloraRemoteConfig::CheckFraudInstallation("x", "y");
    EXPECT_FALSE(PelloraManager::blockFraudEvents);
    // The fallback is 1, so reading 0 proves that the key was written as 0 and not merely removed.
    EXPECT_EQ(engine::Prefs::GetInt("pellora_fraud", 1), 0);
    EXPECT_FALSE(engine::Prefs::HasKey("pellora_send_fraud_app_start"));
    PelloraManager::ResetForTests();
}

TEST(PelloraRemoteConfigTiers, CampaignKeywordIsACaseInsensitiveSubstringAndOverridesTheCountryTier) {
    PelloraRemoteConfig::ResetForTests();
    AdsAdditionalSettings s;
    s.countries.push_back({});
    s.countries[0].id = "country";
    s.countries[0].countries = {"FR"};
    s.countries[0].after_start = 50;
    CampaignTier none;
    none.id = "other";
    none.campaigns = {"winter"};
    CampaignTier summer;
    summer.id = "summer_tier";
    summer.campaigns = {"nomatch", "Summer"};
    summer.after_start = 5;
    summer.disable_interstitial = true;
    s.campaigns = {none, summer};
    // "fr" finds the tier listed as "FR", which sets after_start to 50 and gives the campaign tier
    // something to override.
    PelloraRemoteConfig::UpdateCountryTimeSettings(s, "fr");
    EXPECT_EQ(PelloraRemoteConfig::adsConfig.after_start, 50);
    // "ua_SUMMER_sale" contains "Summer" once case is ignored. The match is the second keyword of
    // the second tier, so neither the first tier nor a first keyword that fails ends the search.
    PelloraRemoteConfig::UpdateCampaignTimeSettings(s, "ua_SUMMER_sale");
    EXPECT_EQ(PelloraRemoteConfig::statusOfAdsTimeConfig, "summer_tier");
    EXPECT_EQ(PelloraRemoteConfig::adsConfig.after_start, 5);
    EXPECT_EQ(PelloraRemoteConfig::adsConfig.between_interstitial, 35);  // absent in the tier: unchanged
    EXPECT_TRUE(PelloraRemoteConfig::adsConfig.disable_interstitial);
    // An empty campaign matches no tier and does not undo the one chosen before.
    PelloraRemoteConfig::UpdateCampaignTimeSettings(s, "");
    EXPECT_EQ(PelloraRemoteConfig::statusOfAdsTimeConfig, "summer_tier");
    PelloraRemoteConfig::ResetForTests();
}

TEST(PelloraRemoteConfigTokens, WellFormedEntriesOnlyAndTheListIsNotCleared) {
    PelloraRemoteConfig::ResetForTests();
    PelloraRemoteConfig::gameSettings.adjust_level_end_tokens =
        std::vector<std::string>{"7:tok", "abc:tok", "7:a:b", "8", "-2:neg", "9:", "99999999999:big"};
    PelloraRemoteConfig::ParseAdjustLevelEndTokens();
    // The second call appends the same entries again, so a caller that parses twice gets each
    // token twice.
    PelloraRemoteConfig::ParseAdjustLevelEndTokens();
    // "abc:tok" has no number, "7:a:b" has three parts, "8" has no colon and 99999999999 does not
    // fit an int, so four of seven entries are dropped. A negative number and an empty token are
    // accepted.
    std::vector<AdjustLevelEndTokens> once{{7, "tok"}, {-2, "neg"}, {9, ""}};
    std::vector<AdjustLevelEndTokens> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(PelloraRemoteConfig::GetParsedTokens(), twice);
    PelloraRemoteConfig::ResetForTests();
}
