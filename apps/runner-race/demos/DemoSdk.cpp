// The publisher SDK showcase for QA: the renderer's demo scene as the game, the SDK started
// against a local configuration server, the consent popup over it and a cross-promotion strip
// with the promoted games' icons along the bottom. Pressing an icon reports "promo_click" and
// opens its store page with the desktop's opener.
//   runner-race --demo-sdk                           (its own configuration server on 127.0.0.1)
//   runner-race --demo-sdk --sdk-config dev.json     (a server you run, e.g. tools/config-server)
//   runner-race --demo-sdk --headless --screenshot sdk.png --screenshot-frame 240
#include <httplib.h>
#include <stb_image_write.h>

#include <memory>
#include <thread>

#include "Demos.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiElement.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiRawImage.h"
#include "engine/ui/UiText.h"
#include "sdk/Pellora.h"
#include "sdk/PlatformUrl.h"
#include "sdk/SdkSettings.h"

using namespace engine;

namespace {

// The promoted games of the demo: icon colours drawn by the server.
struct DemoGame {
    const char* appId;
    const char* name;
    uint32_t rgb;
};
// The position in this array is the number in the icon's URL and, plus one, the game's sequence,
// so reordering the rows reorders the strip as well.
const DemoGame kGames[] = {{"com.runnerrace.tower", "Tower Dash", 0xF2994A},
                           {"com.runnerrace.kart", "Kart Storm", 0x2F80ED},
                           {"com.runnerrace.jelly", "Jelly Jump", 0x27AE60},
                           {"com.runnerrace.sky", "Sky Hopper", 0x9B51E0}};

// A rounded square icon with a lighter disc, as a PNG.
std::string IconPng(uint32_t rgb) {
    const int n = 128;
    std::vector<uint8_t> px(n * n * 4);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            // Offsets run from the icon's centre to the pixel's centre, so they go from -63.5 to
            // 63.5 and the shape comes out symmetric.
            float dx = x - n / 2.f + 0.5f, dy = y - n / 2.f + 0.5f;
            // How far the pixel lies outside a core reaching 40 to each side; within 24 of that
            // core it belongs to the rounded square. A pixel at the middle of an edge gives 23.5
            // and 0, which is inside; a corner pixel gives 23.5 twice, so 1104.5 against 576, and
            // is cut off.
            float cx = std::max(0.f, std::abs(dx) - 40.f), cy = std::max(0.f, std::abs(dy) - 40.f);
            bool inside = cx * cx + cy * cy <= 24.f * 24.f;
            // Row 0 is the top of the picture, so adding 8 to dy moves the disc's centre 8 pixels
            // up.
            bool disc = dx * dx + (dy + 8.f) * (dy + 8.f) <= 30.f * 30.f;
            uint8_t* p = &px[(y * n + x) * 4];
            float k = disc ? 1.35f : 1.f;
            // The clamp keeps a brightened channel within a byte: 0xF2 is 242, and 242 * 1.35 =
            // 326.7 would not fit.
            p[0] = static_cast<uint8_t>(std::min(255.f, ((rgb >> 16) & 0xFF) * k));
            p[1] = static_cast<uint8_t>(std::min(255.f, ((rgb >> 8) & 0xFF) * k));
            p[2] = static_cast<uint8_t>(std::min(255.f, (rgb & 0xFF) * k));
            p[3] = inside ? 255 : 0;
        }
    }
    std::string out;
    // The writer hands over its bytes through a plain function pointer, so the lambda captures
    // nothing and gets the string as its context argument. The last argument is the row stride, n
    // * 4 bytes for packed RGBA.
    stbi_write_png_to_func(
        [](void* c, void* d, int size) { static_cast<std::string*>(c)->append(static_cast<char*>(d), size); }, &out, n,
        n, 4, px.data(), n * 4);
    return out;
}

