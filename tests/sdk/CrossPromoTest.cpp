// Cross promotion against a real loopback server: cached icons reused without a request, icons
// downloaded in parallel and stored only when they are images, failures that keep the remote
// address, app ids that must not become paths, store links, and the promo events.
#include <stb_image.h>
#include <stb_image_write.h>

#include <atomic>

#include "SdkTestSupport.h"
#include "sdk/PelloraCrossPromo.h"

using namespace sdktest;
using testing_support::LoopbackServer;

namespace {

// Builds a PNG in memory, so no image files are needed on disk. The bytes follow i * 7 cut to
// eight bits and hold three channels per pixel, which is why the row stride passed below is w * 3.
std::string Png(int w, int h) {
    std::vector<unsigned char> px(static_cast<size_t>(w) * h * 3, 0);
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<unsigned char>(i * 7);
    std::string out;
    // stb passes each encoded chunk to the callback together with the context pointer, here the
    // output string. The lambda captures nothing because it has to convert to a plain C function
    // pointer.
    stbi_write_png_to_func(
        [](void* c, void* d, int n) { static_cast<std::string*>(c)->append(static_cast<char*>(d), n); }, &out, w, h, 3,
        px.data(), w * 3);
    return out;
}

// False covers a missing file, undecodable bytes and a wrong size alike. The pixels are freed
// before the comparison because only the dimensions matter.
bool DecodesAs(const fs::path& p, int w, int h) {
    int x = 0, y = 0, n = 0;
    stbi_uc* px = stbi_load(p.string().c_str(), &x, &y, &n, 0);
    if (!px) return false;
    stbi_image_free(px);
    return x == w && y == h;
}

class CrossPromoTest : public SdkTest {
protected:
    void SetUp() override {
        SdkTest::SetUp();
        // The handler runs on a server thread. It counts before looking at the name, so requests
        // answered with 404 are included in the counter.
        srv.server().Get(R"(/icons/(.*))", [this](const httplib::Request& rq, httplib::Response& rs) {
            ++requests;
            std::string name = rq.matches[1];
            if (name == "a.png")
                rs.set_content(Png(64, 64), "image/png");
            else if (name == "b.jpg")
                rs.set_content(Png(32, 48), "image/png");  // served bytes decide, not the name
            else if (name == "page")
                rs.set_content("<html>not an icon</html>", "text/html");
            else if (name == "wide.png")
                rs.set_content(Png(1100, 8), "image/png");
            else if (name == "large")
                rs.set_content(std::string(PelloraCrossPromo::kMaxIconBytes + 10, 'x'), "image/png");
            else
                rs.status = 404;
        });
        // Started only after the route is registered, so the first request already finds its
        // handler.
        srv.Start();
        promoDir = dir / "pelloraPromo";
    }
    void TearDown() override {
        // The server stops before the base class cleans up, because its handler captures this
        // fixture and writes to its counter.
        srv.Stop();
        SdkTest::TearDown();
    }
    // An icon that begins with "http" is used unchanged; any other text becomes a path on the
    // loopback server. "a.png" turns into the server's /icons/a.png.
    PelloraCrossPromoItem Item(const std::string& appId, const std::string& icon, int seq) {
        PelloraCrossPromoItem i;
        i.app_id = appId;
        i.icon = icon.rfind("http", 0) == 0 ? icon : srv.url("/icons/" + icon);
        i.name = "Game " + appId;
        i.sequence = seq;
        return i;
    }
    // Writes the remote configuration directly, without a download or parse. An empty list still
    // sets a data object, which is a different case from having no cross promotion data.
    void Configure(std::vector<PelloraCrossPromoItem> items) {
        PelloraRemoteConfig::crossPromoData = PelloraCrossPromoData{std::move(items)};
    }
    // Reads the prepared list, not the configured one. Call it only once the list is available,
    // since the getter returns null before that; at() throws on an index past the end.
    const PelloraCrossPromoItem& At(size_t i) { return PelloraCrossPromo::GetCrossPromoData()->cross_promo.at(i); }

    LoopbackServer srv;
    // Atomic because server threads increment it while the test body reads it.
    std::atomic<int> requests{0};
    fs::path promoDir;
};

}  // namespace

