// Casts every ray requested during a frame in one batched parallel query after the frame's
// updates, then hands each hit to its requester and fires OnCasted, all on the main thread.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/physics/Physics.h"
#include "game/bots/RayReceiver.h"

namespace game {

class GlobalRaycast : public engine::Component {
    ENGINE_COMPONENT(GlobalRaycast)
public:
    static engine::Ref<GlobalRaycast> Instance;

    std::vector<std::shared_ptr<RayReceiver>> _dataToProcess;
    int _jobsCount = 1;
    std::vector<std::function<void()>> OnCasted;

    void Awake() override;
    void OnDestroy() override;

    // Queues a request for this frame's batch; a request made while the batch hands out its
    // results goes into the next frame's.
    void EnqueueData(std::shared_ptr<RayReceiver> receiver);
    void AddActionOnCasted(std::function<void()> action);

    // The batch of the frame (the engine runs it after every frame's updates).
    void Cast();

private:
    std::vector<engine::RaycastCommand> commands_;
    std::vector<engine::RaycastHit> hits_;
};

}  // namespace game
