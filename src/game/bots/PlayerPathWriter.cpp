#include "game/bots/PlayerPathWriter.h"

#include <algorithm>

#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/time/Time.h"
#include "game/bots/PathPoints.h"
#include "game/runner/PlayerRunner.h"

namespace game {

void PlayerPathWriter::Bind(engine::SettingsBinder& b) { b("time", time)("layer", layer); }

void PlayerPathWriter::Awake() {
    points.assign(1, transform().position());
    player = GetComponent<PlayerRunner>();
    _railsLayer = engine::LayerMask::NameToLayer("GroundIgnoreRespawn");
}

void PlayerPathWriter::LateUpdate() {
    PlayerRunner* p = player.Get();
    if (!p || p->isDead) return;
    if (timer > 0.f) {
        timer -= engine::Time::deltaTime();
        return;
    }
    // Judge the track 10 units ahead: only real, respawnable ground yields a point.
    engine::Vec3 from = transform().position() + engine::Vec3(0.f, 10.f, 10.f);
    auto hits = engine::Physics::RaycastAll(from, -engine::math::kUp, engine::Physics::Infinity, layer,
                                            engine::QueryTriggerInteraction::Collide);
    if (hits.empty()) return;
    auto top = std::max_element(hits.begin(), hits.end(),
                                [](const engine::RaycastHit& a, const engine::RaycastHit& b) { return a.point.y < b.point.y; });
    engine::GameObject* go = top->gameObject();
    if (!go || !go->CompareTag("Ground") || go->layer() == _railsLayer) return;
    timer = time;
    points.push_back(transform().position());
}

void PlayerPathWriter::OnTriggerEnter(engine::Collider& other) {
    if (!other.CompareTag("Pit")) return;
    _fixedZMode = true;
    _pit = other.transform().position();
    engine::Log::Debug("Pit detected");
}

void PlayerPathWriter::OnTriggerExit(engine::Collider& other) {
    if (!other.CompareTag("Pit")) return;
    _fixedZMode = false;
    engine::Log::Debug("Pit exited");
}

engine::Vec3 PlayerPathWriter::lastSuitablePosition() const {
    return _fixedZMode ? _pit : PathPoints::FromEnd(points, 6);
}

engine::Vec3 PlayerPathWriter::preLastSuitablePosition() const {
    return _fixedZMode ? _pit : PathPoints::FromEnd(points, 8);
}

engine::Vec3 PlayerPathWriter::GetPosition(int i) const { return PathPoints::FromEnd(points, 1 + i); }

void PlayerPathWriter::CopyPoints(const PlayerPathWriter& path) { PathPoints::CopyNewest(path.points, points); }

}  // namespace game
