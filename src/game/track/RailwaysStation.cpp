#include "game/track/RailwaysStation.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/content/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/time/Time.h"
#include "game/audio/GameSounds.h"
#include "game/bots/BotRace.h"
#include "game/bots/BotRunner.h"
#include "game/runner/BaseRunner.h"
#include "game/runner/PlayerRunner.h"
#include "game/track/PickupStats.h"

namespace game {

namespace {

// Tells the station which runners its cars run into.
class TrainCar : public engine::Component {
    ENGINE_COMPONENT(TrainCar)
public:
    engine::Ref<RailwaysStation> station;
    void OnCollisionEnter(const engine::Collision& collision) override {
        RailwaysStation* s = station.Get();
        if (!s || !collision.gameObject) return;
        if (BaseRunner* r = collision.gameObject->GetComponent<BaseRunner>()) s->NoteHit(*r);
    }
};

// How a car looks: its own material, kept when it is made, so a train built with no material
// to choose from shows the cars as they were made; and its renderers, switched to show or hide
// it (the car itself stays active, see RailwaysStation.h). `hit` is the copy of the car in the
// train's body, which runners run into.
class TrainCarLook : public engine::Component {
    ENGINE_COMPONENT(TrainCarLook)
public:
    std::shared_ptr<engine::Material> own;
    std::vector<engine::Ref<engine::MeshRenderer>> renderers;
    engine::Ref<engine::GameObject> hit;
    bool locomotive = false;
    bool shown = true;

