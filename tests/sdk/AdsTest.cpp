// Interstitial and rewarded ads through the whole SDK start-up and the desktop ad-mediation
// stand-in, on the engine's virtual clock: the timing rules, placements, the retry gaps, every
// callback path answered exactly once, the event contexts, and an end-to-end run against a
// loopback configuration server that serves the ad settings.
#include <locale>

#include "SdkTestSupport.h"
#include "host/DesktopAdMediation.h"
#include "sdk/PelloraAds.h"

using namespace sdktest;
using engine::Prefs;

namespace {

// Starts the SDK with a patched configuration, steps frames, and compares callback counts, logged
// native calls, sent events and the static state of PelloraAds. StoreConfig has to run before
// Start, because start-up reads the stored document. ShowAndClose plays one interstitial and waits
// for its replacement, while Advance and AdvanceToSinceInit move the clock to just before and just
// after a limit. Prefs and the stored document outlive PelloraManager::ResetForTests, so a second
// run is simulated by that reset, a new InstallDesktopHost and another Start.
class AdsTest : public SdkTest {
protected:
    // The embedded document with `patch` merged in, stored as this version's configuration, so
    // start-up applies it without a server.
    void StoreConfig(const Json& patch) {
        // merge_patch merges objects member by member but replaces arrays whole.
        // {"ad_config":{"after_start":0}} changes that one number, whereas an "ads_placements"
        // patch discards the embedded list.
        Json doc = Json::parse(ReadText(fs::path(RUNNER_CONTENT_DIR) / "sdk" / EmbeddedName()));
        doc.merge_patch(patch);
        std::ofstream(dir / EmbeddedName()) << doc.dump();
    }
    // The name depends on the game id and app version in the current settings. The embedded file
    // and the stored copy share it, which lets StoreConfig read from one directory and write to
    // the other.
    static std::string EmbeddedName() {
        return PelloraRemoteConfig::StoredConfigName(sdk::SdkSettings::Current().gameId,
                                                     sdk::SdkSettings::Current().appVersion);
    }
    // Start-up, then frames until both full-screen ads are loaded (or the ads are initialised
    // when nothing can load).
    bool Start(bool waitForLoads = true) {
        if (!StartAndWait()) return false;
        // With a fill rate of zero the fetched flags stay false, so tests that load nothing must
        // pass false and wait for initialisation alone.
        return testing_support::PumpUntil(eng, [waitForLoads] {
            if (!PelloraAds::adsSdkInitialized) return false;
            return !waitForLoads || (PelloraAds::interstitialFetched && PelloraAds::rewardedFetched);
        });
    }
    // Frames of 50 ms of virtual time, without sleeping.
    void Advance(float seconds) {
        // The small subtraction keeps float rounding from adding a frame. For 1 s the quotient is
        // about 20; if it came out as 20.000002, a bare ceil would give 21 frames, but with 1e-4
        // taken off it gives 20.
        int frames = static_cast<int>(std::ceil(seconds / 0.05f - 1e-4f));
        for (int i = 0; i < frames; ++i) eng.Frame(0.05f);
    }
    // Game seconds since the ads were initialised.
    float SinceInit() const { return engine::Time::time() - PelloraAds::gameStartTime; }
    // Steps 50 ms at a time and shortens the last step to land on t: at 29.87 with a target of
    // 29.9 it steps about 0.03. The 1 ms minimum keeps the loop moving when the remainder is tiny,
    // so it overshoots by no more than about that. Game time has to be running, since at a time
    // scale of 0 the loop would not end.
    void AdvanceToSinceInit(float t) {
        while (SinceInit() < t) eng.Frame(std::min(0.05f, std::max(0.001f, t - SinceInit())));
    }
    // Shows the level-complete interstitial and lets it run to its end; false when refused.
    bool ShowAndClose(const std::string& placement = "int_level_complete") {
        // The return value and the callback have to agree. A refused show has already called back
        // once when ShowInterstitial returns; an accepted one has not called back yet and does so
        // when the ad ends.
        int calls = 0;
        bool shown = Pellora::ShowInterstitial(placement, [&] { ++calls; });
        if (!shown) {
            EXPECT_EQ(calls, 1);
            return false;
        }
        EXPECT_EQ(calls, 0);
        // The callback writes to `calls` on this stack frame, so the method stays here until it
        // has run.
        testing_support::PumpUntil(eng, [&] { return calls > 0; });
        EXPECT_EQ(calls, 1);
        // Until the next one is loaded.
        testing_support::PumpUntil(eng, [] { return PelloraAds::interstitialFetched; });
        return true;
    }
    static host::DesktopAdMediation& StandIn() { return *host::AdMediationStandIn(); }
    size_t Count(const std::string& event) const { return Events(event).size(); }
};

TEST_F(AdsTest, DefaultTimingGraceGapAfterInterstitialAndAfterRewarded) {
    ASSERT_TRUE(Start());
    // Loads are reported with the loaded-ad context and the waterfall.
    ASSERT_EQ(Count("int_loaded"), 1u);
    EXPECT_EQ(Count("int_fetch"), 1u);
    EXPECT_EQ(Count("rew_fetch"), 1u);
    EXPECT_EQ(Events("int_loaded")[0]["ad_network"], "DesktopTestNetwork");
    // The revenue of one impression in these tests. The contexts report it multiplied by 100000,
    // as "1250", and the ten-impression sum grows by 0.0125 for each full-screen ad.
    EXPECT_EQ(Events("int_loaded")[0]["revenue"], 0.0125);
    EXPECT_EQ(Count("waterfall_info_int_loaded"), 1u);

    // The limit is 30 s after initialisation. Checking at 29.9 and again at 30.05 pins it down to
    // a few frames on either side.
    AdvanceToSinceInit(29.9f);
    EXPECT_FALSE(Pellora::InterstitialAvailable("int_level_complete"));
    EXPECT_FALSE(ShowAndClose());  // refused silently by the timing rule
    // A refusal by the timing rule sends neither event. "int_nofill" is kept for a show that was
    // allowed but had no ad loaded.
    EXPECT_EQ(Count("int_start"), 0u);
    EXPECT_EQ(Count("int_nofill"), 0u);
    AdvanceToSinceInit(30.05f);
    EXPECT_TRUE(Pellora::InterstitialAvailable("int_level_complete"));
    ASSERT_TRUE(ShowAndClose());
    EXPECT_EQ(Count("int_start"), 1u);
    EXPECT_EQ(Count("int_shown"), 1u);
    EXPECT_EQ(Count("int_closed"), 1u);
    EXPECT_EQ(Events("int_start")[0]["batch_mode"], false);
    EXPECT_EQ(Events("int_start")[0]["context"], "int_level_complete");
    EXPECT_EQ(Prefs::GetInt("firstInstallation", 0), 1);

    // 35 s after the last interstitial event (its close).
    float closedAt = PelloraAds::timeSinceLastInterstitial;
    while (engine::Time::time() < closedAt + 34.9f) eng.Frame(0.05f);
    EXPECT_FALSE(Pellora::InterstitialAvailable("int_level_complete"));
    while (engine::Time::time() < closedAt + 35.05f) eng.Frame(0.05f);
    EXPECT_TRUE(Pellora::InterstitialAvailable("int_level_complete"));

    // A rewarded ad watched to its end: its reward, and 45 s without interstitials after its close.
    ASSERT_TRUE(Pellora::RewardedAvailable("rewarded_coins"));
    // Results are collected in a vector, so a second answer would show up as an extra element
    // instead of overwriting the first.
    std::vector<bool> results;
    Pellora::ShowRewarded("rewarded_coins", [&](bool r) { results.push_back(r); });
    // The interstitial was available just before the rewarded ad was shown, so this refusal comes
    // from the rewarded show and not from the 35 s gap.
    EXPECT_FALSE(Pellora::InterstitialAvailable("int_level_complete"));
    ASSERT_TRUE(testing_support::PumpUntil(eng, [&] { return !results.empty(); }));
    EXPECT_EQ(results, std::vector<bool>{true});
    // Despite its name this holds a moment in game time, not an elapsed span, which is why the
    // loops below add 44.9 and 45.05 to it. timeSinceLastInterstitial works the same way.
    float rewardedClosed = PelloraAds::timeSinceLastRewarded;
    EXPECT_EQ(Count("rew_start"), 1u);
    EXPECT_EQ(Count("rew_shown"), 1u);
    EXPECT_EQ(Count("rew_closed"), 1u);
    testing_support::PumpUntil(eng, [] { return PelloraAds::rewardedFetched; });
    while (engine::Time::time() < rewardedClosed + 44.9f) eng.Frame(0.05f);
    EXPECT_FALSE(Pellora::InterstitialAvailable("int_level_complete"));
    while (engine::Time::time() < rewardedClosed + 45.05f) eng.Frame(0.05f);
    EXPECT_TRUE(Pellora::InterstitialAvailable("int_level_complete"));
}

TEST_F(AdsTest, GapListThenTheFallback) {
    // The start grace and the gap after a rewarded ad are set to zero, leaving the gap between
    // interstitials as the limit under test.
    StoreConfig({{"ad_config", {{"after_start", 0}, {"between_interstitial_array", {20, 40}}, {"after_rewarded", 0}}}});
    ASSERT_TRUE(Start());
    ASSERT_EQ(PelloraAds::betweenInterstitialArray, (std::vector<int>{20, 40}));
    // Gaps after the 1st, 2nd and 3rd interstitial: 20, 40, then between_interstitial (35).
    ASSERT_TRUE(ShowAndClose());
    for (float gap : {20.f, 40.f, 35.f}) {
        // The stamp is read anew on each pass because the ShowAndClose that ends the pass moves
        // it, which starts the next gap.
        float last = PelloraAds::timeSinceLastInterstitial;
        while (engine::Time::time() < last + gap - 0.2f) eng.Frame(0.05f);
        EXPECT_FALSE(Pellora::InterstitialAvailable("int_level_complete")) << "gap " << gap;
        while (engine::Time::time() < last + gap + 0.05f) eng.Frame(0.05f);
        EXPECT_TRUE(Pellora::InterstitialAvailable("int_level_complete")) << "gap " << gap;
        ASSERT_TRUE(ShowAndClose());
    }
    // One interstitial before the loop and three inside it.
    EXPECT_EQ(PelloraAds::interstitalCounter, 4);
}

TEST_F(AdsTest, FirstStartGraceOnAFreshInstallOnlyUntilTheFirstInterstitial) {
    // On a fresh install the longer after_first_start decides: at 59.9 s, well past after_start,
    // the interstitial is still refused.
    StoreConfig({{"ad_config", {{"after_start", 30}, {"after_first_start", 60}}}});
    ASSERT_TRUE(Start());
    AdvanceToSinceInit(59.9f);
    EXPECT_FALSE(Pellora::InterstitialAvailable("int_level_complete"));
    AdvanceToSinceInit(60.05f);
    ASSERT_TRUE(ShowAndClose());
    // A later run of the same install: after_start applies.
    PelloraManager::ResetForTests();
    // The stored document and Prefs are left as they are, so the new run sees the same
    // configuration and remembers that an interstitial has been shown.
    host::InstallDesktopHost(LogPath());
    ASSERT_TRUE(Start());
    // The first run gave 60 here. The interstitial shown then has ended the first-start grace, so
    // the shorter value applies from now on.
    EXPECT_EQ(PelloraAds::TimeAfterStart(), 30.f);
    AdvanceToSinceInit(29.9f);
    EXPECT_FALSE(Pellora::InterstitialAvailable("int_level_complete"));
    AdvanceToSinceInit(30.05f);
    EXPECT_TRUE(Pellora::InterstitialAvailable("int_level_complete"));
}

TEST_F(AdsTest, PlacementSwitchedOffNeverShowsAndSendsNothingWhileAnUnlistedOneFollowsTheRules) {
    StoreConfig({{"ad_config", {{"after_start", 0}}},
                 {"ads_placements",
                  {{{"placement", "int_level_complete"}, {"status", "off"}, {"type", "interstitial"}},
                   {{"placement", "rewarded_coins"}, {"status", "off"}, {"type", "rewarded"}}}}});
    ASSERT_TRUE(Start());
    // A second of frames runs before the count is taken, so events sent in that time are not
    // mistaken for events of the refused shows below.
    Advance(1.f);
    size_t before = Calls("SendEvent").size();
    int calls = 0;
    EXPECT_FALSE(Pellora::InterstitialAvailable("int_level_complete"));
    EXPECT_FALSE(Pellora::ShowInterstitial("int_level_complete", [&] { ++calls; }));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(Pellora::RewardedAvailable("rewarded_coins"));
    // Starts as true so that the false below proves the callback ran. No frame passes in between,
    // so the answer came within the call.
    bool got = true;
    Pellora::ShowRewarded("rewarded_coins", [&](bool r) { got = r; });
    EXPECT_FALSE(got);
    // A placement that is switched off is refused without any event, so the total is unchanged
    // after an interstitial and a rewarded attempt.
    EXPECT_EQ(Calls("SendEvent").size(), before);
    // Unlisted placements are allowed.
    EXPECT_TRUE(Pellora::InterstitialAvailable("int_pause"));
    EXPECT_TRUE(ShowAndClose("int_pause"));
    EXPECT_EQ(Events("int_start")[0]["placement"], "int_pause");
    EXPECT_FALSE(ShowAndClose("int_pause"));  // and the gap applies to them
}

TEST_F(AdsTest, NothingReadyAnswersAtOnceAndARemoteTierCanSwitchInterstitialsOff) {
    // Set before Start so that the very first loads already fail. Start(false) is needed for the
    // same reason: waiting for loaded ads would run into the limit.
    sdk::SdkSettings::Current().ads.fillRate = 0.0;
    StoreConfig(
        {{"ad_config",
          {{"after_start", 0},
           {"additional_time_settings",
            {{"campaigns", {{{"id", "no_int"}, {"campaigns", {"quiet"}}, {"disable_interstitial", true}}}}}}}}});
    ASSERT_TRUE(Start(false));
    Advance(1.f);
    std::vector<bool> results;
    Pellora::ShowRewarded("", [&](bool r) { results.push_back(r); });
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_EQ(Count("rew_start"), 0u);
    // No interstitial loaded: "int_nofill" and the callback at once.
    int calls = 0;
    EXPECT_FALSE(Pellora::ShowInterstitial("", [&] { ++calls; }));
    EXPECT_EQ(calls, 1);
    // Timing and placement allow this show, so the missing ad is the one reason left, and it is
    // reported as "int_nofill".
    ASSERT_EQ(Count("int_nofill"), 1u);
    EXPECT_EQ(Events("int_nofill")[0]["placement"], "int_placement_empty");

    // Loads come back; then a campaign tier disables interstitials.
    sdk::SdkSettings::Current().ads.fillRate = 1.0;
    // Raising the fill rate does not trigger a load by itself. The next attempt comes after the
    // current retry gap, 5 s or more, so the wait is given its own limit.
    ASSERT_TRUE(testing_support::PumpUntil(
        eng, [] { return PelloraAds::interstitialFetched; }, 60.0));
    // The tier lists "quiet" and the campaign is called "Summer QUIET campaign": a tier matches
    // when its text occurs anywhere in the name, regardless of case.
    PelloraRemoteConfig::UpdateCampaignTimeSettings(PelloraRemoteConfig::adsConfig.additional_time_settings,
                                                    "Summer QUIET campaign");
    ASSERT_TRUE(PelloraRemoteConfig::adsConfig.disable_interstitial);
    calls = 0;
    size_t before = Calls("SendEvent").size();
    EXPECT_FALSE(Pellora::ShowInterstitial("int_level_complete", [&] { ++calls; }));
    EXPECT_EQ(calls, 1);
    // An ad is loaded this time, yet the show is refused without "int_nofill". The switch is
    // checked ahead of the question whether an ad is ready.
    EXPECT_EQ(Calls("SendEvent").size(), before);
    // More frames are run to catch a second, delayed callback.
    eng.RunFrames(5);
    EXPECT_EQ(calls, 1);
}

TEST_F(AdsTest, FailingLoadsAreRetriedWithGrowingRealTimeGaps) {
    sdk::SdkSettings::Current().ads.fillRate = 0.0;
    sdk::SdkSettings::Current().ads.loadLatencyMs = 100;
    // Rewarded ads and banners are switched off to leave interstitial loads alone in the
    // measurement.
    StoreConfig({{"internals", {{"rewarded_enabled", false}, {"banner_enabled", false}}}});
    ASSERT_TRUE(Start(false));
    std::vector<double> fetches;
    float seen = 0.f;
    // Game time stands still: the gaps count real (unscaled) time.
    engine::Time::SetTimeScale(0.f);
    // The nine expected gaps add up to 210 s. The bound of 20 * 260 frames at 50 ms is 260 s,
    // enough for ten loads while still ending the loop if retries stop.
    for (int i = 0; i < 20 * 260 && fetches.size() < 10; ++i) {
        eng.Frame(0.05f);
        // A load is noticed in the frame where the counter changes, so its time is exact to one 50
        // ms frame. The tolerance of 0.06 below covers that.
        if (PelloraAds::interstitialFetchCount != seen) {
            seen = PelloraAds::interstitialFetchCount;
            fetches.push_back(engine::Engine::Current().time().unscaledTime);
        }
    }
    engine::Time::SetTimeScale(1.f);
    // A load takes 100 ms here, so 0.2 s is enough for the tenth failure to be reported before the
    // events are counted.
    Advance(0.2f);  // the last load's answer
    ASSERT_EQ(fetches.size(), 10u);
    // The gap grows by 5 s per failed load and stays at 35 s from the seventh on. Ten loads have
    // nine gaps between them.
    std::vector<double> expected{5, 10, 15, 20, 25, 30, 35, 35, 35};
    for (size_t i = 1; i < fetches.size(); ++i)
        EXPECT_NEAR(fetches[i] - fetches[i - 1], expected[i - 1], 0.06) << "gap " << i;
    EXPECT_EQ(Count("int_not_loaded"), 10u);
    EXPECT_EQ(Count("waterfall_info_int_not_loaded"), 10u);
    // The context is a string that itself holds JSON, so it is parsed a second time. Its latency
    // is the loadLatencyMs set above.
    Json ctx = Json::parse(std::string(Events("int_not_loaded")[0]["context"]));
    EXPECT_EQ(ctx["waterfall_info_latency"], 100);
    EXPECT_NE(std::string(ctx["error_info"]).find("No Fill"), std::string::npos);
}

TEST_F(AdsTest, EveryCallbackPathAnswersExactlyOnce) {
    // All three waiting times are zero, so a refused show in this test cannot be blamed on the
    // timing rules.
    StoreConfig({{"ad_config", {{"after_start", 0}, {"between_interstitial", 0}, {"after_rewarded", 0}}}});
    ASSERT_TRUE(Start());
    auto& standIn = StandIn();
    // Display failure after "int_start": the stand-in fails every show.
    sdk::SdkSettings::Current().ads.failure = "display";
    int calls = 0;
    // The show is accepted and "int_start" is sent, because the failure is reported later. The
    // game still gets its one callback, but no "int_closed" follows.
    EXPECT_TRUE(Pellora::ShowInterstitial("int_level_complete", [&] { ++calls; }));
    EXPECT_EQ(Count("int_start"), 1u);
    eng.RunFrames(30);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Count("int_closed"), 0u);
    // The failed ad is loaded again by the load loop.
    ASSERT_TRUE(testing_support::PumpUntil(eng, [] { return PelloraAds::interstitialFetched; }));
    std::vector<bool> results;
    Pellora::ShowRewarded("rewarded_coins", [&](bool r) { results.push_back(r); });
    eng.RunFrames(30);
    EXPECT_EQ(results, std::vector<bool>{false});
    // The flag has to drop after a failed display too, not just after a close.
    EXPECT_FALSE(PelloraAds::rewardedShowing);
    sdk::SdkSettings::Current().ads.failure = "none";

