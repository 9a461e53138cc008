// A timed gauge: a countdown fills it down from full, it fades in as soon as it has a value and
// fades out near the end; start and reset come from outside.
#pragma once
#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RadialSegmentedBar.h"
#include "engine/ui/UiImage.h"

namespace game {

class FlyBarComtroll : public engine::Component {
    ENGINE_COMPONENT(FlyBarComtroll)
public:
    float globalValueFly = 0.f;
    float distantValueFly = 0.f;
    float startDist = 0.f;
    engine::Ref<engine::RadialSegmentedBar> _circularHealthBar;
    engine::Ref<engine::UiImage> _fillImage;
    engine::Ref<engine::CanvasGroup> _group;
    float currentValue = 0.f;
    float timerLimit = 5.f;
    float curTime = 5.f;
    bool isStart = false;
    float timeShow = 0.25f;
    bool isShow = false, isHide = false;

    void startTimer();
    void resetValue();

    void Bind(engine::SettingsBinder& b) override;
    void FixedUpdate() override;
};

}  // namespace game
