// The event send path: the record, its gates, truncation, deferred sends, exception batching,
// level-end reports and the load-time event, observed through the native call log.
#include <regex>

#include "SdkTestSupport.h"
#include "sdk/PelloraSendEventJson.h"

using namespace sdktest;
using engine::Prefs;

// Compares the whole text, so a renamed, reordered or added member fails here. Members left at
// their defaults are still written as 0 or "", no spaces are inserted, and the quote inside the
// context is escaped.
TEST(PelloraSendEventJson, SerialisesExactly25MembersInOrderCompactly) {
    PelloraSendEventJson r;
    r.level = 3;
    r.context = "c\"q";
    r.revenue = 0.5;
    r.batch_mode = true;
    EXPECT_EQ(r.ToJson(),
              "{\"level\":3,\"stage\":0,\"context\":\"c\\\"q\",\"app_ver\":\"\",\"device\":\"\",\"device_id\":\"\","
              "\"device_idfa\":\"\",\"device_os\":\"\",\"source\":\"\",\"campaign\":\"\",\"creative\":\"\","
              "\"tracker\":\"\",\"external_device_id\":\"\",\"source_app_id\":\"\",\"placement\":\"\","
              "\"ad_network\":\"\",\"network_placement_id\":\"\",\"init_app_ver\":\"\",\"init_ts\":0,"
              "\"bundle_id\":\"\",\"sdk_version\":\"\",\"play_time\":0,\"revenue\":0.5,\"install_store\":\"\","
              "\"batch_mode\":true}");
}

TEST_F(SdkTest, RecordCarriesTheManagersIdentity) {
    // Events sent before this point would be dropped, and the list below would be empty.
    MarkInitialized();
    PelloraManager::appVersion = "2.1";
    PelloraManager::deviceId = "dev";
    PelloraManager::source = "src";
    PelloraManager::firstGameInstallTime = 1700000000;
    PelloraManager::installStore = "store";
    // Play time, level and stage reach the record from the stored preferences, unlike the
    // manager's static fields set above.
    Prefs::SetInt("pellora_play_time", 42);
    Prefs::SetInt("pellora_level", 4);
    Prefs::SetInt("pellora_stage", 2);
    PelloraManager::SendAdEvent("int_shown", "pl", "Net", "np1", -1.0, "ctx", false);
    PelloraManager::SendAdEvent("int_paid", "pl", "Net", "np1", 0.25, "ctx", false);
    auto ev = Events();
    ASSERT_EQ(ev.size(), 2u);
    // The same 25 members as the plain record: ad fields fill existing members and add none.
    EXPECT_EQ(ev[0].size(), 25u);
    EXPECT_EQ(ev[0]["level"], 4);
    EXPECT_EQ(ev[0]["stage"], 2);
    EXPECT_EQ(ev[0]["app_ver"], "2.1");
    EXPECT_EQ(ev[0]["device_id"], "dev");
    EXPECT_EQ(ev[0]["source"], "src");
    EXPECT_EQ(ev[0]["placement"], "pl");
    EXPECT_EQ(ev[0]["ad_network"], "Net");
    EXPECT_EQ(ev[0]["network_placement_id"], "np1");
    EXPECT_EQ(ev[0]["init_ts"], 1700000000);
    EXPECT_EQ(ev[0]["bundle_id"], "com.runnerrace.game");
    EXPECT_EQ(ev[0]["sdk_version"], "30042025");
    EXPECT_EQ(ev[0]["play_time"], 42);
    EXPECT_EQ(ev[0]["install_store"], "store");
    EXPECT_EQ(ev[0]["batch_mode"], false);
    EXPECT_EQ(ev[0]["revenue"], 0.0);  // -1 leaves it at 0
    EXPECT_EQ(ev[1]["revenue"], 0.25);
}

TEST_F(SdkTest, GatesDropEventsSilently) {
    PelloraManager::SendEvent("early", "x");  // before initialisation: not kept
    MarkInitialized();
    PelloraManager::SendEvent("", "x");
    PelloraManager::SendEvent("kept", "x");
    // The switches are turned on in steps, custom first and everything later, so each one's reach
    // shows separately: level_start still passes under the first, all_off fails under the second.
    PelloraRemoteConfig::gameInternalSettings.events_disable_custom = true;
    Pellora::SendEvent("custom", "x");  // facade custom events obey the custom switch
    Pellora::LevelStart(1, "");         // ... other events do not
    PelloraRemoteConfig::gameInternalSettings.events_disable_all = true;
    PelloraManager::SendEvent("all_off", "x");
    EXPECT_EQ(EventNames(), (std::vector<std::string>{"kept", "level_start"}));
    int afterEarly = static_cast<int>(logged.size());
    // A dropped event must not log anything either. The streamed text is evaluated only when the
    // check fails, so front() is not called on an empty log.
    EXPECT_EQ(afterEarly, 0) << logged.front().second;
}

