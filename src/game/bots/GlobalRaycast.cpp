#include "game/bots/GlobalRaycast.h"

#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace game {

namespace {
// Runs the caster's batch after all per-frame updates, before the frame's destroys.
class GlobalRaycastSystem : public engine::EngineSystem {
public:
    void OnAfterLateUpdate() override {
        if (GlobalRaycast* caster = GlobalRaycast::Instance.Get()) caster->Cast();
    }
};
}  // namespace

engine::Ref<GlobalRaycast> GlobalRaycast::Instance;

void GlobalRaycast::Awake() {
    Instance = this;
    unsigned n = std::thread::hardware_concurrency();
    _jobsCount = n > 0 ? static_cast<int>(n) : 1;
    _dataToProcess.clear();
    engine::Engine& eng = engine::Engine::Current();
    if (!eng.GetSystem<GlobalRaycastSystem>()) eng.AddSystem<GlobalRaycastSystem>();
}

void GlobalRaycast::OnDestroy() {
    if (Instance.Get() == this) Instance.Reset();
}

void GlobalRaycast::EnqueueData(std::shared_ptr<RayReceiver> receiver) {
    if (receiver) _dataToProcess.push_back(std::move(receiver));
}

void GlobalRaycast::AddActionOnCasted(std::function<void()> action) {
    if (action) OnCasted.push_back(std::move(action));
}

void GlobalRaycast::Cast() {
    std::vector<std::shared_ptr<RayReceiver>> batch;
    batch.swap(_dataToProcess);
    const size_t n = batch.size();
    if (n > 0) {
        commands_.resize(n);
        for (size_t i = 0; i < n; ++i) {
            const RayReceiver& r = *batch[i];
            engine::RaycastCommand& c = commands_[i];
            c.from = r.ray.origin;
            c.direction = r.ray.direction;
            c.distance = r.distance;
            c.layerMask = r.layerMask;
            c.queryTriggerInteraction = engine::QueryTriggerInteraction::UseGlobal;
        }
        // One parallel query; each worker job takes at least n / processors commands.
        engine::Physics::RaycastBatch(commands_, hits_, static_cast<int>(n / static_cast<size_t>(_jobsCount)));
        for (size_t i = 0; i < n; ++i)
            if (hits_[i].collider) batch[i]->onReceive.Invoke(hits_[i]);
    }
    // The arrays keep their room for the next frame; the requests themselves are dropped.
    commands_.clear();
    hits_.clear();
    // A request made during this batch's callbacks waits for the next frame.
    auto casted = OnCasted;
    for (const auto& f : casted) f();
}

}  // namespace game
