// A railway crossing: on a timer it assembles a train of wagons behind a locomotive, runs it in a
// straight line from the start pivot (inside a tunnel mouth) to the end pivot, shows the cars as
// they come out past the start and takes them away as they pass the end. Trains touch runners
// only through their cars' colliders and tags. Trains are pooled whole: the station builds every
// train that can be on the line at once when it starts, and a train that has left waits, parked
// far below the line under the station, to run again as the next one; a running station makes
// new cars only while more trains overlap than it foresaw (pivots moved at run time). A car stays active all its life;
// it is shown and hidden by its renderers (moving bodies in and out of the world every time a car came out of the
// tunnel or left cost a full physics sync and several heap allocations a frame). What runners run into is the train's
// body: one kinematic body beside the train's models, with a copy of each car's colliders, that rides with the train
// only while a runner is within kPhysicsReach of it and otherwise waits parked below the line. Most of a train's run is
// far from every runner (in the tunnels, out along the line); a body moving there would be synced, re-posed and
// re-bounded every frame, and would crowd the broadphase tree the bots' scans walk, for nothing any runner could meet.
#pragma once
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/content/SettingsBinder.h"
#include "engine/core/Component.h"
#include "engine/core/Guid.h"
#include "engine/render/Material.h"
#include "engine/render/RenderBind.h"
#include "engine/routine/Routine.h"

namespace game {

class BaseRunner;

class RailwaysStation : public engine::Component {
    ENGINE_COMPONENT(RailwaysStation)
public:
    using Train = std::vector<engine::Ref<engine::GameObject>>;

    bool showCommonSettings = false;
    engine::TemplateRef wagonTemplate;
    engine::TemplateRef locomotiveTemplate;
    engine::TemplateRef railTemplate;
    engine::Ref<engine::Transform> trainStartPivot;
    engine::Ref<engine::Transform> trainEndPivot;
    engine::Ref<engine::Transform> tunelStart, tunelEnd;
    engine::Ref<engine::Transform> railsDomain;
    engine::Ref<engine::Transform> trainsDomain;
    std::vector<std::shared_ptr<engine::Material>> materials;
    float singleRailLenght = 0.f;
    float railwayLenght = 0.f;
    float trainLenght = 0.f;
    float trainSpeed = 0.f;
    float timeToArriveNext = 0.f;
    int wansCount = 0;
    bool reverse = false;
    int _lastLenght = 0;
    static constexpr float basePointsOffset = -1500.f;
    static constexpr float baseEndTonelOffset = -680.f;
    float _timer = 0.f;

    void Bind(engine::SettingsBinder& b) override;
    std::string ContentProblem() const override;
    void Start() override;
    void FixedUpdate() override;
    void LateUpdate() override;

    engine::Vec3 CalculateEndPosition() const;
    engine::Vec3 CalculateTrainEndPosition() const;
    // Authoring: lays the rails between the pivots and moves the end pivot and far tunnel into
    // place. Not called while the game runs (the tools' railway command calls it).
    void GenerateRailway();
    std::shared_ptr<Train> BuildTrain();
    engine::Routine MoveTrain(std::shared_ptr<Train> train);
    engine::Routine TrainShowWans(std::shared_ptr<Train> train);

    // Trains running now, and cars instantiated over the station's life (the pool's size).
    int runningTrains() const { return running_; }
    // Whether a car of a train is shown: out of the tunnel and not yet past the end.
    static bool IsShown(const engine::GameObject* car);
    int carsInstantiated() const { return carsMade_; }
    // A car hit a runner: counted as a train death if the runner dies of it.
    void NoteHit(BaseRunner& runner);
    // The train's body (see above) rides with the train while a runner is this close to the line
    // of its cars: beyond the bots' sight (they steer round a train they see) by a margin that
    // no runner covers in a frame. Without a race session there is no list of runners to ask,
    // and the body always rides.
    static constexpr float kPhysicsReach = 80.f;
    // The body of a train (the root BuildTrain returns as element 0): null for none.
    static engine::GameObject* BodyOf(const engine::GameObject* trainRoot);

private:
    float Sign() const { return reverse ? -1.f : 1.f; }
    engine::GameObject* MakeCar(bool locomotive, engine::Transform& root, engine::Transform& body);
    // A train's root with its body and no cars yet.
    engine::GameObject* NewTrain();
    // How many trains can be on the line at once (the pool built when the station starts).
    int TrainsInFlight() const;
    // A bound on the prepared trains, for a line far longer than the interval between trains.
    static constexpr int kMaxPreparedTrains = 16;
    void ParkTrain(engine::GameObject* root);
    // Puts the train's body on the train when a runner is within reach, parks it otherwise.
    void FollowTrain(engine::GameObject& root);
    bool RunnerNear(const engine::GameObject& root) const;
    engine::Vec3 ParkPosition(int slot) const;
    void SetCarMaterial(engine::GameObject* car, const std::shared_ptr<engine::Material>& material);

    std::vector<engine::Ref<engine::GameObject>> rootPool_;
    int running_ = 0;
    int carsMade_ = 0;
    int trainsMade_ = 0;
    bool warnedStuck_ = false;
    std::vector<engine::Ref<BaseRunner>> hits_;
    std::set<engine::Guid> counted_;
};

}  // namespace game
