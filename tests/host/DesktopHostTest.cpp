// The desktop platform side: method answers, argument checking, the call log's lines and the
// SDK settings loading with an override file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "engine/core/Engine.h"
#include "engine/core/Paths.h"
#include "host/DesktopHost.h"
#include "host/NativeCallLog.h"
#include "sdk/SdkSettings.h"
#include "sdk/native/NativeBridge.h"

namespace fs = std::filesystem;
using nlohmann::json;
using sdk::native::NativeClass;

namespace {

// Calls the bridged Java classes through NativeClass and checks the returned value or error, the
// JSON lines written to the call log, or the process-wide SdkSettings. SetUp creates a directory
// named after the process id, loads the embedded settings, and then installs the host with its log
// in that directory; the tests rely on this order. TearDown uninstalls the host before the
// directory holding its log is removed. The settings tests write their override files into the
// same directory.
struct HostTest : ::testing::Test {
    void SetUp() override {
        dir = fs::temp_directory_path() / ("rr_host_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        engine::Paths::SetContentDir(RUNNER_CONTENT_DIR);
        // Load hands back an error text, or nothing on success, so ASSERT_FALSE here means "loaded
        // without an error". The empty second argument stands for no override file.
        ASSERT_FALSE(sdk::SdkSettings::Load(std::string(RUNNER_CONTENT_DIR) + "/sdk/PelloraSdkSettings.json", ""));
        host::InstallDesktopHost((dir / "calls.log").string());
    }
    void TearDown() override {
        host::UninstallDesktopHost();
        fs::remove_all(dir);
    }
    // Reads the log from its start on each call while the host is still installed, so an entry has
    // to be in the file by the time its call returns. json::parse throws on a line that is not a
    // complete JSON value, which fails the test.
    std::vector<json> Lines() {
        std::vector<json> out;
        std::ifstream in(dir / "calls.log");
        for (std::string l; std::getline(in, l);) out.push_back(json::parse(l));
        return out;
    }
    engine::Engine eng;
    fs::path dir;
    NativeClass java{"com.Pellora.PelloraJava"};
};

}  // namespace

TEST_F(HostTest, CallLogWritesOneJsonObjectPerCallWithEventsParsedAndSecretsRedacted) {
    (void)java.CallStatic("Init", std::string("secret-token"), std::string("GAME"));
    (void)java.CallStatic("SendEvent", std::string("level_start"), std::string("{\"level\":3,\"context\":\"\"}"),
                          std::string(""));
    // A bundle is logged as the ordered list of its put calls, with the method name kept beside
    // key and value, so an int entry can be told from a string entry.
    sdk::native::Bundle b;
    b.putInt("n", 2);
    b.putString("s", "x");
    (void)NativeClass("com.firebase.wrapper.FirebaseJavaWrapper")
        .CallStatic("firebaseCustomLogEvent", std::string("AdsShown10"), b);
    // A call the bridge refuses is logged as well, with an "error" member; it is the fourth of the
    // four lines expected below.
    auto missing = java.CallStatic("noSuchMethod");
    EXPECT_FALSE(missing.ok);
    auto lines = Lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0],
              json::parse(R"({"class":"com.Pellora.PelloraJava","method":"Init","args":["<redacted>","GAME"]})"));
    EXPECT_EQ(lines[1]["args"][1]["level"], 3);  // the record as JSON, not as a string
    EXPECT_EQ(lines[2]["args"][1],
              json::parse(R"([{"put":"putInt","key":"n","value":2},{"put":"putString","key":"s","value":"x"}])"));
    EXPECT_EQ(lines[3]["error"], "no static method noSuchMethod in class com.Pellora.PelloraJava");
}

TEST_F(HostTest, WrongArgumentTypesFailInsideTheBridge) {
    // The second parameter expects the event record as a string. The error names both the
    // parameter and the type it received, so a wrong call can be found from the text alone.
    auto r = java.CallStatic("SendEvent", std::string("e"), 5, std::string(""));
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("argument eventJson has type int"), std::string::npos) << r.error;
    // Integer types have to match exactly: a plain 7 is an int and is refused, while int64_t{7}
    // passes two lines further down. Nothing is widened on the way.
    auto level = NativeClass("com.firebase.wrapper.FirebaseJavaWrapper").CallStatic("firebaseLevelEnd", 7);
    EXPECT_FALSE(level.ok);  // needs a 64-bit integer
    EXPECT_TRUE(NativeClass("com.firebase.wrapper.FirebaseJavaWrapper").CallStatic("firebaseLevelEnd", int64_t{7}).ok);
    // The requested result type is checked too: the session id is a string, so asking for an
    // int32_t fails instead of converting.
    auto wrongResult = java.CallStatic<int32_t>("getSessionId");
    EXPECT_FALSE(wrongResult.ok);
}