// The configuration server of the demo: both stages, the document with cross promotion and
// localised consent texts, the server time and the icons. Lives for the process.
class DemoConfigServer {
public:
    bool Start() {
        // One request per connection, so an idle keep-alive connection doesn't hold a worker.
        server_.set_keep_alive_max_count(1);
        // Binding comes before the thread starts so that the port the system picked is known here.
        // base_ is complete before a handler can read it and isn't written again, so the handlers
        // need no lock.
        int port = server_.bind_to_any_port("127.0.0.1");
        if (port <= 0) return false;
        base_ = "http://127.0.0.1:" + std::to_string(port);
        // First hop of the configuration: whatever follows /configs/version/ gets the same reply,
        // whose url leads to the document below.
        server_.Get(R"(/configs/version/.*)", [this](const httplib::Request&, httplib::Response& rs) {
            nlohmann::json reply = {{"debug", true},
                                    {"gdpr", true},
                                    {"country", "Germany"},
                                    {"country_code", "DE"},
                                    {"url", base_ + "/documents/demo.json"}};
            rs.set_content(reply.dump(), "application/json");
        });
        server_.Get("/documents/demo.json", [this](const httplib::Request&, httplib::Response& rs) {
            rs.set_content(Document().dump(), "application/json");
        });
        server_.Get("/info", [](const httplib::Request&, httplib::Response& rs) {
            rs.set_content("{\"ts_int\":" + std::to_string(std::time(nullptr)) + "}", "application/json");
        });
        // The pattern accepts digits alone. With four games, /icons/3.png is the last that exists
        // and /icons/4.png answers 404.
        server_.Get(R"(/icons/(\d+)\.png)", [](const httplib::Request& rq, httplib::Response& rs) {
            size_t i = std::stoul(rq.matches[1]);
            if (i >= std::size(kGames)) {
                rs.status = 404;
                return;
            }
            rs.set_content(IconPng(kGames[i].rgb), "image/png");
        });
        // listen_after_bind() blocks until stop(), hence the thread. It holds `this`, so the
        // object must stay at its address while the thread runs.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        return true;
    }
    ~DemoConfigServer() {
        // stop() makes the listening call return, so the join can finish. When Start() failed at
        // the bind there is no thread to join; destroying one that is still joinable would end the
        // process.
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }
    const std::string& base() const { return base_; }

private:
    nlohmann::json Document() const {
        nlohmann::json items = nlohmann::json::array();
        for (size_t i = 0; i < std::size(kGames); ++i)
            items.push_back({{"app_id", kGames[i].appId},
                             {"name", kGames[i].name},
                             {"sequence", i + 1},
                             {"icon", base_ + "/icons/" + std::to_string(i) + ".png"}});
        auto row = [](const char* code, const char* en, const char* de) {
            return nlohmann::json{{"code", code}, {"en", en}, {"de", de}};
        };
        // nlohmann::json turns a braced list of pairs that start with a string into an object and
        // other lists into an array, so `localization` becomes an array of row objects.
        return {{"version", "1.0"},
                {"cross_promo", {{"cross_promo", items}}},
                {"localization",
                 {row("gdpr_title", "Your privacy matters", "Deine Privatsphäre"),
                  row("gdpr_text",
                      "We and our partners use device data to personalise ads and to improve the game. Read our "
                      "Terms of Use and Privacy Policy before you accept.",
                      "Wir und unsere Partner nutzen Gerätedaten für Werbung und um das Spiel zu verbessern."),
                  row("gdpr_accept", "Accept and play", "Akzeptieren"),
                  row("gdpr_term_of_use_link", "https://www.runnerrace.example/terms",
                      "https://www.runnerrace.example/agb"),
                  row("gdpr_privacy_policy_link", "https://www.runnerrace.example/privacy",
                      "https://www.runnerrace.example/datenschutz")}}};
    }

    httplib::Server server_;
    std::thread thread_;
    std::string base_;
};

// Waits for the SDK: shows the consent popup once the configuration (and its texts) is in, and
// builds the strip once cross promotion is ready.
class DemoSdkDriver : public Component {
    ENGINE_COMPONENT(DemoSdkDriver)
public:
    Ref<Transform> strip;
    // Latches, set before the work they guard, so Update() does each job once though it polls
    // every frame. They are separate because the two conditions may come true in different frames.
    bool popupShown = false, stripBuilt = false;

