/*
 * Handles one rewarded offer at a time. Activate arms the button and starts its pulse; a press
 * disarms it and asks RaceSdk for an ad, and the result goes out through OnRewardedButtonClicked.
 * _locked blocks presses while an ad is under way, and _noConnection blocks them while the hint
 * shows, until Update clears it. After a press the owner must call Activate again to offer another
 * reward.
 */
#include "game/ui/RewardedButton.h"

#include "engine/time/Time.h"
#include "game/race/RaceSdk.h"
#include "game/ui/Utilities.h"

namespace game {

void RewardedButton::Bind(engine::SettingsBinder& b) {
    b("pulseAnimation", pulseAnimation)("showNoConnectionText", showNoConnectionText)(
        "trackButtonOnActivate", trackButtonOnActivate)("loadingDomain", loadingDomain)(
        "lostConnectionDomain", lostConnectionDomain)("button", button)("ignoreDeltaTime", ignoreDeltaTime)(
        "placement", placement)("noConnectionSeconds", noConnectionSeconds);
}

void RewardedButton::Awake() {
    // A button set through Bind wins; otherwise the one on this same object is used.
    if (!button) button = GetComponent<engine::Button>();
    if (engine::Button* b = button.Get()) {
        engine::Ref<RewardedButton> self = this;
        b->onClick.AddListener([self] {
            if (RewardedButton* r = self.Get()) r->OnButtonClick();
        });
    }
    if (engine::GameObject* l = loadingDomain.Get()) l->SetActive(false);
    if (engine::GameObject* l = lostConnectionDomain.Get()) l->SetActive(false);
}

void RewardedButton::Activate() {
    _active = true;
    // Cleared first, so repeated activations don't pile up the same graphics.
    _elements.clear();
    std::vector<engine::Graphic*> graphics;
    engine::GameObject* root = button ? button->gameObject() : gameObject();
    root->GetComponentsInChildren<engine::Graphic>(graphics, false);
    for (engine::Graphic* g : graphics) _elements.emplace_back(g);
    if (pulseAnimation) {
        // A second Activate starts a second pulse; only the newest is kept (and stopped later).
        _pulseAnimation = Utilities::DOLoopedPulse(root->transform());
        _pulseAnimation.SetUpdate(ignoreDeltaTime);
    }
}

void RewardedButton::StopPulse() {
    // Jumps to the end of the current loop: the button is back at its rest scale.
    if (pulseAnimation && _pulseAnimation.IsActive()) _pulseAnimation.Complete();
}

void RewardedButton::Deactivate() {
    _active = false;
    StopPulse();
}

void RewardedButton::OnButtonClick() {
    if (_locked || _noConnection) return;
    // The offer is remembered and then cleared, so a second press can't request a second reward.
    bool offered = _active;
    _active = false;
    StopPulse();
    // A button that was never offered changes nothing beyond that.
    if (offered) RequestReward();
}

void RewardedButton::RequestReward() {
    if (!RaceSdk::RewardedAvailable(placement)) {
        if (showNoConnectionText) {
            _noConnection = true;
            // Unscaled time keeps the hint's countdown running at time scale zero. Shown at 10 s
            // with the default 2 s, it goes at 12 s.
            noConnectionUntil_ = engine::Time::unscaledTime() + noConnectionSeconds;
            if (engine::GameObject* l = lostConnectionDomain.Get()) l->SetActive(true);
        }
        // Listeners hear false at once, whether or not the hint is allowed to show.
        OnRewardedButtonClicked.Invoke(false);
        return;
    }
    // Locked before the request, so the callback's unlock still comes last even if it runs
    // immediately.
    _locked = true;
    if (engine::GameObject* l = loadingDomain.Get()) l->SetActive(true);
    engine::Ref<RewardedButton> self = this;
    RaceSdk::ShowRewarded(placement, [self](bool earned) {
        RewardedButton* r = self.Get();
        if (!r) return;  // the button went with its scene while the ad was up
        // Unlocked before listeners are told, so a listener may call Activate again straight away.
        r->_locked = false;
        if (engine::GameObject* l = r->loadingDomain.Get()) l->SetActive(false);
        r->OnRewardedButtonClicked.Invoke(earned);
    });
}

void RewardedButton::Update() {
    if (_noConnection && engine::Time::unscaledTime() >= noConnectionUntil_) {
        _noConnection = false;
        if (engine::GameObject* l = lostConnectionDomain.Get()) l->SetActive(false);
    }
}

}  // namespace game
