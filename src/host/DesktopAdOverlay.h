// Draws the ad-mediation stand-in's ads over the game: a full-screen test interstitial with its
// countdown and close button, a rewarded test ad with its watch bar and skip/close button, and the
// bottom banner strip; presses on them reach the stand-in as clicks. Lives on a persistent canvas
// above every other one.
//
// main() calls, once the engine exists:
//   host::InstallAdOverlay(/*interactive=*/window && !autopilot);
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class GameObject;
class UiImage;
class UiText;
}  // namespace engine

namespace host {

class DesktopAdOverlay : public engine::Component {
    ENGINE_COMPONENT(DesktopAdOverlay)
public:
    void Awake() override;
    void LateUpdate() override;

private:
    void Build();
    void FitBanner();
    engine::Ref<engine::GameObject> fullScreen_, closeButton_, banner_;
    engine::Ref<engine::UiText> title_, detail_, countdown_, closeLabel_, bannerLabel_;
    engine::Ref<engine::UiImage> bar_, bannerBg_;
    int shownSecond_ = -1;
    bool shownGranted_ = false;
};

// Creates the overlay (once per engine) and tells the stand-in whether a person closes its
// full-screen ads (`interactive`) or they close themselves after their duration.
void InstallAdOverlay(bool interactive);

}  // namespace host
