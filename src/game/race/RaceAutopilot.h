// Plays levels without a person: touches and drags the steering panel like a finger would,
// choosing the heading from physics look-ahead (obstacles and ground edges), completes each
// finished level and loads the next. It also writes the per-level result lines of
// `--levels N` and `--race-report FILE`, and quits when N levels are done.
#pragma once
#include <fstream>
#include <string>
#include <vector>

#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "game/race/RaceAutopilotGround.h"
#include "game/race/RaceReport.h"

namespace game {

class PlayerRespawn;
class PlayerRunner;
class PlayerPanelControl;
class VictoryScreen;

class RaceAutopilot : public engine::Component {
    ENGINE_COMPONENT(RaceAutopilot)
public:
    bool steer = false;       // drive the panel (--autopilot)
    int levelsToPlay = 0;     // quit after this many (--levels N); 0 = keep going
    std::string reportPath;   // --race-report FILE
    float touchDelay = 0.5f;  // game seconds after a level (or a respawn) before the finger goes down
    // After the finish the autopilot waits for the victory screen and presses its Next once the
    // screen has been up `victoryWait` game seconds, as a player would. Should the screen not come
    // up within `finishWait` game seconds of the finish, it completes the level itself (logged).
    float victoryWait = 1.f;
    float finishWait = 10.f;
    float levelTimeout = 300.f;  // game seconds after the first touch before a level counts as failed
    // The pointer space the autopilot's finger moves in (the canvas's reference size).
    static constexpr float kPanelSpaceWidth = 1080.f;
    static constexpr float kPanelSpaceHeight = 1920.f;
    // Look-ahead of the steering.
    float lookAhead = 70.f;
    float headingStep = 7.5f;
    float maxHeading = 37.5f;
    // Pickups (coins, rings, pads, rockets, springs, vehicles): the steering leans toward the
    // nearest one ahead within `pickupReach` whose way there is clear, as long as the track runs
    // on clear `pickupClearance` straight past it, by `pickupPreference` units of free distance
    // (0 = never).
    float pickupReach = 45.f;
    float pickupClearance = 15.f;
    float pickupPreference = 15.f;
    // Two coins of a row at most this far apart are both taken from between them.
    static constexpr float kCoinPairGap = 3.f;

    // Heading (degrees) the steering would choose for `runner` now.
    float ChooseHeading(const PlayerRunner& runner) const;
    // ±maxHeading toward the nearer end of a block the runner is pressed against (0 when none).
    float EscapeHeading(const PlayerRunner& runner) const;
    int levelsPlayed() const { return levelsPlayed_; }
    // Notes the pickups standing in the scene now (done by itself on each new runner's first
    // touch, since pickups taken or switched off by then are skipped as the race goes on).
    void CollectPickups();
    // The heading (degrees) toward the pickup the steering would make for now, if there is one.
    bool PickupHeading(const PlayerRunner& runner, float& heading, float& distance) const;

    void Bind(engine::SettingsBinder& b) override;
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void BeginLevel(PlayerRespawn& session);
    void Drive(PlayerPanelControl& panel, PlayerRunner& runner);
    // `victory`: the screen whose Next completes the level and loads the next one.
    void EndLevel(bool finished, VictoryScreen* victory = nullptr);
    void WriteResult();
    float FreeDistance(const PlayerRunner& runner, float heading) const;
    // The look-ahead in its parts: the obstacle sweep along a heading (from a start pulled back
    // by kSweepBackOff, since a sweep does not see what its box overlaps where it starts: from the
    // runner itself a block it is pressed against would read as open track), the room that sweep's
    // hit leaves (distances counted from `pos`), and that room cut short at the first edge.
    static constexpr float kSweepBackOff = 1.5f;
    engine::BoxcastCommand Sweep(const PlayerRunner& runner, engine::Vec3 pos, bool inAir, float heading,
                                 float range) const;
    static float Blocked(const engine::RaycastHit& hit, float range);
    float RoomPastEdges(const PlayerRunner& runner, engine::Vec3 pos, bool inAir, float heading, float free) const;
    mutable std::vector<engine::BoxcastCommand> sweeps_;
    mutable std::vector<engine::RaycastHit> sweepHits_;
    // Layers whose colliders never block a runner's way (runners, knocked-away props).
    static uint32_t PassableLayers();
    mutable uint32_t passable_ = 0;  // PassableLayers() for the look-ahead of this frame
    mutable GroundBoxesBelow knownGround_;
    // The same look-ahead from `pos` (the runner's own, a point on a planned turn, or a pickup),
    // at most `range` (`inAir`: `pos` is over the ground).
    float FreeDistanceFrom(const PlayerRunner& runner, engine::Vec3 pos, bool inAir, float heading, float range) const;
    struct Pickup {
        engine::Ref<engine::Collider> trigger;
        engine::Vec3 position{0.f};
        bool vehicle = false;
        bool coin = false;
    };
    bool Live(const Pickup& p) const;
    std::vector<Pickup> pickups_;  // by z
    // Notes finishes as they happen (finish time and order) for the race report.
    void TrackField(PlayerRespawn& session, float now);
    void BuildField(PlayerRespawn& session);
    FieldEntry& Entry(const std::string& name, bool player);

    bool active_ = false;
    engine::Ref<PlayerRespawn> session_;
    engine::Ref<PlayerRunner> touchedRunner_;
    float sessionSeenAt_ = 0.f;
    float runnerSeenAt_ = 0.f;
    float firstTouchAt_ = -1.f;
    float finishedAt_ = -1.f;
    float victoryShownAt_ = -1.f;
    float smoothedHeading_ = 0.f;
    bool fingerDown_ = false;
    bool levelDone_ = false;
    LevelResult current_;
    int levelsPlayed_ = 0;
    engine::Ref<PlayerRunner> seenRunner_;
    std::vector<FieldEntry> field_;
    int finishCount_ = 0;
    int startRunners_ = 0;
    std::ofstream report_;
    int sdkObserver_ = 0;
};

}  // namespace game
