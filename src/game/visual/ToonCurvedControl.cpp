/*
 * Publishes the level's bend as global shader vectors and repeats the same bend on the CPU. Awake
 * writes all three vectors, UpdateNow refreshes bend and bias during play, and OnDestroy zeroes
 * them. BentPoint and CurrentBend read the globals rather than an instance's fields, so they see a
 * changed field only after it has been written.
 */
#include "game/visual/ToonCurvedControl.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Shader.h"

namespace game {

int ToonCurvedControl::BendId() {
    // The name is resolved on the first call only; later calls return the stored id.
    static const int id = engine::Shader::PropertyToID("_V_CW_Bend");
    return id;
}
int ToonCurvedControl::BiasId() {
    static const int id = engine::Shader::PropertyToID("_V_CW_Bias");
    return id;
}
int ToonCurvedControl::OffsetId() {
    static const int id = engine::Shader::PropertyToID("_V_CW_Offset");
    return id;
}

engine::Vec3 ToonCurvedControl::BentPoint(engine::Vec3 p, engine::Vec3 camPos) {
    return BentPoint(p, CurrentBend(camPos));
}

// The result is a snapshot: take a new one after the camera moves or the globals are written
// again.
ToonCurvedControl::Bend ToonCurvedControl::CurrentBend(engine::Vec3 camPos) {
    const engine::Vec4 bend = engine::Shader::GetGlobalVector(BendId());
    const engine::Vec4 bias = engine::Shader::GetGlobalVector(BiasId());
    const engine::Vec4 offset = engine::Shader::GetGlobalVector(OffsetId());
    return {engine::Vec3(bend), bias.x, camPos + engine::Vec3(offset)};
}

engine::Vec3 ToonCurvedControl::BentPoint(engine::Vec3 p, const Bend& b) {
    const engine::Vec3 rel = p - b.centre;
    // Distance is horizontal, so height has no effect, and the lower limit of 0 leaves points
    // nearer than the bias where they are.
    const float d = std::max(0.f, std::sqrt(rel.x * rel.x + rel.z * rel.z) - b.bias);
    const float k = d * d * 0.001f;
    // With a bias of 10 and bend.x of 2, a point 110 away has d = 100 and k = 10, and drops by 20.
    return p + engine::Vec3(b.bend.y * k, -b.bend.x * k, 0.f);
}

void ToonCurvedControl::Bind(engine::SettingsBinder& b) { b("Blend", Blend)("Bias", Bias)("Offset", Offset); }

void ToonCurvedControl::UpdateNow() {
    engine::Shader::SetGlobalVector(BendId(), engine::Vec4(Blend, 0.f));
    engine::Shader::SetGlobalVector(BiasId(), engine::Vec4(Bias, 0.f));
}

void ToonCurvedControl::WriteAll() {
    UpdateNow();
    // UpdateNow leaves the offset out, so a changed Offset reaches the shaders only through this
    // method.
    engine::Shader::SetGlobalVector(OffsetId(), engine::Vec4(Offset, 0.f));
}

// The level's content is its authoring: the values it was made with are on screen from the
// first frame, as the authoring tool had written them.
void ToonCurvedControl::Awake() { WriteAll(); }

void ToonCurvedControl::Start() {
    if (engine::Camera* cam = engine::Camera::main()) mainCamera = engine::Ref<engine::Transform>(&cam->transform());
}

// The bend belongs to the level: the next level (or a menu) starts straight.
void ToonCurvedControl::OnDestroy() {
    engine::Shader::SetGlobalVector(BendId(), engine::Vec4(0.f));
    engine::Shader::SetGlobalVector(BiasId(), engine::Vec4(0.f));
    engine::Shader::SetGlobalVector(OffsetId(), engine::Vec4(0.f));
}

}  // namespace game