    void Show(bool on) {
        if (shown == on) return;
        shown = on;
        for (auto& r : renderers)
            if (engine::MeshRenderer* mr = r.Get()) mr->SetEnabled(on);
    }
};

// On a train's root: its body, and whether the body is parked rather than on the train.
class TrainLink : public engine::Component {
    ENGINE_COMPONENT(TrainLink)
public:
    engine::Ref<engine::GameObject> body;
    bool parked = true;
    // Where this train's body waits: a place of its own, so that parked bodies never overlap
    // (two bodies lying in each other keep their pair under test step after step).
    int parkSlot = 0;
    // The running train's list (root first, then the cars still on the line), kept with room
    // for every car so a run fills it without allocating.
    std::shared_ptr<RailwaysStation::Train> cars;
};

// The runner's name in the race report: the player, or the bot's name for the whole race.
std::string ReportName(const BaseRunner& r) {
    if (dynamic_cast<const PlayerRunner*>(&r)) return "Player";
    if (const auto* bot = dynamic_cast<const BotRunner*>(&r); bot && !bot->raceName.empty()) return bot->raceName;
    return r.gameObject()->name;
}

// "Beyond" a pivot: on the side its forward points to.
bool Beyond(const engine::Transform& pivot, engine::Vec3 p) {
    return glm::dot(p - pivot.position(), pivot.forward()) > 0.f;
}

engine::MeshRenderer* CarRenderer(engine::GameObject* car) {
    if (auto* r = car->GetComponent<engine::MeshRenderer>()) return r;
    return car->GetComponentInChildren<engine::MeshRenderer>(true);
}

void ShowCar(engine::GameObject* car, bool on) {
    if (auto* look = car ? car->GetComponent<TrainCarLook>() : nullptr) look->Show(on);
}

// Where a finished train waits for its next run: far below the line, where its cars' bodies fall
// asleep and no ray or sweep of the race reaches them.
constexpr float kParkDepth = 5000.f;
// Between two parked train bodies, one under the other: more than a car is high.
constexpr float kParkSpacing = 20.f;

}  // namespace

void RailwaysStation::Bind(engine::SettingsBinder& b) {
    b("showCommonSettings", showCommonSettings)("wagonTemplate", wagonTemplate)(
        "locomotiveTemplate", locomotiveTemplate)("railTemplate", railTemplate)("trainStartPivot", trainStartPivot)(
        "trainEndPivot", trainEndPivot)("tunelStart", tunelStart)("tunelEnd", tunelEnd)("railsDomain", railsDomain)(
        "trainsDomain", trainsDomain)("materials", materials)("singleRailLenght", singleRailLenght)(
        "railwayLenght", railwayLenght)("trainLenght", trainLenght)("trainSpeed", trainSpeed)(
        "timeToArriveNext", timeToArriveNext)("wansCount", wansCount)("reverse", reverse);
}

std::string RailwaysStation::ContentProblem() const {
    const engine::Transform* start = trainStartPivot.Get();
    const engine::Transform* end = trainEndPivot.Get();
    if (!start || !end || !trainsDomain) return "a station needs trainStartPivot, trainEndPivot and trainsDomain";
    if (!locomotiveTemplate) return "a station needs a locomotiveTemplate";
    if (wansCount < 1) return "wansCount counts the locomotive and must be at least 1";
    if (wansCount > 1 && !wagonTemplate) return "a station with wansCount above 1 needs a wagonTemplate";
    if (!(trainSpeed > 0.f) || !(timeToArriveNext > 0.f) || !(trainLenght > 0.f))
        return "trainSpeed, timeToArriveNext and trainLenght must be positive";
    // A train leaves only once its cars pass the end pivot; an end pivot behind the start, or one
    // facing against the travel, keeps every train for ever while a new one comes each interval.
    engine::Vec3 f = start->forward();
    if (glm::dot(end->position() - start->position(), f) <= 0.f)
        return "trainEndPivot lies behind trainStartPivot (it must lie ahead along the start pivot's forward)";
    if (glm::dot(end->forward(), f) <= 0.f)
        return "trainEndPivot faces against the direction of travel (its forward must point along the start "
               "pivot's forward)";
    return {};
}

void RailwaysStation::Start() {
    engine::Transform* domain = trainsDomain.Get();
    if (!domain) return;
    std::vector<engine::Transform*> leftovers(domain->children().begin(), domain->children().end());
    for (engine::Transform* t : leftovers) engine::Destroy(t->gameObject());
    if (!trainStartPivot || !trainEndPivot || !locomotiveTemplate) return;
    // Every train that can be on the line at once is built now, while the level loads: a car
    // made mid-race is a whole template instance (hundreds of allocations and a physics sync).
    const int cars = std::max(wansCount, 1);
    for (int i = TrainsInFlight(); i > 0; --i) {
        engine::GameObject* root = NewTrain();
        engine::Transform& bodyRoot = BodyOf(root)->transform();
        for (int c = 0; c < cars; ++c)
            if (!MakeCar(c == cars - 1, root->transform(), bodyRoot)) break;
        ParkTrain(root);
        // Its body joins the physics world when the train first runs, as a body made then would:
        // bodies added in another order lay out the broadphase otherwise, and the race, chaotic
        // as it is, would run differently from the same seed.
        bodyRoot.gameObject()->SetActive(false);
    }
}

int RailwaysStation::TrainsInFlight() const {
    const engine::Transform* start = trainStartPivot.Get();
    const engine::Transform* end = trainEndPivot.Get();
    if (!start || !end || !(trainSpeed > 0.f) || !(timeToArriveNext > 0.f)) return 1;
    // A train runs from a whole train's length behind the start pivot until its rear car passes
    // the end pivot; one leaves every timeToArriveNext and a fixed step (the timer's last step).
    const float run =
        (glm::length(end->position() - start->position()) + trainLenght * static_cast<float>(std::max(wansCount, 1))) /
        (10.f * trainSpeed);
    const float every = timeToArriveNext + engine::Time::fixedDeltaTime();
    return std::clamp(static_cast<int>(std::ceil(run / every)) + 1, 1, kMaxPreparedTrains);
}

bool RailwaysStation::IsShown(const engine::GameObject* car) {
    const TrainCarLook* look = car ? car->GetComponent<TrainCarLook>() : nullptr;
    return look ? look->shown && car->activeInHierarchy() : car && car->activeInHierarchy();
}

engine::Vec3 RailwaysStation::CalculateEndPosition() const {
    const engine::Transform& s = *trainStartPivot.Get();
    return s.position() + s.forward() * (railwayLenght - basePointsOffset) * Sign();
}

engine::Vec3 RailwaysStation::CalculateTrainEndPosition() const {
    const engine::Transform& s = *trainStartPivot.Get();
    return s.position() + s.forward() * trainLenght * static_cast<float>(wansCount) * Sign();
}

void RailwaysStation::FixedUpdate() {
    if (_timer <= 0.f) {
        _timer = timeToArriveNext;
        if (trainStartPivot && trainEndPivot && trainsDomain) StartRoutine(MoveTrain(BuildTrain()));
    } else {
        _timer -= engine::Time::fixedDeltaTime();
    }
}

engine::GameObject* RailwaysStation::MakeCar(bool locomotive, engine::Transform& root, engine::Transform& body) {
    const engine::TemplateRef& make = locomotive ? locomotiveTemplate : wagonTemplate;
    engine::GameObject* go = engine::Instantiate(make, &root);
    if (!go) return nullptr;
    ++carsMade_;
    // The car on the train is its models; what is hit is its copy in the train's body, one
    // kinematic body with the colliders of every car (a car's own body would be one more body to
    // move, bound and test against the zones every frame).
    std::vector<engine::Rigidbody*> bodies;
    go->GetComponentsInChildren(bodies, true);
    for (engine::Rigidbody* b : bodies) b->SetEnabled(false);
    std::vector<engine::Collider*> colliders;
    go->GetComponentsInChildren(colliders, true);
    for (engine::Collider* c : colliders) c->SetEnabled(false);
    auto* look = go->AddComponent<TrainCarLook>();
    look->locomotive = locomotive;
    if (auto* r = CarRenderer(go)) look->own = r->sharedMaterial;
    std::vector<engine::MeshRenderer*> renderers;
    go->GetComponentsInChildren(renderers, true);
    for (engine::MeshRenderer* r : renderers) look->renderers.emplace_back(r);

    // The copy keeps the template's colliders, tags and layers, and draws nothing.
    if (engine::GameObject* hit = engine::Instantiate(make, &body)) {
        bodies.clear();
        hit->GetComponentsInChildren(bodies, true);
        for (engine::Rigidbody* b : bodies) b->SetEnabled(false);
        renderers.clear();
        hit->GetComponentsInChildren(renderers, true);
        for (engine::MeshRenderer* r : renderers) r->SetEnabled(false);
        hit->AddComponent<TrainCar>()->station = this;
        look->hit = hit;
    }
    return go;
}

engine::Vec3 RailwaysStation::ParkPosition(int slot) const {
    const engine::Transform* start = trainStartPivot.Get();
    return (start ? start->position() : transform().position()) -
           engine::Vec3(0.f, kParkDepth + kParkSpacing * static_cast<float>(slot), 0.f);
}

void RailwaysStation::ParkTrain(engine::GameObject* root) {
    if (!root) return;
    for (engine::Transform* t : root->transform().children()) ShowCar(t->gameObject(), false);
    // Parked trains wait under the station, so the domain holds only the trains on the line.
    root->transform().SetParent(&transform(), false);
    root->transform().SetPosition(ParkPosition(0));
    if (auto* link = root->GetComponent<TrainLink>()) {
        if (engine::GameObject* body = link->body.Get()) body->transform().SetPosition(ParkPosition(link->parkSlot));
        link->parked = true;
    }
    rootPool_.emplace_back(root);
}

engine::GameObject* RailwaysStation::BodyOf(const engine::GameObject* trainRoot) {
    const TrainLink* link = trainRoot ? trainRoot->GetComponent<TrainLink>() : nullptr;
    return link ? link->body.Get() : nullptr;
}

bool RailwaysStation::RunnerNear(const engine::GameObject& root) const {
    const std::vector<engine::Ref<BaseRunner>>* runners = BotRace::Runners();
    const engine::Transform* start = trainStartPivot.Get();
    if (!runners || !start) return true;
    // The line of the cars, laid from the root along the start pivot's forward.
    const engine::Vec3 f = start->forward();
    const float cars = static_cast<float>(root.transform().children().size());
    const engine::Vec3 a = root.transform().position() - f * (0.5f * trainLenght);
    const engine::Vec3 ab = f * (trainLenght * cars);
    const float len2 = glm::dot(ab, ab);
    for (const auto& ref : *runners) {
        const BaseRunner* r = ref.Get();
        if (!r) continue;
        const engine::Vec3 p = r->transform().position();
        const float t = len2 > 0.f ? std::clamp(glm::dot(p - a, ab) / len2, 0.f, 1.f) : 0.f;
        const engine::Vec3 d = p - (a + ab * t);
        if (glm::dot(d, d) < kPhysicsReach * kPhysicsReach) return true;
    }
    return false;
}

void RailwaysStation::FollowTrain(engine::GameObject& root) {
    auto* link = root.GetComponent<TrainLink>();
    engine::GameObject* body = link ? link->body.Get() : nullptr;
    if (!body) return;
    if (RunnerNear(root)) {
        body->transform().SetPositionAndRotation(root.transform().position(), root.transform().rotation());
        link->parked = false;
    } else if (!link->parked) {
        body->transform().SetPosition(ParkPosition(link->parkSlot));
        link->parked = true;
    }
}

void RailwaysStation::SetCarMaterial(engine::GameObject* car, const std::shared_ptr<engine::Material>& material) {
    engine::MeshRenderer* r = CarRenderer(car);
    if (!r) return;
    if (material) {
        r->sharedMaterial = material;
    } else if (auto* look = car->GetComponent<TrainCarLook>()) {
        r->sharedMaterial = look->own;
    }
}

engine::GameObject* RailwaysStation::NewTrain() {
    const int cars = std::max(wansCount, 1);
    // Made under the domain, whose list of children so grows to hold every train the station
    // prepares before they are parked, and takes them back without allocating.
    engine::GameObject* root = engine::GameObject::Create("Train", trainsDomain.Get());
    engine::GameObject* body = engine::GameObject::Create("Train body", &transform());
    body->AddComponent<engine::Rigidbody>()->SetIsKinematic(true);
    auto* link = root->AddComponent<TrainLink>();
    link->body = body;
    link->parkSlot = trainsMade_++;
    link->cars = std::make_shared<Train>();
    link->cars->reserve(static_cast<size_t>(cars) + 1);
    body->transform().SetPosition(ParkPosition(link->parkSlot));
    return root;
}

std::shared_ptr<RailwaysStation::Train> RailwaysStation::BuildTrain() {
    const int cars = std::max(wansCount, 1);
    const engine::Transform& start = *trainStartPivot.Get();
    const float s = Sign();

    // A parked train of the same make-up runs again as it is: its cars are still its children.
    engine::GameObject* root = nullptr;
    while (!rootPool_.empty() && !root) {
        root = rootPool_.back().Get();
        rootPool_.pop_back();
        if (root && (static_cast<int>(root->transform().children().size()) != cars || !BodyOf(root))) {
            if (engine::GameObject* body = BodyOf(root)) engine::Destroy(body);
            engine::Destroy(root);
            root = nullptr;
        }
    }
    if (!root) root = NewTrain();
    root->transform().SetParent(trainsDomain.Get(), false);
    auto* link = root->GetComponent<TrainLink>();
    std::shared_ptr<Train> train = link->cars;
    train->clear();
    engine::Transform& bodyRoot = BodyOf(root)->transform();
    bodyRoot.gameObject()->SetActive(true);
    // Back along the start pivot's own forward by the train's length, so the whole train starts
    // behind the pivot, inside the tunnel, however the crossing is turned. The world's forward
    // would do only for a crossing laid along z: turned 90 degrees, the train would start beside
    // the pivot and be pulled onto the line past it, every car shown at once.
    root->transform().SetPosition(start.position() - start.forward() * trainLenght * static_cast<float>(wansCount) * s);
    root->transform().SetLocalRotation(engine::Quat(1.f, 0.f, 0.f, 0.f));
    root->SetActive(true);
    train->emplace_back(root);

    std::shared_ptr<engine::Material> material;
    if (!materials.empty())
        material = materials[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(materials.size())))];

    engine::Vec3 p = root->transform().position();
    auto place = [&](int index, bool locomotive) -> engine::GameObject* {
        const auto& kids = root->transform().children();
        engine::GameObject* car = static_cast<size_t>(index) < kids.size()
                                      ? kids[static_cast<size_t>(index)]->gameObject()
                                      : MakeCar(locomotive, root->transform(), bodyRoot);
        if (!car) return nullptr;
        car->transform().SetPosition(p);
        car->transform().SetLocalRotation(engine::Quat(1.f, 0.f, 0.f, 0.f));
        // Its copy in the body, placed on the body as the car is on the train.
        if (auto* look = car->GetComponent<TrainCarLook>())
            if (engine::GameObject* hit = look->hit.Get()) {
                hit->transform().SetLocalPosition(car->transform().localPosition());
                hit->transform().SetLocalRotation(car->transform().localRotation());
            }
        ShowCar(car, locomotive);
        SetCarMaterial(car, material);
        train->emplace_back(car);
        p += start.forward() * trainLenght;
        return car;
    };
    for (int i = 0; i < cars - 1; ++i)
        if (!place(i, false)) break;
    place(cars - 1, true);
    return train;
}

