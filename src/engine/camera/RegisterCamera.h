// Registers the camera components (VirtualCamera, CameraOffset, CameraBrain) with the content registry.
#pragma once

namespace engine {
void RegisterCameraComponents();
}