    // A rewarded ad closed before its end grants nothing; watched to the end it does.
    ASSERT_TRUE(testing_support::PumpUntil(eng, [] { return PelloraAds::rewardedFetched; }));
    // From here an ad stays on screen until Close is called, which lets the test choose between
    // leaving early and watching to the end.
    standIn.SetInteractive(true);
    results.clear();
    Pellora::ShowRewarded("rewarded_coins", [&](bool r) { results.push_back(r); });
    Advance(3.f);
    EXPECT_TRUE(standIn.fullScreen().active);
    standIn.Click();
    standIn.Close();
    eng.RunFrames(3);
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_EQ(Count("rew_clicked"), 1u);
    // "rew_shown" stands for an ad watched to its end, not for one that appeared: the ad closed
    // after 3 s sent a click but not this event.
    EXPECT_EQ(Count("rew_shown"), 0u);
    ASSERT_TRUE(testing_support::PumpUntil(eng, [] { return PelloraAds::rewardedFetched; }));
    results.clear();
    Pellora::ShowRewarded("rewarded_coins", [&](bool r) { results.push_back(r); });
    Advance(16.f);
    EXPECT_TRUE(results.empty());  // interactive: waits for the close button
    standIn.Close();
    eng.RunFrames(2);
    EXPECT_EQ(results, std::vector<bool>{true});

