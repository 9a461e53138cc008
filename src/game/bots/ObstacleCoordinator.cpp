/*
 * Answers radius queries over a fixed set of obstacle positions. Awake gathers the positions of
 * active marked objects and hands them to Build, which stores and indexes them; Scan searches that
 * index and turns the hits back into positions. The tree reads the stored vector in place, so
 * points and tree have to be replaced together, through Build.
 */
#include "game/bots/ObstacleCoordinator.h"

#include <nanoflann.hpp>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "game/bots/BotObstacleData.h"

namespace game {

namespace {
struct PointCloud {
    const std::vector<engine::Vec3>* points;
    size_t kdtree_get_point_count() const { return points->size(); }
    float kdtree_get_pt(size_t i, size_t dim) const { return (*points)[i][static_cast<int>(dim)]; }
    template <class B>
    bool kdtree_get_bbox(B&) const {
        // False tells nanoflann that no bounding box is at hand, so it computes one from the
        // points.
        return false;
    }
};
using KdTree =
    nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, PointCloud>, PointCloud, 3, uint32_t>;
}  // namespace

struct ObstacleCoordinator::Tree {
    PointCloud cloud;
    // Declared after cloud because the index keeps a reference to it and members are built in
    // declaration order.
    KdTree index;
    explicit Tree(const std::vector<engine::Vec3>* pts)
        : cloud{pts}, index(3, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10)) {
        index.buildIndex();
    }
};

engine::Ref<ObstacleCoordinator> ObstacleCoordinator::Instance;

ObstacleCoordinator::ObstacleCoordinator() = default;
ObstacleCoordinator::~ObstacleCoordinator() = default;

void ObstacleCoordinator::Awake() {
    std::vector<engine::Vec3> points;
    for (BotObstacleData* o : engine::FindObjectsOfType<BotObstacleData>())
        if (o->gameObject()->activeInHierarchy()) points.push_back(o->transform().position());
    Build(std::move(points));
    Instance = this;
}

void ObstacleCoordinator::OnDestroy() {
    if (Instance.Get() == this) Instance.Reset();
}

void ObstacleCoordinator::Build(std::vector<engine::Vec3> points) {
    // The old tree points into _obstacles, so it goes before the vector's contents are replaced.
    _container.reset();
    _obstacles = std::move(points);
    _container = std::make_unique<Tree>(&_obstacles);
}

std::vector<engine::Vec3> ObstacleCoordinator::Scan(engine::Vec3 position, float scanRadius) const {
    std::vector<engine::Vec3> out;
    // The negated comparison turns away a NaN radius as well as zero and negative ones.
    if (!_container || _obstacles.empty() || !(scanRadius > 0.f)) return out;
    const float query[3] = {position.x, position.y, position.z};
    // The L2 metric of the tree works on squared distances.
    nanoflann::SearchParams params;
    params.sorted = true;
    _container->index.radiusSearch(query, scanRadius * scanRadius, matches_, params);
    out.reserve(matches_.size());
    for (const auto& m : matches_) out.push_back(_obstacles[m.first]);
    matches_.clear();
    return out;
}

}  // namespace game