TEST_F(HostTest, AnswersLikeThePlatformSide) {
    EXPECT_EQ(java.CallStatic<std::string>("getInstallStore").value, "com.android.vending");
    std::string s1 = java.CallStatic<std::string>("getSessionId").value;
    (void)java.CallStatic("Init", std::string("t"), std::string("g"));
    std::string s2 = java.CallStatic<std::string>("getSessionId").value;
    EXPECT_NE(s1, s2);  // Init opens a new session
    // 36 characters is the length of a UUID in text form: 32 hex digits and 4 hyphens.
    EXPECT_EQ(s2.size(), 36u);
    for (int i = 0; i < 3; ++i)
        (void)java.CallStatic("SendEvent", std::string("e"), std::string("{}"), std::string(""));
    EXPECT_EQ(java.CallStatic<int32_t>("getEventSeq").value, 3);

    // Makes the advertising id take three frames to arrive. The loop below polls the CheckIdfa
    // flag, one frame per turn, and its cap of ten ends the test with a failed count if the flag
    // stays set.
    sdk::SdkSettings::Current().advertisingIdFrames = 3;
    (void)java.CallStatic("determineAdvertisingInfo");
    int busyFrames = 0;
    while (java.GetStatic<bool>("CheckIdfa").value && busyFrames < 10) {
        eng.RunFrames(1);
        ++busyFrames;
    }
    EXPECT_EQ(busyFrames, 3);
    std::string idfa = java.GetStatic<std::string>("IDFA").value;
    EXPECT_EQ(idfa.size(), 36u);
    EXPECT_NE(idfa, "00000000-0000-0000-0000-000000000000");
    // The limit is looked at when IDFA is read, so switching it on changes the answer without a
    // second determineAdvertisingInfo call.
    sdk::SdkSettings::Current().limitAdTracking = true;
    EXPECT_EQ(java.GetStatic<std::string>("IDFA").value, "00000000-0000-0000-0000-000000000000");

    int32_t start =
        NativeClass("com.Pellora.PelloraActivity").CallStatic<int32_t>("getApplicationStartTimestamp").value;
    int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    EXPECT_LE(start, now);
    EXPECT_GT(start, now - 3600);  // this test process started moments ago
}

TEST_F(HostTest, SettingsOverrideFileChangesOnlyItsMembersAndBadFilesAreRejected) {
    std::string embedded = std::string(RUNNER_CONTENT_DIR) + "/sdk/PelloraSdkSettings.json";
    std::string token = sdk::SdkSettings::Current().appToken;
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before ConfigureFromCommandLine opens it.
    std::ofstream(dir / "override.json")
        << R"({"configServerBase":"http://127.0.0.1:9","attribution":{"network":"Test"}})";
    ASSERT_TRUE(host::ConfigureFromCommandLine((dir / "override.json").string(), ""));
    EXPECT_EQ(sdk::SdkSettings::Current().configServerBase, "http://127.0.0.1:9");
    EXPECT_EQ(sdk::SdkSettings::Current().attribution.network, "Test");
    // The override names neither the token nor the ids below, so they keep their embedded values;
    // the lengths confirm that without spelling the values out.
    EXPECT_EQ(sdk::SdkSettings::Current().appToken, token);
    EXPECT_EQ(sdk::SdkSettings::Current().gameId.size(), 26u);
    EXPECT_EQ(token.size(), 36u);
    EXPECT_EQ(sdk::SdkSettings::Current().adSdkKey.size(), 86u);

    // Pairs the text of an override file with a fragment its error must contain. For member errors
    // the fragment can hold the JSON path, such as $.appTokn.
    struct Case {
        const char* text;
        const char* error;
    };
    const Case bad[] = {
        {"{\"appTokn\":\"x\"}", "$.appTokn: unknown setting"},
        {"{\"requestTimeoutMs\":\"soon\"}", "$.requestTimeoutMs: expected an integer"},
        {"{\"requestTimeoutMs\":0}", "must be positive"},
        {"[1,2]", "expected a JSON object"},
        {"{nope", "not valid JSON"},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(c.text);
        std::ofstream(dir / "bad.json") << c.text;
        auto err = sdk::SdkSettings::Load(embedded, (dir / "bad.json").string());
        ASSERT_TRUE(err);
        EXPECT_NE(err->find(c.error), std::string::npos) << *err;
        EXPECT_EQ(sdk::SdkSettings::Current().configServerBase, "http://127.0.0.1:9");  // unchanged
    }
    // An override path that was given but does not exist is a failure, not a silent fall back to
    // the embedded settings.
    EXPECT_FALSE(host::ConfigureFromCommandLine((dir / "missing.json").string(), ""));
}