    // An interstitial's close button works only after its countdown.
    calls = 0;
    EXPECT_TRUE(Pellora::ShowInterstitial("int_level_complete", [&] { ++calls; }));
    // Close after 1 s is ignored and the ad stays up. The second Close comes another 4.5 s and two
    // frames later, past the countdown, and ends it. The click in between is accepted while the
    // countdown is still running.
    Advance(1.f);
    standIn.Close();
    eng.RunFrames(2);
    EXPECT_EQ(calls, 0);
    standIn.Click();
    Advance(4.5f);
    standIn.Close();
    eng.RunFrames(2);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Count("int_clicked"), 1u);
    standIn.SetInteractive(false);

    // With ad removal the facade answers at once; a callback that throws is still answered once.
    Pellora::NoAds();
    calls = 0;
    EXPECT_FALSE(Pellora::ShowInterstitial("int_level_complete", [&] { ++calls; }));
    EXPECT_EQ(calls, 1);
    Pellora::DisableNoAds();
    // After ad removal is undone the test waits for a loaded interstitial; otherwise the next show
    // could be refused for lack of an ad.
    ASSERT_TRUE(testing_support::PumpUntil(eng, [] { return PelloraAds::interstitialFetched; }));
    calls = 0;
    EXPECT_TRUE(Pellora::ShowInterstitial("int_level_complete", [&] {
        // Counting comes before the throw, so a callback that was run again after its exception
        // would leave 2 here.
        ++calls;
        throw std::runtime_error("game callback failed");
    }));
    Advance(6.f);
    EXPECT_EQ(calls, 1);
    // The exception ends up in the log and does not reach the frame loop, so the Advance above
    // returns normally.
    EXPECT_TRUE(Logged("game callback failed"));
}

