// Install identity: the launch counter, key migration, the settings file and its restore rules.
#include "SdkTestSupport.h"
#include "sdk/PelloraAdjust.h"
#include "sdk/PelloraSavedSettings.h"

using namespace sdktest;
using engine::Prefs;

// The text is compared as a whole, so names, order and the lack of blanks are all part of the file
// format. A renamed or moved member fails here before it can make existing files unreadable.
TEST(PelloraSavedSettings, FileHasThe13MembersInOrder) {
    PelloraSavedSettings s;
    s.deviceId = "d";
    // 1.5 has an exact binary form, so the float prints without trailing digits.
    s.offlineTime = 1.5f;
    s.level = 3;
    s.noads = true;
    EXPECT_EQ(s.ToJson(),
              "{\"deviceId\":\"d\",\"source\":\"\",\"campaign\":\"\",\"creative\":\"\",\"tracker\":\"\","
              "\"externalDeviceId\":\"\",\"sourceAppId\":\"\",\"offlineTime\":1.5,\"level\":3,\"stage\":0,"
              "\"trackingPopupShown\":false,\"registeredSKAD\":false,\"noads\":true}");
    auto back = PelloraSavedSettings::FromJson(s.ToJson());
    ASSERT_TRUE(back);
    // Comparing the two texts covers every member of the round trip, including those left at their
    // defaults.
    EXPECT_EQ(back->ToJson(), s.ToJson());
    // A JSON null gives an empty result without an exception, while a member of the wrong type or
    // broken text throws. Callers have to handle both outcomes.
    EXPECT_FALSE(PelloraSavedSettings::FromJson("null"));
    EXPECT_THROW(PelloraSavedSettings::FromJson("{\"level\":\"x\"}"), std::runtime_error);
    EXPECT_THROW(PelloraSavedSettings::FromJson("{broken"), std::runtime_error);
}

TEST_F(SdkTest, FirstLaunchCountsCreatesTheDeviceIdAndWritesTheFile) {
    // Taken before Init, so the install time can be checked to lie between two readings of the
    // clock without knowing its exact value.
    int before = PelloraManager::CurrentTimestampInSeconds();
    Pellora::Init();
    EXPECT_EQ(PelloraManager::gameStartCount, 1);
    // The counter has to reach the preferences as well as memory, since the next launch counts on
    // from there.
    EXPECT_EQ(Prefs::GetInt("pellora_game_start_count", 0), 1);
    EXPECT_GE(PelloraManager::firstGameInstallTime, before);
    EXPECT_LE(PelloraManager::firstGameInstallTime, PelloraManager::CurrentTimestampInSeconds());
    EXPECT_EQ(PelloraManager::deviceId, "test-device-uid");
    EXPECT_EQ(PelloraManager::pelloraSavePath, (dir / "PelloraSettings.json").string());
    auto file = Json::parse(ReadText(dir / "PelloraSettings.json"));
    EXPECT_EQ(file["deviceId"], "test-device-uid");
    EXPECT_TRUE(NoTemporaryBeside(dir / "PelloraSettings.json"));
    // A second call has no effect.
    Pellora::Init();
    EXPECT_EQ(Prefs::GetInt("pellora_game_start_count", 0), 1);
    int managers = 0;
    // The comparison adds 1 for each object with that name, so a second Init that made another
    // manager would give 2.
    for (auto& o : eng.scenes().persistentScene().objects()) managers += o->name == "[Pellora]";
    EXPECT_EQ(managers, 1);
}

// An empty store beside an existing file is what a wiped install looks like. The file has to be
// read back before the device id is asked for, or Init would create a new one and the install
// would lose its identity.
TEST_F(SdkTest, WipedStoreIsRestoredFromTheFileBeforeTheIdentityIsRead) {
    PelloraSavedSettings s;
    s.deviceId = "kept-device";
    s.source = "fb";
    s.campaign = "summer";
    s.sourceAppId = "grp";
    s.offlineTime = 2.5f;
    s.level = 9;
    s.stage = 2;
    s.registeredSKAD = true;
    s.noads = true;
    std::ofstream(dir / "PelloraSettings.json") << s.ToJson();
    Pellora::Init();
    EXPECT_EQ(PelloraManager::deviceId, "kept-device");
    EXPECT_EQ(PelloraManager::source, "fb");
    EXPECT_EQ(PelloraManager::campaign, "summer");
    EXPECT_EQ(PelloraManager::sourceAppId, "grp");
    EXPECT_TRUE(PelloraManager::noAds);
    EXPECT_EQ(Prefs::GetInt("pellora_level", 0), 9);
    EXPECT_EQ(Prefs::GetInt("pellora_stage", 0), 2);
    EXPECT_FLOAT_EQ(Prefs::GetFloat("pellora_offlineTime", 0), 2.5f);
    EXPECT_EQ(Prefs::GetInt("pellora_registeredSKAD", 0), 1);
    // The fallback is -1, so the 0 shows that the key was restored as false and not left out.
    EXPECT_EQ(Prefs::GetInt("pellora_trackingPopupShown", -1), 0);
}

