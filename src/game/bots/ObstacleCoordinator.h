// Which marked obstacles lie near a point: the positions of every BotObstacleData in the scene
// when the coordinator is created, in a kd-tree answering radius queries.
#pragma once
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace game {

class ObstacleCoordinator : public engine::Component {
    ENGINE_COMPONENT(ObstacleCoordinator)
public:
    static engine::Ref<ObstacleCoordinator> Instance;

    ObstacleCoordinator();
    ~ObstacleCoordinator() override;

    std::vector<engine::Vec3> _obstacles;

    void Awake() override;
    void OnDestroy() override;

    // Builds the tree over these points (Awake does it over the scene's obstacles).
    void Build(std::vector<engine::Vec3> points);
    // The obstacles within scanRadius of position, nearest first.
    std::vector<engine::Vec3> Scan(engine::Vec3 position, float scanRadius) const;

    struct Tree;

private:
    std::unique_ptr<Tree> _container;
    // Reused between scans so a scan allocates only the array it returns.
    mutable std::vector<std::pair<uint32_t, float>> matches_;
};

}  // namespace game