TEST_F(AdsTest, ContextsStayValidJsonWithQuotesAndBackslashesInTheAdSdkStrings) {
    // Set before Start because "int_loaded" and "rew_loaded" already carry the network name.
    sdk::SdkSettings::Current().ads.networkName = "Net \"Quoted\" \\ Back";
    StoreConfig({{"ad_config", {{"after_start", 0}}}});
    // A comma decimal point in the process's C++ locale must not reach the contexts.
    struct Comma : std::numpunct<char> {
        // Streams created after the switch take this facet from the global locale and would print
        // 0.0125 as 0,0125, which is not a valid JSON number.
        char do_decimal_point() const override { return ','; }
    };
    // The locale owns the facet created with new and deletes it with its last copy. A locale built
    // this way has no name, so C functions such as printf keep their own decimal point.
    std::locale old = std::locale::global(std::locale(std::locale::classic(), new Comma));
    ASSERT_TRUE(Start());
    ASSERT_TRUE(ShowAndClose());
    std::locale::global(old);
    std::vector<std::string> names;
    for (const char* e : {"int_loaded", "int_closed", "int_paid", "rew_loaded"}) {
        ASSERT_FALSE(Events(e).empty()) << e;
        std::string text = Events(e)[0]["context"];
        // The false makes a parse error come back as a discarded value instead of an exception, so
        // the failing text can be printed. OrderedJson keeps members in the order they were
        // written, which the name lists below depend on.
        auto j = sdk::OrderedJson::parse(text, nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << e << ": " << text;
        EXPECT_EQ(j["network"], "Net \"Quoted\" \\ Back") << e;
        // Text, not a number: 0.0125 * 100000 = 1250.
        EXPECT_EQ(j["revenue_cpm"], "1250") << e;
        names.clear();
        for (auto it = j.begin(); it != j.end(); ++it) names.push_back(it.key());
        // Contexts of loaded ads begin with two waterfall members and carry no placement of the
        // game's, since no show has been asked for yet. The closed and paid ones begin with the
        // placement passed to the show.
        if (std::string(e).ends_with("loaded")) {
            EXPECT_EQ(names, (std::vector<std::string>{"waterfall_info_name", "waterfall_info_latency", "network",
                                                       "ad_unit_identifier", "network_placement", "creative_identifier",
                                                       "ad_info_placement", "revenue_cpm"}));
        } else {
            EXPECT_EQ(names,
                      (std::vector<std::string>{"placement", "network", "ad_unit_identifier", "network_placement",
                                                "creative_identifier", "ad_info_placement", "revenue_cpm"}));
            EXPECT_EQ(j["placement"], "int_level_complete");
        }
    }
    // Plain values give exactly the concatenated form.
    sdk::AdInfo info;
    info.networkName = "N";
    info.adUnitIdentifier = "U";
    info.networkPlacement = "NP";
    info.creativeIdentifier = "C";
    info.placement = "P";
    info.revenue = 0.0021;
    // Compared character by character, uneven spaces included, so tidying the format would break
    // this check. The revenue becomes 0.0021 * 100000 = 210.
    EXPECT_EQ(
        PelloraAds::AdInfoContext("int_x", info),
        R"({"placement": "int_x", "network": "N", "ad_unit_identifier": "U" , "network_placement":"NP", "creative_identifier":"C", "ad_info_placement": "P", "revenue_cpm": "210"})");
    // The second argument names the key for the ad's own placement. With "placement" the text
    // holds that key twice, and since a parsed object keeps one value per key, the check has to be
    // made on the string.
    EXPECT_EQ(
        PelloraAds::BannerContext(info, "placement"),
        R"({ "placement": "banner", "network": "N", "ad_unit_identifier": "U" , "network_placement":"NP", "creative_identifier":"C", "placement": "P", "revenue_cpm": "210"})");
    // The waterfall report escapes too.
    std::string wf = Events("waterfall_info_int_loaded")[0]["context"];
    // This report is an array with one entry per network, hence the w[0] below.
    auto w = Json::parse(wf, nullptr, false);
    ASSERT_FALSE(w.is_discarded()) << wf;
    EXPECT_EQ(w[0]["network_name"], "Net \"Quoted\" \\ Back");
    EXPECT_EQ(w[0]["ad_load_state"], "AdLoaded");
}

TEST_F(AdsTest, EndToEndAgainstALoopbackConfigurationServer) {
    testing_support::LoopbackServer srv;
    std::string doc = R"({"ad_config":{"after_start":12,"between_interstitial":20,"after_rewarded":10},
        "ad_internals":{"interstitial_id":"srv-int","rewarded_id":"srv-rew","banner_id":"srv-ban","amazon_app_id":"pb-app",
                        "amazon_interstital_id":"pb-int"},
        "ads_placements":[{"placement":"int_level_complete","status":"on","type":"interstitial"},
                          {"placement":"int_menu","status":"off","type":"interstitial"}]})";
    // Configuration is fetched in two steps: this answer gives the country and the address of the
    // document, and the next handler serves the document. The address is built when the request
    // arrives, after the server has started.
    srv.server().Get(R"(/configs/version/.*)", [&](const httplib::Request&, httplib::Response& rs) {
        rs.set_content("{\"country\":\"Germany\",\"url\":\"" + srv.url("/doc") + "\"}", "application/json");
    });
    srv.server().Get("/doc",
                     [&](const httplib::Request&, httplib::Response& rs) { rs.set_content(doc, "application/json"); });
    srv.Start();
    // The server has to be running before its address is taken, and the address has to be in the
    // settings before Start asks for the configuration.
    sdk::SdkSettings::Current().configServerBase = srv.url();
    ASSERT_TRUE(Start());
    EXPECT_EQ(PelloraAds::_interstitialAdUnits, "srv-int");
    EXPECT_TRUE(PelloraAds::_isAmazonEnabled);
    eng.RunFrames(5);
    EXPECT_EQ(Count("amazon_init"), 1u);
    EXPECT_EQ(Count("amazon_int_loaded"), 1u);
    // The bid travels to the ad unit as a local extra.
    bool extra = false;
    // The arguments are the ad format, the ad unit and the parameter name. Results are combined
    // with |= because other units may set parameters too, and one matching call is enough.
    for (auto& c : Calls("setLocalExtraParameter"))
        extra |= c["args"][1] == "srv-int" && c["args"][2] == "amazon_ad_response";
    EXPECT_TRUE(extra);
    ASSERT_EQ(Count("networks_info"), 1u);
    Json net = Json::parse(std::string(Events("networks_info")[0]["context"]));
    EXPECT_EQ(net["network_info"]["DesktopTestNetwork"]["AdapterVersion"], "1.0.0.0");

    // The limit is now the 12 s from the served document.
    AdvanceToSinceInit(11.9f);
    EXPECT_FALSE(ShowAndClose());
    AdvanceToSinceInit(12.05f);
    // The timing rule is already satisfied, as the show on the next line proves, so this refusal
    // comes from the "off" status of int_menu.
    EXPECT_FALSE(ShowAndClose("int_menu"));
    ASSERT_TRUE(ShowAndClose());
    EXPECT_EQ(Calls("showAd")[0]["args"][1], "srv-int");
    // Every step reported, in order.
    std::vector<std::string> seq;
    // Matches names that begin with "int_". "waterfall_info_int_loaded" and "amazon_int_loaded"
    // contain the text further in and are left out.
    for (const std::string& n : EventNames())
        if (n.rfind("int_", 0) == 0) seq.push_back(n);
    // The two refused attempts leave no trace here. The closing "int_fetch" and "int_loaded"
    // belong to the replacement that ShowAndClose waits for.
    EXPECT_EQ(seq, (std::vector<std::string>{"int_fetch", "int_loaded", "int_start", "int_shown", "int_paid",
                                             "int_closed", "int_fetch", "int_loaded"}));
    float last = PelloraAds::timeSinceLastInterstitial;
    while (engine::Time::time() < last + 19.9f) eng.Frame(0.05f);
    EXPECT_FALSE(Pellora::InterstitialAvailable("int_level_complete"));
    while (engine::Time::time() < last + 20.05f) eng.Frame(0.05f);
    EXPECT_TRUE(Pellora::InterstitialAvailable("int_level_complete"));
}