TEST_F(SdkTest, FraudGateLetsTheFirstStartAndStoreEventsThroughOncePerInstall) {
    MarkInitialized();
    // While this is set, app_start and app_store each pass a single time; the repeats and
    // level_start are dropped.
    PelloraManager::blockFraudEvents = true;
    PelloraManager::SendEvent("app_start", "v");
    PelloraManager::SendEvent("app_store", "s", false);
    PelloraManager::SendEvent("level_start", "");
    PelloraManager::SendEvent("app_start", "v");
    PelloraManager::SendEvent("app_store", "s", false);
    ASSERT_EQ(EventNames(), (std::vector<std::string>{"app_start", "app_store"}));
    // The event that gets through is marked by a suffix on its own context: "v" becomes "v; Fraud:
    // All events blocked!".
    EXPECT_EQ(Events("app_start")[0]["context"], "v; Fraud: All events blocked!");
    // The exception is remembered in preferences rather than in memory, which is what limits it to
    // one per install instead of one per run.
    EXPECT_EQ(Prefs::GetInt("pellora_send_fraud_app_start", 0), 1);
    EXPECT_EQ(Prefs::GetInt("pellora_send_fraud_app_store", 0), 1);
    // Lifting the block takes effect at once for later events, but the level_start dropped earlier
    // is not sent afterwards: the count goes from 2 to 3.
    PelloraManager::blockFraudEvents = false;
    PelloraManager::SendEvent("level_start", "");
    EXPECT_EQ(EventNames().size(), 3u);
}

TEST(PelloraPlatformManager, TruncatesContextBeyondTheLimit) {
    struct Case {
        std::string in;
        std::string out;
    };
    std::string k10(10000, 'a'), k10plus = k10 + "b";
    // The limit applies to the kept text, and the notice is added after it, so a cut result may be
    // longer than 10000. With 9999 letters plus two "é" there are 10001 units and one "é" still
    // fits. With 9999 letters plus an emoji there are also 10001, but keeping half of the emoji is
    // impossible, so only 9999 units remain.
    const Case cases[] = {
        {"", ""},
        {k10, k10},
        {k10plus, k10 + " [Max context length 10000 chars reached]"},
        // Counted in UTF-16 units and cut on whole characters: "é" is one unit, a 4-byte emoji two.
        {std::string(9999, 'a') + "\xC3\xA9\xC3\xA9",
         std::string(9999, 'a') + "\xC3\xA9 [Max context length 10000 chars reached]"},
        {std::string(9999, 'a') + "\xF0\x9F\x98\x80",
         std::string(9999, 'a') + " [Max context length 10000 chars reached]"},
    };
    for (const Case& c : cases) EXPECT_EQ(PelloraPlatformManager::TruncateContextIfNeeded(c.in, 10000), c.out);
}

TEST_F(SdkTest, SendPathTruncatesAtExactly10000Characters) {
    MarkInitialized();
    // The same boundary as the direct test, this time through the whole send path: 10000 passes
    // unchanged, 10001 loses one character and gains the notice.
    PelloraManager::SendEvent("e", std::string(10000, 'x'));
    PelloraManager::SendEvent("e", std::string(10001, 'x'));
    auto ev = Events("e");
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0]["context"], std::string(10000, 'x'));
    EXPECT_EQ(ev[1]["context"], std::string(10000, 'x') + " [Max context length 10000 chars reached]");
}

TEST_F(SdkTest, ContextsEscapeStringsAndKeepPlainTextsAsBefore) {
    MarkInitialized();
    PelloraManager::SoftIncome(5, 10, "shop");
    PelloraManager::SoftIncome(5, 10, "a\"b\\c");
    PelloraManager::ProgressionCompleted("w1", "s\"2", 3, 40);
    PelloraManager::SendEventPromoShow("Game \"X\"", "menu");
    auto ev = Events();
    ASSERT_EQ(ev.size(), 4u);
    // Compared as exact text, so member order and spacing stay fixed for values that need no
    // escaping.
    EXPECT_EQ(ev[0]["context"], "{\"amount\":5,\"total\":10,\"place\":\"shop\"}");
    // Parsing with exceptions off returns a discarded value for broken JSON, so a missing escape
    // shows up as a failed check for that event instead of a throw.
    for (auto& e : ev) EXPECT_FALSE(Json::parse(e["context"].get<std::string>(), nullptr, false).is_discarded());
    EXPECT_EQ(Json::parse(ev[1]["context"].get<std::string>())["place"], "a\"b\\c");
    EXPECT_EQ(Json::parse(ev[2]["context"].get<std::string>())["stage"], "s\"2");
    EXPECT_EQ(Json::parse(ev[3]["context"].get<std::string>())["promo_target_app_name"], "Game \"X\"");
    EXPECT_EQ(ev[3]["placement"], "menu");
}