engine::Routine RailwaysStation::MoveTrain(std::shared_ptr<Train> train) {
    ++running_;
    size_t k = train->size() - 1;
    StartRoutine(TrainShowWans(train));
    // The horn as the locomotive comes out, and the rumble riding with the train until its last
    // car is taken away (the root is pooled, not destroyed, so the loop is stopped here).
    engine::VoiceHandle rumble;
    if (engine::GameObject* loco = train->back().Get()) GameSounds::Play(Sfx::TrainHorn, loco->transform().position());
    if (engine::GameObject* root = (*train)[0].Get()) rumble = GameSounds::Loop(Sfx::TrainRumble, root->transform());
    // A train still short of the end pivot long after it should have passed it is stuck (the
    // pivots were moved at run time): said once per station.
    const engine::Transform* startPivot = trainStartPivot.Get();
    const engine::Transform* endPivot = trainEndPivot.Get();
    const float distance = startPivot && endPivot ? glm::length(endPivot->position() - startPivot->position()) : 0.f;
    const float expected = (distance + trainLenght * static_cast<float>(wansCount)) / (10.f * trainSpeed);
    float age = 0.f;
    for (;;) {
        if (train->size() < 2) {
            engine::Audio::Stop(rumble);
            ParkTrain((*train)[0].Get());
            train->clear();
            --running_;
            co_return;
        }
        const float dt = engine::Time::deltaTime();
        age += dt;
        if (engine::GameObject* root = (*train)[0].Get(); root && trainStartPivot) {
            root->transform().SetPosition(root->transform().position() +
                                          trainStartPivot->forward() * trainSpeed * 10.f * dt);
            FollowTrain(*root);
        }
        co_await engine::WaitEndOfFrame();
        if (engine::Transform* end = trainEndPivot.Get()) {
            engine::GameObject* car = k < train->size() ? (*train)[k].Get() : nullptr;
            if (car && Beyond(*end, car->transform().position())) {
                ShowCar(car, false);
                train->erase(train->begin() + static_cast<long>(k));
                --k;
            } else if (!car && k < train->size()) {
                train->erase(train->begin() + static_cast<long>(k));  // destroyed from outside
                --k;
            }
        }
        if (!warnedStuck_ && age > 2.f * expected + 5.f) {
            warnedStuck_ = true;
            engine::Log::Warning(
                "{}: a train has not passed trainEndPivot {:.0f} s after leaving; it stays until it does",
                gameObject()->name, age);
        }
        co_await engine::NextFrame();
    }
}