// ---- banner ----

TEST_F(AdsTest, BannerAskedForBeforeItExistsIsShownAtCreationAndReportsItsImpressions) {
    ASSERT_TRUE(Start());
    Pellora::ShowBanner();
    Pellora::HideBanner();  // before creation: sends nothing, keeps the remembered show
    EXPECT_TRUE(PelloraAds::showBannerWhenReady);
    eng.RunFrames(2);
    EXPECT_EQ(Count("banner_start"), 1u);
    EXPECT_EQ(Count("banner_hide"), 0u);
    EXPECT_TRUE(Calls("createBanner").empty());
    AdvanceToSinceInit(4.9f);
    EXPECT_TRUE(Calls("createBanner").empty());  // 5 s of real time after the ads' start-up
    AdvanceToSinceInit(5.6f);
    ASSERT_EQ(Calls("createBanner").size(), 1u);
    EXPECT_EQ(Calls("createBanner")[0]["args"], Json::array({"desktop-banner", "bottom_center"}));
    EXPECT_EQ(Calls("setBannerBackgroundColor")[0]["args"],
              Json::array({"desktop-banner", "1.000000", "1.000000", "1.000000", "1.000000"}));
    // The ShowBanner made before creation is carried out now, although a HideBanner came after it.
    EXPECT_EQ(Calls("showBanner").size(), 1u);
    EXPECT_TRUE(PelloraAds::bannerShowing);
    EXPECT_EQ(Count("banner_init"), 1u);
    Advance(0.5f);  // loaded, on screen: one paid impression
    ASSERT_EQ(Count("banner_paid"), 1u);
    EXPECT_EQ(Count("banner_shown"), 1u);
    Json paid = Events("banner_paid")[0];
    EXPECT_EQ(paid["placement"], "banner");
    EXPECT_EQ(paid["batch_mode"], false);
    auto ctx = sdk::OrderedJson::parse(std::string(paid["context"]));
    EXPECT_EQ(ctx["placement"], "banner");
    EXPECT_TRUE(ctx.contains("ad_info_placement"));
    EXPECT_EQ(Events("banner_shown")[0]["context"], "");
    // Attribution and native revenue, but banners never count towards the ten.
    ASSERT_EQ(Calls("trackAdRevenue").size(), 1u);
    EXPECT_EQ(Calls("trackAdRevenue")[0]["args"][0], "applovin_max_sdk");
    EXPECT_EQ(Calls("trackAdRevenue")[0]["args"][2], "USD");
    EXPECT_EQ(Calls("firebaseAdRevenue").size(), 1u);
    EXPECT_EQ(Prefs::GetInt("pellora_revenue10x_count", 0), 0);
    // A click, then a hide.
    StandIn().ClickBanner();
    // No frame is run after ClickBanner, so the click is reported within the call.
    ASSERT_EQ(Count("banner_clicked"), 1u);
    std::string clicked = Events("banner_clicked")[0]["context"];
    // The text opens with a brace and a space, which puts the first placement at index 2. The
    // click context uses that key twice, unlike the paid one above, so the string is searched
    // instead of parsed.
    EXPECT_EQ(clicked.find("\"placement\": \"banner\""), 2u);
    EXPECT_NE(clicked.find("\"placement\": \"\""), std::string::npos);  // the record's own, empty placement
    Pellora::StopBannerAutoRefresh();
    EXPECT_EQ(Calls("stopBannerAutoRefresh").size(), 1u);
    Pellora::HideBanner();
    // The earlier HideBanner sent nothing, so this is the first "banner_hide". Hiding takes effect
    // once the banner exists.
    EXPECT_EQ(Count("banner_hide"), 1u);
    EXPECT_EQ(Calls("hideBanner").size(), 1u);
    Pellora::StopBannerAutoRefresh();  // not showing: nothing
    EXPECT_EQ(Calls("stopBannerAutoRefresh").size(), 1u);
    Pellora::ShowBanner();
    // The first call came from creation and this one from the explicit ShowBanner.
    EXPECT_EQ(Calls("showBanner").size(), 2u);
}

