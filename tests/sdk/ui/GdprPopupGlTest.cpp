// The consent popup as a player sees it, through the real renderer (SDL offscreen driver, Mesa):
// drawn over the game and its HUD, which it dims, with its card and button where the template
// puts them, and taking the presses the HUD under it would otherwise get.
#include "../SdkTestSupport.h"
#include "engine/content/Content.h"
#include "engine/platform/WindowBackend.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RegisterUi.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiSystem.h"
#include "sdk/GdprManager.h"
#include "sdk/ui/GdprPopup.h"
#include "sdk/ui/RegisterSdkUi.h"

using namespace sdktest;

// Mesa's driver keeps allocations for the life of the process; they are not this code's leaks.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

namespace {

class GdprPopupGlTest : public SdkTest {
protected:
    static constexpr int kW = 270, kH = 480;
    void SetUp() override {
        SdkTest::SetUp();
        engine::RegisterUiComponents();
        RegisterSdkUiComponents();
        engine::Content::Get().Clear();
        engine::WindowOptions o;
        o.width = kW;
        o.height = kH;
        o.offscreen = true;
        backend = engine::WindowBackend::Create(o);
        ASSERT_TRUE(backend) << "no offscreen GL context";
        engine::GameObject* camGo = engine::GameObject::Create("Main Camera");
        camGo->SetTag("MainCamera");
        auto* cam = camGo->AddComponent<engine::Camera>();
        cam->clearFlags = engine::CameraClearFlags::SolidColor;
        cam->backgroundColor = engine::Color(0.1f, 0.8f, 0.2f, 1.f);  // the game: green
        // The HUD: a red button filling the screen's lower half.
        engine::GameObject* hud = engine::GameObject::Create("HUD");
        hud->AddComponent<engine::Canvas>()->sortingOrder = 10;
        engine::GameObject* b = engine::GameObject::Create("Restart", &hud->transform());
        auto* img = b->AddComponent<engine::UiImage>();
        img->color = engine::Color(1.f, 0.f, 0.f, 1.f);
        img->rectTransform()->SetAnchorMin({0.f, 0.f});
        img->rectTransform()->SetAnchorMax({1.f, 0.5f});
        img->rectTransform()->SetSizeDelta({0.f, 0.f});
        b->AddComponent<engine::Button>()->onClick.AddListener([this] { ++hudClicks; });
    }
    void TearDown() override {
        if (GdprPopup* p = GdprPopup::instance.Get()) engine::DestroyImmediate(p->gameObject());
        engine::Content::Get().Clear();
        backend.reset();
        SdkTest::TearDown();
    }
    engine::Image Frame(int frames = 3) {
        for (int i = 0; i < frames; ++i) {
            EXPECT_TRUE(backend->PumpEvents(eng));
            eng.Frame(backend->NextFrameDelta());
            backend->Present(eng);
        }
        return backend->CaptureFrame();
    }
    // Pixel at a screen point with y up (Image rows run top-down).
    static std::array<int, 3> At(const engine::Image& img, float x, float y) {
        const uint8_t* p = img.At(static_cast<int>(x), img.height - 1 - static_cast<int>(y));
        return {p[0], p[1], p[2]};
    }
    static engine::Vec2 Center(engine::GameObject* go) {
        std::array<engine::Vec3, 4> c;
        go->GetComponent<engine::RectTransform>()->GetWorldCorners(c);
        return {(c[0].x + c[2].x) * 0.5f, (c[0].y + c[2].y) * 0.5f};
    }
    std::unique_ptr<engine::WindowBackend> backend;
    int hudClicks = 0;
};

}  // namespace

TEST_F(GdprPopupGlTest, PopupIsDrawnOverTheGameDimsItAndTakesItsPresses) {
    engine::Image before = Frame();
    auto game = At(before, 10.f, kH - 10.f), hud = At(before, 10.f, 10.f);
    EXPECT_GT(game[1], 150);  // green game
    EXPECT_GT(hud[0], 200);   // red HUD

    Pellora::ShowGDPRPopup();
    engine::Image shown = Frame();
    auto dimGame = At(shown, 10.f, kH - 10.f), dimHud = At(shown, 10.f, 10.f);
    EXPECT_LT(dimGame[1], game[1] / 2);  // the game still shows through, dimmed
    EXPECT_GT(dimGame[1], dimGame[0]);
    EXPECT_LT(dimHud[0], hud[0] / 2);
    GdprPopup* popup = GdprPopup::instance.Get();
    ASSERT_NE(popup, nullptr);
    engine::GameObject* card = popup->activePanel()->transform().Find("Card")->gameObject();
    engine::GameObject* accept = card->transform().Find("Accept")->gameObject();
    engine::Vec2 c = Center(card), a = Center(accept);
    auto cardPixel = At(shown, c.x, c.y + 40.f);  // between the texts
    EXPECT_GT(cardPixel[0], 230);
    EXPECT_GT(cardPixel[1], 230);
    EXPECT_GT(cardPixel[2], 230);
    auto button = At(shown, a.x - 40.f, a.y);  // the blue of the accept button, beside its label
    EXPECT_LT(button[0], 90);
    EXPECT_GT(button[2], 200);

    // A press where the HUD's button lies (outside the card) lands on the popup's dim, not on the HUD.
    auto& ui = engine::UiSystem::Get();
    ui.DispatchPointer(engine::UiPointerAction::Down, {10.f, 10.f});
    ui.DispatchPointer(engine::UiPointerAction::Up, {10.f, 10.f});
    EXPECT_EQ(hudClicks, 0);
    ui.DispatchPointer(engine::UiPointerAction::Down, a);
    ui.DispatchPointer(engine::UiPointerAction::Up, a);
    EXPECT_TRUE(GdprManager::gdprConsent);
    engine::Image after = Frame();
    EXPECT_GT(At(after, 10.f, kH - 10.f)[1], 150);  // gone: the game is bright again
    ui.DispatchPointer(engine::UiPointerAction::Down, {10.f, 10.f});
    ui.DispatchPointer(engine::UiPointerAction::Up, {10.f, 10.f});
    EXPECT_EQ(hudClicks, 1);
}
