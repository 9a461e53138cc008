#include "host/DesktopAdOverlay.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiElement.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiText.h"
#include "host/DesktopAdMediation.h"

namespace host {

using namespace engine;

namespace {

UiText* Label(const char* name, Transform* parent, Vec2 anchor, Vec2 pos, Vec2 size, float fontSize, Color color) {
    auto* t = CreateUiElement<UiText>(name, parent, anchor, anchor, pos, size);
    t->fontSize = fontSize;
    t->color = color;
    t->bold = true;
    // Labels take no presses, so a tap on the text counts for the ad or button behind it.
    t->raycastTarget = false;
    return t;
}

Button* Pressable(Graphic* g, void (*action)()) {
    auto* b = g->gameObject()->AddComponent<Button>();
    b->onClick.AddListener(action);
    return b;
}

}  // namespace

void DesktopAdOverlay::Awake() { Build(); }

void DesktopAdOverlay::Build() {
    auto* canvas = gameObject()->AddComponent<Canvas>();
    canvas->sortingOrder = 30000;  // above every game canvas, and first to take presses
    Transform* root = &transform();

    // Full-screen ad: a press anywhere on it is a click on the ad.
    auto* bg = CreateUiElement<UiImage>("FullScreenAd", root, {0.f, 0.f}, {1.f, 1.f}, {0.f, 0.f}, {0.f, 0.f});
    bg->color = Color(0.07f, 0.09f, 0.16f, 0.97f);
    Pressable(bg, [] {
        if (auto* m = AdMediationStandIn()) m->Click();
    });
    fullScreen_ = bg->gameObject();
    Transform* fs = &bg->transform();
    auto* card = CreateUiElement<UiImage>("Card", fs, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.f, 120.f}, {880.f, 760.f});
    card->color = Color(0.95f, 0.55f, 0.15f);
    // Like the labels, the card lets presses through to the background, which holds the button.
    card->raycastTarget = false;
    title_ = Label("Title", fs, {0.5f, 0.5f}, {0.f, 360.f}, {860.f, 120.f}, 72.f, Color(1.f, 1.f, 1.f));
    detail_ = Label("Detail", fs, {0.5f, 0.5f}, {0.f, 110.f}, {820.f, 300.f}, 44.f, Color(0.1f, 0.1f, 0.15f));
    countdown_ = Label("Countdown", fs, {0.5f, 0.5f}, {0.f, -420.f}, {900.f, 110.f}, 60.f, Color(1.f, 1.f, 1.f));
    auto* barBg = CreateUiElement<UiImage>("BarBg", fs, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.f, -530.f}, {880.f, 36.f});
    barBg->color = Color(0.f, 0.f, 0.f, 0.5f);
    barBg->raycastTarget = false;
    // Stretched over the track and made 8 units smaller each way: 872 by 28 inside 880 by 36,
    // which leaves a thin border.
    auto* bar = CreateUiElement<UiImage>("Bar", &barBg->transform(), {0.f, 0.f}, {1.f, 1.f}, {0.f, 0.f}, {-8.f, -8.f});
    bar->type = ImageType::Filled;
    bar->color = Color(0.45f, 0.95f, 0.45f);
    bar->raycastTarget = false;
    bar_ = bar;
    auto* close = CreateUiElement<UiImage>("Close", fs, {1.f, 1.f}, {1.f, 1.f}, {-130.f, -130.f}, {200.f, 120.f});
    close->color = Color(1.f, 1.f, 1.f, 0.92f);
    Pressable(close, [] {
        if (auto* m = AdMediationStandIn()) m->Close();
    });
    closeButton_ = close->gameObject();
    closeLabel_ =
        Label("Text", &close->transform(), {0.5f, 0.5f}, {0.f, 0.f}, {190.f, 110.f}, 48.f, Color(0.1f, 0.1f, 0.15f));

    // Bottom banner strip (320 x 50 scaled to the width).
    auto* strip = CreateUiElement<UiImage>("Banner", root, {0.f, 0.f}, {1.f, 0.f}, {0.f, 84.f}, {0.f, 168.f});
    Pressable(strip, [] {
        if (auto* m = AdMediationStandIn()) m->ClickBanner();
    });
    bannerBg_ = strip;
    banner_ = strip->gameObject();
    bannerLabel_ =
        Label("Text", &strip->transform(), {0.5f, 0.5f}, {0.f, 0.f}, {1040.f, 150.f}, 44.f, Color(0.15f, 0.2f, 0.35f));

    fullScreen_->SetActive(false);
    banner_->SetActive(false);
}