TEST_F(AdsTest, BannerSwitches) {
    // disabledEvent expects "banner_disabled" and no banner at all; shown expects it on screen.
    // Both are false when the banner is created but its show is refused.
    struct Case {
        const char* name;
        Json patch;
        bool disabledEvent;
        bool shown;
    };
    // With use_banner_version_settings the value in ad_internals decides and the one in internals
    // is ignored. The third case therefore shows a banner despite banner_enabled being false in
    // internals.
    const Case cases[] = {
        {"internals off", {{"internals", {{"banner_enabled", false}}}}, true, false},
        {"version settings off",
         {{"internals", {{"use_banner_version_settings", true}}}, {"ad_internals", {{"banner_enabled", false}}}},
         true,
         false},
        {"version settings on",
         {{"internals", {{"use_banner_version_settings", true}, {"banner_enabled", false}}}},
         false,
         true},
        {"disable_banner", {{"ad_config", {{"disable_banner", true}}}}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PelloraManager::ResetForTests();
        // The old log is deleted after the reset and before the new host opens its own, so the
        // counts of one case do not include calls of the case before.
        fs::remove(LogPath());
        host::InstallDesktopHost(LogPath());
        StoreConfig(c.patch);
        ASSERT_TRUE(Start());
        Pellora::ShowBanner();
        // Banner creation waits 5 s after the ads' start-up, so 6 s takes the run past the point
        // where it would happen.
        Advance(6.f);
        EXPECT_EQ(Count("banner_disabled"), c.disabledEvent ? 1u : 0u);
        if (c.disabledEvent) {
            EXPECT_EQ(Events("banner_disabled")[0]["context"], "Banner disabled in remote config.");
        }
        EXPECT_EQ(Calls("createBanner").size(), c.disabledEvent ? 0u : 1u);
        // disable_banner: created, but the remembered show is refused.
        EXPECT_EQ(Calls("showBanner").size(), c.shown ? 1u : 0u);
        EXPECT_EQ(PelloraAds::bannerShowing, c.shown);
        // Without this the last case's patch would still apply to the run after the loop, which
        // stores no configuration and expects the embedded one.
        fs::remove(dir / EmbeddedName());
    }
    // Ad removal bought before the wait ends: the routine creates nothing.
    PelloraManager::ResetForTests();
    fs::remove(LogPath());
    host::InstallDesktopHost(LogPath());
    ASSERT_TRUE(Start());
    Pellora::ShowBanner();
    Pellora::NoAds();
    Advance(6.f);
    EXPECT_TRUE(Calls("createBanner").empty());
}

TEST_F(AdsTest, TabletBannerPreBidThatFailsStillCreatesTheBannerAndTheDebuggerOpensWhenAsked) {
    // Both options are set before Start because the pre-bid for the rewarded ad already goes out
    // during start-up and has to fail as well.
    sdk::SdkSettings::Current().ads.tablet = true;
    sdk::SdkSettings::Current().ads.prebidFails = true;
    StoreConfig({{"mediation_debugger", true},
                 {"ad_internals",
                  {{"amazon_app_id", "pb-app"},
                   {"amazon_banner_id", "pb-phone"},
                   {"amazon_banner_tablet_id", "pb-tab"},
                   {"amazon_rewarded_id", "pb-rew"}}}});
    ASSERT_TRUE(Start());
    EXPECT_EQ(Calls("showMediationDebugger").size(), 1u);
    EXPECT_EQ(Count("amazon_rew_error"), 1u);
    // The context joins the error code and its message with a colon.
    EXPECT_EQ(Events("amazon_rew_error")[0]["context"], "3: Test bid failure");
    Pellora::ShowBanner();
    AdvanceToSinceInit(6.f);
    auto bids = Calls("loadBannerAd");
    ASSERT_EQ(bids.size(), 1u);
    // The tablet setting selects both the 728x90 size and the tablet slot; the phone slot is
    // configured too, so picking the wrong one would show here.
    EXPECT_EQ(bids[0]["args"], Json::array({"728x90", "pb-tab"}));
    EXPECT_EQ(Count("amazon_banner_error"), 1u);
    bool extra = false;
    // After a failed bid the error is handed to the ad unit under "amazon_ad_error", where a
    // successful bid uses "amazon_ad_response". The banner is created either way.
    for (auto& c : Calls("setLocalExtraParameter"))
        extra |= c["args"][0] == "BANNER" && c["args"][2] == "amazon_ad_error";
    EXPECT_TRUE(extra);
    EXPECT_EQ(Calls("createBanner").size(), 1u);
    EXPECT_TRUE(PelloraAds::bannerShowing);
}

// ---- revenue ----

TEST_F(AdsTest, TenPaidFullScreenImpressionsAcrossRunsSendOneAggregateAndReset) {
    StoreConfig({{"ad_config", {{"after_start", 0}, {"between_interstitial", 0}, {"after_rewarded", 0}}}});
    // Eight impressions from earlier runs.
    Prefs::SetInt("pellora_revenue10x_count", 8);
    // The sum is stored as text. Count and sum are both written before Start, which loads them.
    Prefs::SetString("pellora_revenue10x_sum", "0.1");
    ASSERT_TRUE(Start());
    Pellora::ShowBanner();
    ASSERT_TRUE(ShowAndClose());
    Advance(6.f);  // the banner's paid impression does not count
    EXPECT_EQ(Count("banner_paid"), 1u);
    EXPECT_EQ(Prefs::GetInt("pellora_revenue10x_count", 0), 9);
    // 0.1 from the earlier runs plus 0.0125 for this interstitial. The banner's revenue is not
    // added.
    EXPECT_EQ(Prefs::GetString("pellora_revenue10x_sum", ""), "0.1125");
    EXPECT_TRUE(Calls("firebaseCustomLogEvent").empty());
    // The next run loads the stored values and the tenth impression reports their sum.
    PelloraManager::ResetForTests();
    host::InstallDesktopHost(LogPath());
    ASSERT_TRUE(Start());
    EXPECT_EQ(PelloraAds::_counterForAdsRevenue, 9);
    // The ninth impression's total survives the restart through Prefs. The tenth raises it to
    // 0.1125 + 0.0125 = 0.125, the value reported below.
    EXPECT_DOUBLE_EQ(PelloraAds::_sumAdsRewarded, 0.1125);
    ASSERT_TRUE(ShowAndClose());
    auto events = Calls("firebaseCustomLogEvent");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["args"][0], "AdsShown10");
    EXPECT_EQ(events[0]["args"][1][0]["put"], "putDouble");
    EXPECT_EQ(events[0]["args"][1][0]["key"], "RevenueAdsShown10");
    EXPECT_DOUBLE_EQ(events[0]["args"][1][0]["value"].get<double>(), 0.125);
    // The default of -1 tells a count that was reset to 0 from one that was removed.
    EXPECT_EQ(Prefs::GetInt("pellora_revenue10x_count", -1), 0);
    EXPECT_EQ(Prefs::GetString("pellora_revenue10x_sum", ""), "0");
}