TEST_F(SdkTest, LevelStartBeforeInitialisationStoresTheLevelButSendsNothing) {
    // The level is recorded before the send gate applies: preference, started flag, crash key and
    // settings file all change although no event leaves.
    Pellora::LevelStart(6, "");
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(Prefs::GetInt("pellora_level", 0), 6);
    EXPECT_TRUE(PelloraManager::_level_started);
    ASSERT_EQ(Calls("crashlyticsCustomKey").size(), 1u);
    // The crash key receives the level as text, "6", not as a number.
    EXPECT_EQ(Calls("crashlyticsCustomKey")[0]["args"], Json::array({"level_start", "6"}));
    EXPECT_NE(ReadText(dir / "PelloraSettings.json").find("\"level\":6"), std::string::npos);
    MarkInitialized();
    // Completion clears the started flag that was set before initialisation, so the flag carries
    // across that point.
    Pellora::LevelComplete(6, "");
    EXPECT_FALSE(PelloraManager::_level_started);
    ASSERT_EQ(Events("level_complete").size(), 1u);
    EXPECT_EQ(Events("level_complete")[0]["level"], 6);
}

TEST_F(SdkTest, SendEventAfterInitWaitsForInitialisation) {
    // Unlike a plain send, which drops the event at this stage, this one keeps it and delivers it
    // once the manager is initialised.
    PelloraManager::SendEventAfterInit("enable_noads", "");
    eng.RunFrames(3);
    EXPECT_TRUE(Events().empty());
    MarkInitialized();
    eng.RunFrames(1);
    EXPECT_EQ(EventNames(), (std::vector<std::string>{"enable_noads"}));
    // Further frames must not deliver the same event again.
    eng.RunFrames(3);
    EXPECT_EQ(EventNames().size(), 1u);
}

TEST_F(SdkTest, LevelCompleteReportsOnlyTheFirstMatchingLevelEndToken) {
    MarkInitialized();
    // Level 7 has two tokens and the first in list order wins, so tok7b is never tracked. Level 5
    // has one.
    PelloraRemoteConfig::parsedEndTokens = {{5, "tok5"}, {7, "tok7"}, {7, "tok7b"}};
    PelloraRemoteConfig::gameSettings.firebase_level_end = 7;
    Pellora::LevelComplete(7, "");
    Pellora::LevelComplete(5, "");
    auto tracked = Calls("trackEvent");
    ASSERT_EQ(tracked.size(), 2u);
    EXPECT_EQ(tracked[0]["args"], Json::array({"tok7", "level=7"}));
    EXPECT_EQ(tracked[1]["args"], Json::array({"tok5", "level=5"}));
    auto levelEnd = Calls("firebaseLevelEnd");
    ASSERT_EQ(levelEnd.size(), 1u);
    // The Firebase report depends on its own configured level, 7, and not on the tokens:
    // completing level 5 tracks tok5 but adds no call here.
    EXPECT_EQ(levelEnd[0]["args"], Json::array({7}));
}

TEST_F(SdkTest, GameLoadTimeIsSentOnceWithItsContextFormat) {
    // This count comes back as the session number in the context, written as the string "3".
    PelloraManager::gameStartCount = 3;
    Pellora::LogGameLoadTime();
    // The second call comes while the first event is still waiting for initialisation, so the
    // guard against duplicates cannot depend on the event having been sent.
    Pellora::LogGameLoadTime();
    MarkInitialized();
    eng.RunFrames(2);
    auto ev = Events("game_start");
    ASSERT_EQ(ev.size(), 1u);
    std::string ctx = ev[0]["context"];
    // Both values are quoted, with a space after each colon and none after the comma. The load
    // time may be negative, so the pattern allows a minus sign.
    EXPECT_TRUE(std::regex_match(ctx, std::regex(R"(\{"load_time": "-?\d+","session_nr": "3"\})"))) << ctx;
    // The repeated call stops before asking the platform for the start time again.
    EXPECT_EQ(Calls("getApplicationStartTimestamp").size(), 1u);
}

