// A button for offers that grant a reward for watching an ad: pulses while active, stops when
// pressed or deactivated. A press on an active button asks the SDK for the rewarded ad
// `placement` and raises OnRewardedButtonClicked with whether the reward was earned; while the
// ad is on its way the loading indicator shows and presses are ignored; with no ad to show the
// lost-connection hint shows for `noConnectionSeconds` (when allowed).
#pragma once
#include <string>
#include <vector>

#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "game/ui/BoolGameEvent.h"

namespace game {

class RewardedButton : public engine::Component {
    ENGINE_COMPONENT(RewardedButton)
public:
    bool pulseAnimation = true;
    bool showNoConnectionText = true;
    bool trackButtonOnActivate = false;
    BoolGameEvent OnRewardedButtonClicked;
    engine::Ref<engine::GameObject> loadingDomain;
    engine::Ref<engine::GameObject> lostConnectionDomain;
    engine::Ref<engine::Button> button;
    bool ignoreDeltaTime = false;
    std::string placement = "rewarded_button";
    float noConnectionSeconds = 2.f;

    bool _active = false;
    bool _locked = false;
    bool _noConnection = false;
    engine::Sequence _pulseAnimation;
    bool _startLocalConnectionCheck = false;
    std::vector<engine::Ref<engine::Graphic>> _elements;

    void Activate();
    void Deactivate();
    void OnButtonClick();
    void AddListener(std::function<void(bool)> listener) { OnRewardedButtonClicked.AddListener(std::move(listener)); }
    void RemoveAllListeners() { OnRewardedButtonClicked.RemoveAllListeners(); }

    void Bind(engine::SettingsBinder& b) override;
    void Awake() override;
    void Update() override;

private:
    void StopPulse();
    void RequestReward();
    float noConnectionUntil_ = -1.f;
};

}  // namespace game
