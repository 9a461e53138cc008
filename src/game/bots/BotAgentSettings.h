// The scan settings a bot steers with: which layers block it, the box it sweeps, how far it
// looks and how many directions it scans. A plain value record, copied and restored whole.
#pragma once
#include "engine/content/SettingsBinder.h"
#include "engine/core/Layers.h"
#include "engine/core/Math.h"

namespace game {

struct BotAgentSettings {
    engine::LayerMask obstacleAvoidLayer = engine::LayerMask::Nothing();
    engine::Vec3 agentSize{0.5f, 0.5f, 0.5f};
    engine::Vec3 agentOffset{0.f};
    float visionDistance = 10.f;
    int scanRaysCount = 0;

    void Bind(engine::SettingsBinder& b) {
        b("obstacleAvoidLayer", obstacleAvoidLayer)("agentSize", agentSize)("agentOffset", agentOffset)(
            "visionDistance", visionDistance)("scanRaysCount", scanRaysCount);
    }
    bool operator==(const BotAgentSettings& o) const {
        return obstacleAvoidLayer.value == o.obstacleAvoidLayer.value && agentSize == o.agentSize &&
               agentOffset == o.agentOffset && visionDistance == o.visionDistance && scanRaysCount == o.scanRaysCount;
    }
};

}  // namespace game
