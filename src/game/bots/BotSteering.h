// How a bot picks its heading: the fan of scan directions, the per-direction sweep for
// obstacles and ground edges, and the weighted choice smoothed by halving the gap each frame.
// Kept apart from BotRunner so the pieces can be checked one by one on real physics scenes.
#pragma once
#include <vector>

#include "engine/core/Math.h"
#include "engine/physics/Physics.h"
#include "game/bots/BotAgentSettings.h"

namespace game {

class BotSteering {
public:
    // The N unit scan directions: angle a = -90 + k * 180 / N degrees from +z toward +x, so the
    // fan runs from straight left up to one step short of straight right. Fills `out` (resized to N;
    // nothing when N < 1).
    static void CalculateDirections(int n, std::vector<engine::Vec3>& out);

    // What the scan of one bot needs to know about it this frame.
    struct Pose {
        engine::Vec3 position{0.f};
        engine::Quat rotation{1.f, 0.f, 0.f, 0.f};
        bool inAir = false;
        engine::Vec3 targetDirection{0.f};  // zero: the bot's forward plus baseDirection
        engine::Vec3 baseDirection{0.f};
        engine::Quat inAirAngle{1.f, 0.f, 0.f, 0.f};
        bool operator==(const Pose&) const = default;
    };

    // Sweeps the agent's box along each direction and measures the ground piece under the bot;
    // writes the free fraction (0 blocked at once … 1 clear) into `obstacles` and the agreement
    // with the wanted direction into `targets`. Both must already hold dirs.size() values; the
    // scan allocates nothing.
    static void Scan(const BotAgentSettings& agent, const Pose& pose, const std::vector<engine::Vec3>& dirs,
                     std::vector<float>& targets, std::vector<float>& obstacles);

    // The same scan split in two, for casting many bots' scans in one batch: the queries it
    // makes (the ground probe, then one box sweep per direction appended to `boxes`; none when
    // the range is zero) ...
    static void ScanCommands(const BotAgentSettings& agent, const Pose& pose, const std::vector<engine::Vec3>& dirs,
                             engine::RaycastCommand& ground, std::vector<engine::BoxcastCommand>& boxes);
    // ... and what Scan writes, from their answers (`boxHits` one per direction when the range
    // is above zero; a hit is one with a collider).
    static void ScanAnswers(const BotAgentSettings& agent, const Pose& pose, const std::vector<engine::Vec3>& dirs,
                            const engine::RaycastHit& ground, const engine::RaycastHit* boxHits,
                            std::vector<float>& targets, std::vector<float>& obstacles);
    static float ScanRange(const BotAgentSettings& agent, const Pose& pose) {
        return pose.inAir ? agent.visionDistance / 3.f : agent.visionDistance;
    }

    // Orientation of the swept box for direction d: looking along d, blended halfway toward the
    // bot's rotation, pitched by inAirAngle while airborne.
    static engine::Quat BoxOrientation(engine::Vec3 d, engine::Quat botRotation, bool inAir, engine::Quat inAirAngle);

    // Where a bot running along +z from `position` must head for to stay on the track when the
    // ground ahead leaves its line: the track narrows or moves across (a narrow piece), within
    // `reach` ahead. The answer is the middle of the piece the track goes on over, where the
    // line first misses ground; for a bot on a narrow piece already, the piece's middle further
    // along (bounded by the piece). False when the line ahead stays on ground, when nothing
    // carries on across the track there (a gap, which is jumped), and in the air.
    static bool PieceAhead(engine::Vec3 position, float reach, engine::Vec3& target);
    // The ground piece a runner at (x, z) would stand on: tagged "Ground", a surface to stand
    // on, not far below `y` (ramps rise a few units; a piece far down is not the track going on).
    static const engine::Collider* PieceAt(float x, float y, float z);
    // Ground narrower than this is a narrow piece (the full track is 14 wide).
    static constexpr float kNarrowPieceWidth = 10.f;
    // How far either side of a bot's line ground must reach to count as under it.
    static constexpr float kPieceLineMargin = 1.5f;
    // The wanted direction toward a PieceAhead target: the straight line to it plus a sideways
    // pull that fades over the last two units across (the form a magnetizer zone pulls with, so
    // the bot's slight heading still moves it across in time).
    static engine::Vec3 TowardPiece(engine::Vec3 position, engine::Vec3 target);

    // Sums the weighted directions into safeDirection and moves moveDirection halfway toward the
    // normalised sum scaled by resultSpeed / 10 (zero when every weight is zero).
    static void ChooseDirection(const std::vector<engine::Vec3>& dirs, const std::vector<float>& targets,
                                const std::vector<float>& obstacles, std::vector<engine::Vec3>& calculated,
                                engine::Vec3& safeDirection, engine::Vec3& moveDirection, float resultSpeed);
};

}  // namespace game
