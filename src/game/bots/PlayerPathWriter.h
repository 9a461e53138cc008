// Records where the player's runner has safely run, so a dead runner comes back on solid track
// behind the player. Only the player's runner records; a bot's writer holds its start point.
#pragma once
#include <limits>
#include <vector>

#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "engine/core/Layers.h"
#include "engine/core/Math.h"
#include "engine/physics/Physics.h"

namespace game {

class PlayerRunner;

class PlayerPathWriter : public engine::Component {
    ENGINE_COMPONENT(PlayerPathWriter)
public:
    float time = 0.5f;
    engine::LayerMask layer;
    engine::Ref<PlayerRunner> player;
    std::vector<engine::Vec3> points;
    float timer = 0.f;
    bool _fixedZMode = false;
    engine::Vec3 _pit{0.f};
    int _railsLayer = -1;
    bool _pitLeftInAir = false;  // left the pit zone airborne: the pin holds until the next point

    // How far below a point respawnable ground must be for the point to count as safe: recorded
    // points are the runner's centre, about a unit above the ground it stood on.
    static constexpr float kSafeGroundDepth = 4.f;
    // Vertical speed below which a runner counts as falling (no point is recorded then).
    static constexpr float kFallingSpeed = -5.f;
    // Points a respawned runner's recorder keeps from its predecessor's path (behind the respawn).
    static constexpr size_t kKeptPoints = 64;
    // Ground a safe point needs ahead of it, probed every kRunUpStep: a runner brought back at a
    // ramp's lip or at the edge of a gap starts slow and drops straight into it.
    static constexpr float kRunUp = 7.5f;
    static constexpr float kRunUpStep = 2.5f;

    engine::Vec3 lastSuitablePosition() const;
    engine::Vec3 preLastSuitablePosition() const;
    engine::Vec3 GetPosition(int i) const;
    void CopyPoints(const PlayerPathWriter& path);

    // The point `back` places before the newest (n − back) if respawnable ground lies under it,
    // else the newest point behind it that has; never a point ahead of `notAheadOfZ`. The pit pin
    // answers first when `usePit` and it is itself safe and not ahead. Without any safe point,
    // the oldest point (where the path began).
    engine::Vec3 SuitablePosition(long back, float notAheadOfZ = std::numeric_limits<float>::infinity(),
                                  bool usePit = true) const;
    // `target` moved across onto the player's recorded line at its z, when that is safe; else the
    // newest recorded safe point at or behind it.
    engine::Vec3 SafePositionAtOrBehind(engine::Vec3 target) const;
    // True when respawnable ground (tagged "Ground", not rails, a surface a runner can stand on)
    // lies within kSafeGroundDepth below `p` and all along the kRunUp ahead of it.
    bool IsSafePoint(engine::Vec3 p) const;
    // What a runner respawned at `at` starts from: the points of `path` behind it (up to
    // kKeptPoints, in recording order) ending with `at`, so a quick second death brings it back
    // further behind, never nearer the hazard.
    void CopyPointsBehind(const PlayerPathWriter& path, engine::Vec3 at);

    void Bind(engine::SettingsBinder& b) override;
    void Awake() override;
    void LateUpdate() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

private:
    // Whether the highest surface straight below `from` (within `maxDistance`) is respawnable
    // ground.
    bool RespawnableGroundBelow(engine::Vec3 from, float maxDistance) const;
    bool PlayerDead() const;
};

}  // namespace game
