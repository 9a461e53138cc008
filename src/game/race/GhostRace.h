// The ghost of the best run: records the player at every fixed step from the first touch to the
// finish, keeps the recording when it beats the stored time of the level entry, and on the
// next attempt replays the stored run as a translucent runner on the "Ghost" layer (no
// colliders, so nothing touches it), interpolated between the recorded steps.
#pragma once
#include <optional>

#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "game/race/GhostRun.h"

namespace engine {
class Animator;
}

namespace game {

class PlayerRunner;

class GhostRace : public engine::Component {
    ENGINE_COMPONENT(GhostRace)
public:
    engine::TemplateRef ghostTemplate;
    engine::Color ghostColor{0.85f, 0.95f, 1.f, 0.55f};

    static engine::Ref<GhostRace> Instance;

    void Bind(engine::SettingsBinder& b) override;
    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void FixedUpdate() override;
    void Update() override;

    // The entry's best time (after this attempt's finish, if it was better), or < 0 when none.
    float bestTimeSeconds() const { return bestTime_; }
    // A stored ghost ran in this attempt.
    bool ghostRan() const { return ghost_.Get() != nullptr; }
    bool savedThisAttempt() const { return saved_; }
    // Game seconds since this attempt's first touch (the ghost's clock), < 0 before it.
    double attemptSeconds() const;
    engine::GameObject* ghost() const { return ghost_.Get(); }
    const std::optional<GhostRun>& stored() const { return stored_; }

    // The frame the recorder takes of a player runner: its model's pose and animation state.
    static GhostFrame Capture(const PlayerRunner& p);

    // An attempt at a level entry: loads its stored run and puts the ghost on the track (Start
    // does this for the level the level manager loaded).
    void BeginAttempt(int entry);
    // The player crossed the line `seconds` after the first touch: a better time than the
    // stored one keeps this attempt's recording.
    void Finish(float seconds);
    GhostRecorder& recorder() { return recorder_; }

private:
    int entry_ = -1;
    std::optional<GhostRun> stored_;
    float bestTime_ = -1.f;
    GhostRecorder recorder_;
    bool touched_ = false, finished_ = false, saved_ = false;
    double touchTime_ = 0.0;
    engine::Ref<engine::GameObject> ghost_;
    engine::Ref<engine::Animator> ghostAnimator_;
};

}  // namespace game