TEST_F(CrossPromoTest, AllIconsCachedIsReadyOneFrameAfterStartWithoutARequest) {
    fs::create_directories(promoDir);
    std::ofstream(promoDir / "com.one.game.png", std::ios::binary) << Png(8, 8);
    std::ofstream(promoDir / "com.two_game.png", std::ios::binary) << Png(8, 8);
    // The sequences run 2, 1 on purpose: the checks below find the items at their configured
    // positions, so the list is not reordered by sequence.
    Configure({Item("com.one.game", "a.png", 2), Item("com.two_game", "a.png", 1)});
    PelloraCrossPromo::Init();
    // Init alone publishes nothing, even with every icon on disk; the list appears in the
    // following frame.
    EXPECT_FALSE(Pellora::CrosspromoAvailable);
    EXPECT_EQ(PelloraCrossPromo::GetCrossPromoData(), nullptr);
    eng.Frame(1.f / 60.f);
    ASSERT_TRUE(Pellora::CrosspromoAvailable);
    ASSERT_TRUE(Pellora::CrossPromoData);
    EXPECT_EQ(At(0).icon, (promoDir / "com.one.game.png").string());
    EXPECT_EQ(At(1).icon, (promoDir / "com.two_game.png").string());
    EXPECT_EQ(At(0).store_url, "https://play.google.com/store/apps/details?id=com.one.game");
    EXPECT_EQ(Pellora::CrossPromoData->cross_promo[1].sequence, 1);
    EXPECT_EQ(requests, 0);
    // The remote configuration's own items are not changed.
    EXPECT_EQ(PelloraRemoteConfig::crossPromoData->cross_promo[0].icon, srv.url("/icons/a.png"));
    ASSERT_TRUE(PelloraCrossPromo::_instance);
    EXPECT_EQ(PelloraCrossPromo::_instance->gameObject()->name, "[PelloraCrossPromo]");
    EXPECT_EQ(PelloraCrossPromo::_instance->gameObject()->scene(), &eng.scenes().persistentScene());
}

TEST_F(CrossPromoTest, DownloadsStoreOnlyImagesAndFailuresKeepTheRemoteIcon) {
    // Each item has its own outcome. Item 5 asks for a.png, a valid image, so only its app id can
    // cause the refusal. Item 7 points at a local port where the connection is expected to fail.
    Configure({Item("com.good", "a.png", 0), Item("com.missing", "missing.png", 1), Item("com.page", "page", 2),
               Item("com.wide", "wide.png", 3), Item("com.large", "large", 4), Item("../../escape", "a.png", 5),
               Item("com.jpeg", "b.jpg", 6), Item("com.refused", "http://127.0.0.1:1/x.png", 7)});
    PelloraCrossPromo::Init();
    // A failed download also has to count as finished, otherwise the list would never become
    // available with six of the eight items failing.
    ASSERT_TRUE(testing_support::PumpUntil(eng, [] { return PelloraCrossPromo::crossPromoAvailable(); }));
    EXPECT_EQ(PelloraCrossPromo::_remainingDownloads, 0);
    EXPECT_EQ(At(0).icon, (promoDir / "com.good.png").string());
    EXPECT_TRUE(DecodesAs(promoDir / "com.good.png", 64, 64));
    // The stored name comes from the app id plus ".png", whatever the extension in the address
    // was.
    EXPECT_EQ(At(6).icon, (promoDir / "com.jpeg.png").string());
    EXPECT_TRUE(DecodesAs(promoDir / "com.jpeg.png", 32, 48));
    // Every index except 0 and 6, the two stored icons. The configuration serves as the expected
    // value because preparation leaves it untouched.
    for (size_t i : {1u, 2u, 3u, 4u, 5u, 7u}) {
        SCOPED_TRACE(At(i).app_id);
        EXPECT_EQ(At(i).icon, PelloraRemoteConfig::crossPromoData->cross_promo[i].icon);
        EXPECT_FALSE(fs::exists(promoDir / (At(i).app_id + ".png")));
    }
    // Nothing was written outside the folder, and no temporary file was left in it.
    EXPECT_FALSE(fs::exists(dir.parent_path() / "escape.png"));
    // From promoDir, "../../escape.png" would land beside dir; this looks one level higher as
    // well.
    EXPECT_FALSE(fs::exists(fs::path(dir).parent_path().parent_path() / "escape.png"));
    size_t files = 0;
    for (auto& e : fs::directory_iterator(promoDir)) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 2u);
    // The store link is built even for an id refused as a file name, with its slashes
    // percent-encoded and its dots kept.
    EXPECT_EQ(At(5).store_url, "https://play.google.com/store/apps/details?id=..%2F..%2Fescape");
    EXPECT_TRUE(Logged("is not a package name"));
    EXPECT_TRUE(Logged("is not an image"));

    // A later run reuses what was stored and asks only for what is still missing.
    int before = requests;
    // Init works once per process state, so a second run needs this reset. The icons on disk
    // survive it.
    PelloraManager::ResetForTests();
    Configure({Item("com.good", "a.png", 0), Item("com.missing", "missing.png", 1)});
    PelloraCrossPromo::Init();
    ASSERT_TRUE(testing_support::PumpUntil(eng, [] { return PelloraCrossPromo::crossPromoAvailable(); }));
    // The single new request is for com.missing; com.good is served from the file stored by the
    // first run.
    EXPECT_EQ(requests, before + 1);
    EXPECT_EQ(At(0).icon, (promoDir / "com.good.png").string());
}

