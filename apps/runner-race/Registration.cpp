#include "Registration.h"

// Each module that defines components declares Register<Module>Components() in
// "<module>/Register<Module>.h"; it joins here once its library is linked.
#if RUNNER_HAS_ENGINE_PHYSICS
#include "engine/physics/RegisterPhysics.h"
#endif
#if RUNNER_HAS_ENGINE_RENDER
#include "engine/render/RegisterRender.h"
#endif
#if RUNNER_HAS_ENGINE_ANIM
#include "engine/anim/RegisterAnim.h"
#endif
#if RUNNER_HAS_ENGINE_UI
#include "engine/ui/RegisterUi.h"
#endif
#if RUNNER_HAS_ENGINE_CAMERA
#include "engine/camera/RegisterCamera.h"
#endif
#if RUNNER_HAS_SDK_SDK
#include "sdk/RegisterSdk.h"
#endif
#if RUNNER_HAS_GAME_GAME
#include "game/RegisterGame.h"
#endif

void RegisterAllComponents() {
#if RUNNER_HAS_ENGINE_PHYSICS
    engine::RegisterPhysicsComponents();
#endif
#if RUNNER_HAS_ENGINE_RENDER
    engine::RegisterRenderComponents();
#endif
#if RUNNER_HAS_ENGINE_ANIM
    engine::RegisterAnimComponents();
#endif
#if RUNNER_HAS_ENGINE_UI
    engine::RegisterUiComponents();
#endif
#if RUNNER_HAS_ENGINE_CAMERA
    engine::RegisterCameraComponents();
#endif
#if RUNNER_HAS_SDK_SDK
    RegisterSdkComponents();
#endif
#if RUNNER_HAS_GAME_GAME
    RegisterGameComponents();
#endif
}
