#include "engine/core/Engine.h"
#include "engine/platform/AppBackend.h"

namespace engine {

float HeadlessBackend::NextFrameDelta() {
    int fps = Engine::Current().time().targetFrameRate;
    return 1.f / static_cast<float>(fps > 0 ? fps : 60);
}

}  // namespace engine