TEST_F(CrossPromoTest, WithoutCrossPromoNothingIsEverAvailableAndInitRunsOnce) {
    PelloraCrossPromo::Init();
    eng.RunFrames(5);
    EXPECT_FALSE(Pellora::CrosspromoAvailable);
    EXPECT_FALSE(Pellora::CrossPromoData);
    EXPECT_EQ(PelloraCrossPromo::GetCrossPromoData(), nullptr);
    // Items arriving later do not start a second preparation in this process.
    Configure({Item("com.good", "a.png", 0)});
    PelloraCrossPromo::Init();
    eng.RunFrames(5);
    EXPECT_FALSE(PelloraCrossPromo::crossPromoAvailable());
    EXPECT_EQ(requests, 0);
    // Present but empty data, after a reset that lets Init run again, must behave like no data at
    // all.
    Configure({});
    PelloraManager::ResetForTests();
    PelloraCrossPromo::Init();
    eng.RunFrames(3);
    EXPECT_FALSE(PelloraCrossPromo::crossPromoAvailable());
}

TEST_F(CrossPromoTest, StartupPreparesTheListFromTheConfigurationAndPromoEventsGoOut) {
    std::string doc =
        Json{{"cross_promo",
              {{"cross_promo",
                {{{"app_id", "com.good"}, {"icon", srv.url("/icons/a.png")}, {"name", "Good"}, {"sequence", 1}}}}}}}
            .dump();
    // The file has to exist before start-up, which reads the configuration under this game id and
    // version name.
    std::ofstream(dir / ("GameConfig_" + sdk::SdkSettings::Current().gameId + "_1.0")) << doc;
    ASSERT_TRUE(StartAndWait());
    // The icon still has to be downloaded, so frames are pumped until the list is published.
    ASSERT_TRUE(testing_support::PumpUntil(eng, [] { return Pellora::CrosspromoAvailable; }));
    EXPECT_EQ(Pellora::CrossPromoData->cross_promo.at(0).icon, (promoDir / "com.good.png").string());
    Pellora::SendEventPromoShow("Good", "menu");
    Pellora::SendEventPromoClick("Good", "menu");
    auto shows = Events("promo_show"), clicks = Events("promo_click");
    ASSERT_EQ(shows.size(), 1u);
    ASSERT_EQ(clicks.size(), 1u);
    // The context holds just the promoted game's name; the placement travels in its own member of
    // the record.
    EXPECT_EQ(shows[0]["context"], R"({"promo_target_app_name":"Good"})");
    EXPECT_EQ(clicks[0]["placement"], "menu");
}

TEST(CrossPromoNames, PlainPackageNamesOnly) {
    for (const char* ok : {"com.example.game", "a", "Game_2.Pro"})
        EXPECT_TRUE(PelloraCrossPromo::IsPlainAppId(ok)) << ok;
    // Covers empty and dot-only names, both separators, a space, an already encoded slash, a
    // non-ASCII letter and a trailing newline.
    for (const char* bad : {"", ".", "..", "../x", "a/b", "a\\b", "a b", "a%2F", "ą", "a\n"})
        EXPECT_FALSE(PelloraCrossPromo::IsPlainAppId(bad)) << bad;
    // A bare GIF signature with no image data behind it: recognisable leading bytes are not
    // enough, the content must decode.
    EXPECT_FALSE(PelloraCrossPromo::IconAsPng("GIF89a"));
    EXPECT_TRUE(PelloraCrossPromo::IconAsPng(Png(4, 4)));
}