// The store already has a device id, so Init keeps its values and does not take the file's. It
// does not correct the file either: file-device stays there until something saves the settings,
// which LevelStart does here.
TEST_F(SdkTest, StoreWinsOverAStaleFileAndTheNextSaveRewritesIt) {
    Prefs::SetString("pellora_deviceId", "store-device");
    Prefs::SetString("pellora_source", "store-source");
    PelloraSavedSettings stale;
    stale.deviceId = "file-device";
    stale.source = "file-source";
    std::ofstream(dir / "PelloraSettings.json") << stale.ToJson();
    Pellora::Init();
    EXPECT_EQ(PelloraManager::deviceId, "store-device");
    EXPECT_EQ(PelloraManager::source, "store-source");
    EXPECT_EQ(Json::parse(ReadText(dir / "PelloraSettings.json"))["deviceId"], "file-device");
    Pellora::LevelStart(2, "");
    auto file = Json::parse(ReadText(dir / "PelloraSettings.json"));
    EXPECT_EQ(file["deviceId"], "store-device");
    EXPECT_EQ(file["source"], "store-source");
    EXPECT_EQ(file["level"], 2);
}

TEST_F(SdkTest, CorruptFileIsLoggedAndLeavesTheStoreAlone) {
    // The device id has the wrong type while the level is valid. The level is not restored either,
    // so a damaged file is taken as a whole or not at all.
    std::ofstream(dir / "PelloraSettings.json") << "{\"deviceId\": 12, \"level\": 3}";
    Pellora::Init();
    EXPECT_TRUE(Logged("Error loading settings from JSON: "));
    EXPECT_EQ(Prefs::GetInt("pellora_level", -1), -1);
    EXPECT_EQ(PelloraManager::deviceId, "test-device-uid");  // a new id, the damaged file is replaced
    EXPECT_EQ(Json::parse(ReadText(dir / "PelloraSettings.json"))["deviceId"], "test-device-uid");
}

TEST_F(SdkTest, OldInstallKeysMoveToTheCurrentOnes) {
    Prefs::SetInt("first_game_install_time", 1600000000);
    Prefs::SetString("first_game_install_version", "0.9");
    // Both the old and the current key are present, and the old one wins because it holds the
    // earlier, real install time: 1600000000 against 1700000000.
    Prefs::SetInt("pellora_init_install_time", 1700000000);  // overwritten by the old key
    Prefs::SetInt("pellora_game_start_count", 4);
    Pellora::Init();
    // The old keys are removed after the move, so a later launch cannot migrate them again.
    EXPECT_FALSE(Prefs::HasKey("first_game_install_time"));
    EXPECT_FALSE(Prefs::HasKey("first_game_install_version"));
    EXPECT_EQ(Prefs::GetInt("pellora_init_install_time", 0), 1600000000);
    EXPECT_EQ(PelloraManager::firstGameInstallTime, 1600000000);
    EXPECT_EQ(PelloraManager::firstGameInstallAppVersion, "0.9");
    // The stored count was 4 and this launch adds 1; the migration does not restart the counter.
    EXPECT_EQ(PelloraManager::gameStartCount, 5);
}

TEST_F(SdkTest, UnwritableSettingsFileIsLoggedAndTheStoreKeepsItsValues) {
    // The parent folder does not exist, so the file cannot be created. The failure must end in the
    // log and not reach the caller as an exception.
    PelloraManager::pelloraSavePath = (dir / "missing-folder" / "PelloraSettings.json").string();
    Prefs::SetInt("pellora_noads", 1);
    PelloraManager::SaveSettings();
    EXPECT_TRUE(Logged("Setting save exception: "));
    EXPECT_EQ(Prefs::GetInt("pellora_noads", 0), 1);
}