TEST_F(AdsTest, WatchedAdCountersAndTheAttributionRecord) {
    StoreConfig({{"ad_config", {{"after_start", 0}, {"between_interstitial", 0}, {"after_rewarded", 0}}}});
    ASSERT_TRUE(Start());
    ASSERT_TRUE(ShowAndClose("int_level_complete"));
    // Whether an ad counts as watched depends on the placement name: "int_level_complete" leaves
    // both counters alone, while "Interstitial_pause" below raises the interstitial one.
    EXPECT_EQ(Prefs::GetInt("WATCHED_INTERSTITIAL_AD_COUNTER", 0), 0);
    EXPECT_EQ(Prefs::GetInt("WATCHED_REWARDED_AD_COUNTER", 0), 0);
    auto track = Calls("trackAdRevenue");
    ASSERT_EQ(track.size(), 1u);
    EXPECT_EQ(track[0]["args"][3], "network=DesktopTestNetwork&placement=int_level_complete");
    EXPECT_EQ(Count("int_paid"), 1u);
    EXPECT_EQ(Events("int_paid")[0]["placement"], "int_level_complete");
    ASSERT_TRUE(ShowAndClose("Interstitial_pause"));
    EXPECT_EQ(Prefs::GetInt("WATCHED_INTERSTITIAL_AD_COUNTER", 0), 1);
    // The attribution record gains an impressions field once the watched counter has moved; the
    // first record had none.
    EXPECT_EQ(Calls("trackAdRevenue")[1]["args"][3],
              "impressions=1&network=DesktopTestNetwork&placement=Interstitial_pause");
    bool done = false;
    Pellora::ShowRewarded("rewarded_interstitial_mix", [&](bool) { done = true; });
    ASSERT_TRUE(testing_support::PumpUntil(eng, [&] { return done; }));
    // The placement name contains both "rewarded" and "interstitial", yet just the rewarded
    // counter goes up, so one ad is not counted twice.
    EXPECT_EQ(Prefs::GetInt("WATCHED_REWARDED_AD_COUNTER", 0), 1);
    EXPECT_EQ(Prefs::GetInt("WATCHED_INTERSTITIAL_AD_COUNTER", 0), 1);
    EXPECT_EQ(PelloraAds::watchedAdsCounter, 1);
    EXPECT_EQ(Count("rew_paid"), 1u);
    // The ten-impression count ignores placement names: all three full-screen ads are in it,
    // including the one that raised no watched counter.
    EXPECT_EQ(PelloraAds::_counterForAdsRevenue, 3);
}

