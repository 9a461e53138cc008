/*
 * Turns the offset by the camera's current raw orientation and adds it to the raw position when
 * the chosen stage reports.
 */
#include "engine/camera/CameraOffset.h"

#include "engine/content/SettingsBinder.h"

namespace engine {

void CameraOffset::PostPipelineStageCallback(VirtualCamera&, CameraStage stage, CameraState& state, float) {
    if (stage != applyAfter) return;
    state.rawPosition += state.rawOrientation * offset;
}

void CameraOffset::Bind(SettingsBinder& b) { b("offset", offset)("applyAfter", applyAfter); }

}  // namespace engine