TEST_F(SdkTest, AttributionWithANewNetworkBecomesTheIdentity) {
    Pellora::Init();
    MarkInitialized();
    sdk::Attribution a;
    a.network = "Facebook Installs";
    // The referrer is JSON inside a string. It wins over the network name: the platform "unknown"
    // becomes the source fb_unknown, the group name cg the campaign and the ad group name ag the
    // creative.
    a.fbInstallReferrer =
        "{\"fb_install_referrer_publisher_platform\":\"unknown\",\"fb_install_referrer_campaign_group_name\":\"cg\","
        "\"fb_install_referrer_adgroup_name\":\"ag\"}";
    a.trackerToken = "tt";
    a.adgroup = "group1";
    a.costAmount = 1.25;
    PelloraAdjust::OnAttribution(a);
    // The attribution is checked after a frame has run, so the test does not rely on OnAttribution
    // finishing its work within the call.
    eng.RunFrames(1);
    EXPECT_EQ(PelloraManager::source, "fb_unknown");
    EXPECT_EQ(PelloraManager::campaign, "cg");
    EXPECT_EQ(PelloraManager::creative, "ag");
    EXPECT_EQ(PelloraManager::tracker, "tt");
    // Taken from the attribution's own adgroup, not from the ad group name in the referrer, which
    // went to the creative.
    EXPECT_EQ(PelloraManager::sourceAppId, "group1");
    EXPECT_EQ(Prefs::GetString("pellora_source", ""), "fb_unknown");
    EXPECT_EQ(Json::parse(ReadText(dir / "PelloraSettings.json"))["source"], "fb_unknown");
    auto conv = Events("conversion_data");
    ASSERT_EQ(conv.size(), 1u);
    // The context member is a string that itself holds JSON, so it needs a second parse.
    auto raw = Json::parse(conv[0]["context"].get<std::string>());
    EXPECT_EQ(raw.size(), 13u);
    EXPECT_EQ(raw["costAmount"], 1.25);
    EXPECT_EQ(raw["tryCount"], 0);
    // rfind with position 0 tests for a prefix: adid has to come first in the text that is sent,
    // an order checked on the text itself.
    EXPECT_EQ(conv[0]["context"].get<std::string>().rfind("{\"adid\":", 0), 0u);
    // The same network again changes nothing and sends nothing.
    PelloraManager::source = "Organic";
    sdk::Attribution same;
    same.network = "Organic";
    PelloraAdjust::OnAttribution(same);
    eng.RunFrames(1);
    EXPECT_EQ(Events("conversion_data").size(), 1u);
}

// Identity strings are copied into every request, event and log line: a runaway one is refused
// with its name and length, never echoed, and the settings in force stay as they were.
TEST(SdkSettingsFile, OverlongIdentityIsRefusedWithoutEchoingIt) {
    // The lengths sit on both sides of the limit: the maximum itself passes and one more is
    // refused. The token has a limit of its own, and 1u << 20, about a million characters, stands
    // for a runaway value.
    struct Case {
        const char* key;
        size_t length;
        bool accepted;
    } cases[] = {
        {"bundleId", sdk::SdkSettings::kMaxIdentityLength, true},
        {"bundleId", sdk::SdkSettings::kMaxIdentityLength + 1, false},
        {"advertisingId", 1u << 20, false},
        {"fcmToken", 1000, true},
        {"fcmToken", sdk::SdkSettings::kMaxTokenLength + 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.length));
        sdk::SdkSettings base;
        base.bundleId = "com.example.kept";
        const std::string value(c.length, 'x');
        auto error = sdk::SdkSettings::Parse(sdk::Json{{c.key, value}}.dump(), base, "override.json");
        // Parse returns the error text, so an empty result means that the settings were accepted.
        EXPECT_EQ(!error, c.accepted);
        if (error) {
            // The message gives the file, the path of the key and the length, enough to find the
            // entry without its value.
            EXPECT_NE(error->find(std::string("override.json: $.") + c.key), std::string::npos) << *error;
            EXPECT_NE(error->find(std::to_string(c.length)), std::string::npos) << *error;
            // A run of eight x is searched for, so even a shortened echo of the value is caught,
            // while a single x in ordinary wording does no harm.
            EXPECT_EQ(error->find("xxxxxxxx"), std::string::npos) << "the value is not echoed";
            // A refused document must leave the settings passed in as they were.
            EXPECT_EQ(base.bundleId, "com.example.kept");
        }
    }
}