void DesktopAdOverlay::LateUpdate() {
    DesktopAdMediation* m = AdMediationStandIn();
    // An ad that was asked for but has not had its displayed callback yet is not drawn.
    const bool full = m && m->fullScreen().active && m->fullScreen().displayed;
    const bool strip = m && m->banner().visible && m->banner().loaded;
    if (fullScreen_->activeSelf() != full) {
        fullScreen_->SetActive(full);
        // The seconds left are never negative, so -1 matches none of them and forces the texts to
        // be written for the new ad, even if the last one ended on the same number.
        shownSecond_ = -1;
    }
    // Checked every frame while the banner is up, so it follows a change of screen size, and done
    // before activation so that it first appears at the right height.
    if (strip) FitBanner();
    if (banner_->activeSelf() != strip) {
        banner_->SetActive(strip);
        if (strip) {
            const auto& b = m->banner();
            bannerBg_->color = Color(b.r, b.g, b.b, b.a);
            bannerLabel_->SetText("TEST BANNER  <color=#E8741E>" + b.networkName + "</color>");
        }
    }
    if (!full) return;
    const DesktopAdMediation::FullScreenView& v = m->fullScreen();
    bool rewardedAd = v.format == sdk::AdFormat::Rewarded;
    float left = std::max(0.f, v.duration - v.elapsed);
    // After 5 of 20 seconds the bar is a quarter full. A duration of zero would divide by zero, so
    // it counts as finished.
    bar_->SetFillAmount(v.duration > 0.f ? std::min(1.f, v.elapsed / v.duration) : 1.f);
    // Kept above the early return below, so the button does not depend on a text change to appear.
    closeButton_->SetActive(v.CanClose());
    // Texts change once a second, so the glyph layout is not redone every frame.
    int second = static_cast<int>(std::ceil(left));
    // Rounded up, 2.1 seconds left reads as 3, and 0 appears only once the time is over. The
    // reward flag is compared as well, because it changes the wording on its own.
    if (second == shownSecond_ && v.rewardGranted == shownGranted_) return;
    shownSecond_ = second;
    shownGranted_ = v.rewardGranted;
    title_->SetText(rewardedAd ? "TEST REWARDED AD" : "TEST INTERSTITIAL");
    detail_->SetText(v.networkName + "\nplacement " + v.placement + "\n\nTap the ad to click it");
    if (rewardedAd) {
        countdown_->SetText(v.rewardGranted ? "Reward earned" : "Reward in " + std::to_string(second) + " s");
        // Before the reward is earned the button already works, but closing then gives the reward
        // up, hence the other word.
        closeLabel_->SetText(v.rewardGranted ? "Close" : "Skip");
    } else {
        countdown_->SetText(second > 0 ? "Close in " + std::to_string(second) : "");
        closeLabel_->SetText("X");
    }
}

void DesktopAdOverlay::FitBanner() {
    // A 320 x 50 banner scaled to the width, but no taller than 15 % of the screen, as an
    // anchored adaptive banner is: scaled to a landscape screen's width it would take its
    // bottom quarter and more.
    auto* rt = bannerBg_ ? bannerBg_->gameObject()->GetComponent<RectTransform>() : nullptr;
    auto* canvas = GetComponent<Canvas>();
    RectTransform* root = canvas ? canvas->rectTransform() : nullptr;
    if (!rt || !root) return;
    // On a canvas 1920 high, 15 % is 288 and the limit of 168 applies; at 1080 the strip is 162
    // high.
    const float height = std::min(168.f, 0.15f * root->rect().height);
    // Leaves early while the height is unchanged, so the layout is not touched every frame.
    if (rt->sizeDelta().y == height) return;
    rt->SetSizeDelta({0.f, height});
    // The position moves with the height, at half of it, to keep the lower edge on the bottom of
    // the screen: 162 high sits at 81, as 168 sits at 84 in Build.
    rt->SetAnchoredPosition({0.f, 0.5f * height});
}

void InstallAdOverlay(bool interactive) {
    // Applied on every call, before the check for an existing overlay, so a repeated call can
    // change the mode without making a second overlay.
    if (DesktopAdMediation* m = AdMediationStandIn()) m->SetInteractive(interactive);
    if (!Engine::HasCurrent() || FindObjectOfType<DesktopAdOverlay>(true)) return;
    GameObject* go = GameObject::Create("[AdStandIn]");
    // Keeps the overlay through scene changes, since an ad or banner can outlast the scene that
    // asked for it.
    DontDestroyOnLoad(go);
    go->AddComponent<DesktopAdOverlay>();
}

}  // namespace host