TEST_F(AdsTest, NativeRevenueSwitchedOffKeepsTheAnalyticsAndAttributionReports) {
    StoreConfig({{"ad_config", {{"after_start", 0}}}, {"internals", {{"firebase_ads_events_enabled", false}}}});
    ASSERT_TRUE(Start());
    Pellora::ShowBanner();
    ASSERT_TRUE(ShowAndClose());
    Advance(6.f);
    EXPECT_EQ(Count("int_paid"), 1u);
    EXPECT_EQ(Count("banner_paid"), 1u);
    // One record for the interstitial and one for the banner; attribution does not depend on the
    // switch.
    EXPECT_EQ(Calls("trackAdRevenue").size(), 2u);
    EXPECT_TRUE(Calls("firebaseAdRevenue").empty());
    EXPECT_TRUE(Calls("firebaseCustomLogEvent").empty());
    // Counting towards the ten-impression aggregate is part of the native revenue reporting, so
    // with that switched off even a paid interstitial leaves the count at 0.
    EXPECT_EQ(PelloraAds::_counterForAdsRevenue, 0);
    EXPECT_EQ(Prefs::GetInt("pellora_revenue10x_count", 0), 0);
}

TEST_F(AdsTest, StoredRevenueSumThatDoesNotParseCountsAsZero) {
    // The whole text has to be a number within the range of a double. "0.25x" does not count as
    // 0.25, "0,5" is not read with a decimal comma, and "1e999" gives zero instead of infinity.
    for (const char* stored : {"abc", "0,5", "", "1e999", "0.25x"}) {
        Prefs::SetString("pellora_revenue10x_sum", stored);
        Prefs::SetInt("pellora_revenue10x_count", 4);
        PelloraAds::LoadRevenueData();
        EXPECT_EQ(PelloraAds::_sumAdsRewarded, 0.0) << stored;
        // The count is loaded independently, so an unreadable sum does not reset it.
        EXPECT_EQ(PelloraAds::_counterForAdsRevenue, 4);
    }
    // A valid sum after the bad ones shows that loading replaces the zero left by the last
    // failure.
    Prefs::SetString("pellora_revenue10x_sum", "0.0375");
    PelloraAds::LoadRevenueData();
    EXPECT_DOUBLE_EQ(PelloraAds::_sumAdsRewarded, 0.0375);
}

}  // namespace