engine::Routine RailwaysStation::TrainShowWans(std::shared_ptr<Train> train) {
    size_t k = train->size() - 1;
    while (k >= 1) {
        if (train->size() < 2) break;  // the train has left (its list is kept for its next run)
        if (k >= train->size()) k = train->size() - 1;
        engine::GameObject* car = (*train)[k].Get();
        engine::Transform* start = trainStartPivot.Get();
        if (!start) co_return;
        if (car && Beyond(*start, car->transform().position())) {
            ShowCar(car, true);
            --k;
        } else if (!car) {
            --k;
        }
        co_await engine::NextFrame();
    }
}

void RailwaysStation::NoteHit(BaseRunner& runner) {
    if (counted_.count(runner.Id)) return;
    for (const auto& h : hits_)
        if (h.Get() == &runner) return;
    hits_.emplace_back(&runner);
}

void RailwaysStation::LateUpdate() {
    if (hits_.empty()) return;
    // The runner's own collision handler decides whether the hit kills (invincibility, a
    // vehicle); by now it has run.
    for (auto& h : hits_)
        if (BaseRunner* r = h.Get(); r && r->isDead && counted_.insert(r->Id).second)
            PickupStats::AddTrainDeath(ReportName(*r));
    hits_.clear();
}

void RailwaysStation::GenerateRailway() {
    engine::Transform* start = trainStartPivot.Get();
    engine::Transform* end = trainEndPivot.Get();
    engine::Transform* rails = railsDomain.Get();
    if (!start || !end || !rails) return;
    std::vector<engine::Transform*> old(rails->children().begin(), rails->children().end());
    for (engine::Transform* t : old) engine::DestroyImmediate(t->gameObject());
    end->SetPosition(CalculateEndPosition());
    if (engine::Transform* far = tunelEnd.Get())
        far->SetPosition(end->position() + start->forward() * baseEndTonelOffset);
    const float h = glm::length(end->position() - start->position());
    const int piece = static_cast<int>(singleRailLenght);
    if (piece <= 0 || !railTemplate) return;
    const int m = static_cast<int>(h) / piece;
    auto place = [&](engine::Vec3 at) {
        if (engine::GameObject* r = engine::Instantiate(railTemplate, rails)) {
            r->transform().SetPosition(at);
            r->transform().SetLocalRotation(engine::Quat(1.f, 0.f, 0.f, 0.f));
        }
    };
    if (m == 1) {
        place((start->position() + end->position()) * 0.5f);
        return;
    }
    const engine::Vec3 from = start->position() + start->forward() * singleRailLenght * 0.5f;
    for (int i = 0; i < m; ++i)
        place(from + (end->position() - from) * (static_cast<float>(i) / static_cast<float>(m)));
}

}  // namespace game
