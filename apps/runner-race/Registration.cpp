/*
 * Registers component types module by module, with the set of modules settled at compile time. A
 * module takes part when its RUNNER_HAS_ macro is non-zero and its header can be found; its block
 * then defines a RUNNER_REGISTER_ macro, which guards the matching call in
 * RegisterAllComponents(). main() calls that function after the Engine exists and before content
 * is loaded or a demo is built.
 */
#include "Registration.h"

// Each module that defines components declares a Register...Components() function; it joins
// here once its library is linked.
#if RUNNER_HAS_ENGINE_PHYSICS && __has_include("engine/physics/Physics.h")
#include "engine/physics/Physics.h"
// An undefined macro counts as 0 in #if, so a module that fails either test drops out here and at
// its call without a build error.
#define RUNNER_REGISTER_ENGINE_PHYSICS 1
#endif
#if RUNNER_HAS_ENGINE_RENDER && __has_include("engine/render/RegisterRender.h")
#include "engine/render/RegisterRender.h"
#define RUNNER_REGISTER_ENGINE_RENDER 1
#endif
#if RUNNER_HAS_ENGINE_ANIM && __has_include("engine/anim/RegisterAnim.h")
#include "engine/anim/RegisterAnim.h"
#define RUNNER_REGISTER_ENGINE_ANIM 1
#endif
#if RUNNER_HAS_ENGINE_UI && __has_include("engine/ui/RegisterUi.h")
#include "engine/ui/RegisterUi.h"
#define RUNNER_REGISTER_ENGINE_UI 1
#endif
#if RUNNER_HAS_ENGINE_CAMERA && __has_include("engine/camera/RegisterCamera.h")
#include "engine/camera/RegisterCamera.h"
#define RUNNER_REGISTER_ENGINE_CAMERA 1
#endif
#if RUNNER_HAS_GAME_GAME && __has_include("game/RegisterGame.h")
#include "game/RegisterGame.h"
#define RUNNER_REGISTER_GAME_GAME 1
#endif

void RegisterAllComponents() {
#if RUNNER_REGISTER_ENGINE_PHYSICS
    engine::RegisterPhysicsComponents();
#endif
#if RUNNER_REGISTER_ENGINE_RENDER
    engine::RegisterRenderComponents();
#endif
#if RUNNER_REGISTER_ENGINE_ANIM
    engine::RegisterAnimComponents();
#endif
#if RUNNER_REGISTER_ENGINE_UI
    engine::RegisterUiComponents();
#endif
#if RUNNER_REGISTER_ENGINE_CAMERA
    engine::RegisterCameraComponents();
#endif
#if RUNNER_REGISTER_GAME_GAME
    RegisterGameComponents();
#endif
}