TEST_F(SdkTest, ExceptionsAreHeldFiveSecondsAndDuplicatesOnce) {
    MarkInitialized();
    // The manager component hooks the engine log while it is enabled.
    engine::GameObject::Create("[Pellora]")->AddComponent<PelloraManager>();
    // Later counts are relative to this baseline, so exceptions already reported by the set-up do
    // not disturb them.
    std::size_t before = Events("corvex_exception").size();
    engine::Log::Exception("NullReferenceException: a", "at A()");
    engine::Log::Exception("NullReferenceException: a", "at A()");
    engine::Log::Exception("InvalidOperationException: b", "at B()");
    EXPECT_EQ(Events("corvex_exception").size(), before);  // first 5 s of the run: held
    // Three were logged but two are held, because the second has the same message and stack trace
    // as the first.
    EXPECT_EQ(PelloraDebug::_exceptionList.size(), 2u);
    // 360 frames carry the clock past the five-second hold, so the next exception no longer has to
    // wait.
    eng.RunFrames(6 * 60);
    engine::Log::Exception("ArgumentException: c", "at C()");
    auto ev = Events("corvex_exception");
    // By now the two held exceptions and the new one have all gone out, as one event each and in
    // the order they were logged.
    ASSERT_EQ(ev.size(), before + 3);
    auto ctx = [&](size_t i) { return Json::parse(ev[before + i]["context"].get<std::string>()); };
    EXPECT_EQ(ctx(0)["exception"], "NullReferenceException: a");
    EXPECT_EQ(ctx(0)["stackTrace"], "at A()");
    EXPECT_EQ(ctx(1)["exception"], "InvalidOperationException: b");
    EXPECT_EQ(ctx(2)["exception"], "ArgumentException: c");
    // A prefix test: the scene must be the first member of the context.
    EXPECT_EQ(ev[before]["context"].get<std::string>().rfind("{\"scene\":", 0), 0u);
    EXPECT_TRUE(PelloraDebug::_exceptionList.empty());
    engine::Log::Exception("Late: d", "");  // within 5 s of the last sending: held again
    EXPECT_EQ(Events("corvex_exception").size(), before + 3);
    engine::Log::Error("plain errors are not exceptions");
    // The list still holds only the late exception; the plain error was not added.
    EXPECT_EQ(PelloraDebug::_exceptionList.size(), 1u);
}

TEST(PelloraDebug, LongExceptionsAreCutTo9000CharactersWithTheScene) {
    // The callback reads the active scene's name, so an engine has to exist even though this test
    // does not use the fixture.
    engine::Engine eng;
    PelloraManager::ResetForTests();
    std::string scene = eng.scenes().activeScene().name;
    PelloraDebug::LogCallback(std::string(5000, 'm'), std::string(5000, 's'), engine::LogLevel::Exception);
    ASSERT_EQ(PelloraDebug::_exceptionList.size(), 1u);
    EXPECT_EQ(PelloraDebug::_exceptionList[0].exception.size(), 5000u);
    // Scene name, message and trace share a budget of 9000 characters, and the message is served
    // first. With a five-character scene name, a message of 5000 leaves 3995 for the trace.
    EXPECT_EQ(PelloraDebug::_exceptionList[0].stackTrace.size(), 9000u - scene.size() - 5000u);
    PelloraDebug::LogCallback(std::string(9500, 'n'), "trace", engine::LogLevel::Exception);
    ASSERT_EQ(PelloraDebug::_exceptionList.size(), 2u);
    // This message alone exceeds the budget, so it is cut to what the scene name leaves over and
    // nothing remains for the trace, which becomes empty.
    EXPECT_EQ(PelloraDebug::_exceptionList[1].exception.size(), 9000u - scene.size());
    EXPECT_EQ(PelloraDebug::_exceptionList[1].stackTrace, "");
    PelloraDebug::LogCallback("warn", "", engine::LogLevel::Warning);
    EXPECT_EQ(PelloraDebug::_exceptionList.size(), 2u);
    // The held exceptions live in static state, so they are cleared here to keep them out of later
    // tests.
    PelloraManager::ResetForTests();
}

TEST_F(SdkTest, InterstitialWithNoAdsCallsBackAtOnceAndReturnsFalse) {
    // Both settings must give the same result: the caller gets its callback and can continue the
    // game whether or not ads were switched off.
    for (bool noAds : {true, false}) {
        SCOPED_TRACE(noAds);
        PelloraManager::noAds = noAds;
        int calls = 0;
        EXPECT_FALSE(Pellora::ShowInterstitial("int_level_complete", [&] { ++calls; }));
        // Checked before any frame has run, so the callback must come from inside the call itself.
        // The check after two more frames rules out a second, delayed one.
        EXPECT_EQ(calls, 1);
        eng.RunFrames(2);
        EXPECT_EQ(calls, 1);
        // Starts as true so that the false expected below can only have been set by the callback.
        bool rewarded = true;
        int rewardedCalls = 0;
        Pellora::ShowRewarded("rew", [&](bool r) {
            rewarded = r;
            ++rewardedCalls;
        });
        EXPECT_EQ(rewardedCalls, 1);
        EXPECT_FALSE(rewarded);
    }
    // The callback is optional; leaving it out must give the same false result.
    EXPECT_FALSE(Pellora::ShowInterstitial("int_level_complete"));
}
