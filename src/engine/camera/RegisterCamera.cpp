/*
 * Gives the shared registry a factory for each concrete camera component; running it again just
 * replaces the same entries.
 */
#include "engine/camera/RegisterCamera.h"

#include "engine/camera/CameraBrain.h"
#include "engine/camera/CameraOffset.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/content/ComponentRegistry.h"

namespace engine {

void RegisterCameraComponents() {
    auto& r = ComponentRegistry::Get();
    r.Add<VirtualCamera>();
    r.Add<CameraOffset>();
    r.Add<CameraBrain>();
}

}  // namespace engine