    void Update() override {
        if (!popupShown && Pellora::initialized) {
            popupShown = true;
            Pellora::ShowGDPRPopup();
        }
        if (!stripBuilt && Pellora::CrosspromoAvailable && Pellora::CrossPromoData) {
            stripBuilt = true;
            Build(*Pellora::CrossPromoData);
        }
    }

private:
    void Build(const PelloraCrossPromoData& data) {
        std::vector<PelloraCrossPromoItem> items = data.cross_promo;
        std::sort(items.begin(), items.end(), [](auto& a, auto& b) { return a.sequence < b.sequence; });
        float width = 96.f, gap = 10.f;
        // Centres the row: four items give 3 * 106 / 2 = 159, so the cells sit at -159, -53, 53
        // and 159. They span 414 of the canvas's reference width of 432, so a fifth game would
        // need narrower cells.
        float x0 = -static_cast<float>(items.size() - 1) * (width + gap) * 0.5f;
        for (size_t i = 0; i < items.size(); ++i) {
            const PelloraCrossPromoItem& item = items[i];
            auto* cell = CreateUiElement<UiImage>("Promo", strip.Get(), {0.5f, 0.5f}, {0.5f, 0.5f},
                                                  {x0 + static_cast<float>(i) * (width + gap), -8.f}, {width, 116.f});
            cell->color = Color(1.f, 1.f, 1.f, 0.12f);
            auto* icon = CreateUiElement<UiRawImage>("Icon", &cell->transform(), {0.5f, 1.f}, {0.5f, 1.f}, {0.f, -42.f},
                                                     {72.f, 72.f});
            // Icon and label ignore the pointer so that a press lands on the cell's image, whose
            // object carries the Button.
            icon->raycastTarget = false;
            // A local path once downloaded; a grey square marks an icon that stayed remote.
            if (item.icon.rfind("http", 0) == 0 || !icon->LoadFile(item.icon))
                icon->SetTexture(
                    Texture::Create(1, 1, TextureFormat::RGBA8, std::vector<uint8_t>{128, 128, 128, 255}.data()));
            auto* label = CreateUiElement<UiText>("Name", &cell->transform(), {0.5f, 0.f}, {0.5f, 0.f}, {0.f, 14.f},
                                                  {width, 24.f});
            label->SetText(item.name);
            label->fontSize = 13.f;
            label->bold = true;
            label->raycastTarget = false;
            auto* button = cell->gameObject()->AddComponent<Button>();
            // Copied for the listener, which runs after `items` is gone.
            std::string name = item.name, url = item.store_url;
            button->onClick.AddListener([name, url] {
                Pellora::SendEventPromoClick(name, "demo_strip");
                (void)sdk::OpenURL(url);
            });
            Pellora::SendEventPromoShow(item.name, "demo_strip");
        }
    }
};

}  // namespace

bool BuildDemoSdk() {
    if (!BuildDemoScene()) return false;
    // Static because the server must outlive this call: the SDK still fetches from it while frames
    // run. A later call finds configServerBase filled in and starts no second server.
    static std::unique_ptr<DemoConfigServer> server;
    if (sdk::SdkSettings::Current().configServerBase.empty()) {
        server = std::make_unique<DemoConfigServer>();
        if (!server->Start()) {
            Log::Error("the demo's configuration server could not start");
            return false;
        }
        sdk::SdkSettings::Current().configServerBase = server->base();
        Log::Info("demo configuration server on {}", server->base());
    }
    GameObject* canvasObject = GameObject::Create("PromoCanvas");
    auto* canvas = canvasObject->AddComponent<Canvas>();
    canvas->referenceResolution = {432.f, 768.f};
    canvas->matchWidthOrHeight = 0.5f;
    canvas->sortingOrder = 50;
    auto* bar = CreateUiElement<UiImage>("Strip", &canvasObject->transform(), {0.f, 0.f}, {1.f, 0.f}, {0.f, 80.f},
                                         {0.f, 160.f});
    bar->color = Color(0.05f, 0.08f, 0.16f, 0.85f);
    auto* title =
        CreateUiElement<UiText>("Title", &bar->transform(), {0.5f, 1.f}, {0.5f, 1.f}, {0.f, -12.f}, {400.f, 22.f});
    title->SetText("MORE GAMES");
    title->fontSize = 14.f;
    title->bold = true;
    title->color = Color(0.99f, 0.87f, 0.25f, 1.f);
    auto* driver = canvasObject->AddComponent<DemoSdkDriver>();
    driver->strip = &bar->transform();
    // Comes after configServerBase is settled, since the SDK is started against that server.
    // Nothing waits here for the result; DemoSdkDriver polls for it from the frame loop.
    Pellora::Init();
    return true;
}
