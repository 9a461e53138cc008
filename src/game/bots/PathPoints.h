// Reading and copying a recorded path of safe positions: indices counted from the newest point
// and clamped to the list, so a short path answers every query with a point it holds.
#pragma once
#include <vector>

#include "engine/core/Math.h"

namespace game {

class PathPoints {
public:
    // The point `back` places before the end (n - back), clamped to 0 … n - 1; zero when empty.
    static engine::Vec3 FromEnd(const std::vector<engine::Vec3>& points, long back) {
        if (points.empty()) return engine::Vec3(0.f);
        long n = static_cast<long>(points.size());
        long i = n - back;
        if (i < 0) i = 0;
        if (i > n - 1) i = n - 1;
        return points[static_cast<size_t>(i)];
    }
    // What a replacement runner starts from: all points of a path shorter than 7, otherwise its
    // five newest. Both keep the recording order (newest last): every reader counts from the end,
    // so a reversed copy would make the newest point the one a runner comes back at after its
    // next quick death: the spot just before the hazard that killed it, again and again.
    static void CopyNewest(const std::vector<engine::Vec3>& from, std::vector<engine::Vec3>& to) {
        if (&from == &to) return;
        to.clear();
        if (from.size() < 7) {
            to = from;
            return;
        }
        to.assign(from.end() - 5, from.end());
    }
    // What a runner brought back at `at` starts from: the newest `keep` points of `from` that lie
    // at or behind it (in recording order), ending with `at` itself. The next respawn then
    // counts back from the point this runner started at, not from points ahead of it.
    static void CopyBehind(const std::vector<engine::Vec3>& from, engine::Vec3 at, size_t keep,
                           std::vector<engine::Vec3>& to) {
        if (&from == &to) return;
        to.clear();
        size_t end = from.size();
        while (end > 0 && from[end - 1].z > at.z) --end;
        size_t begin = end > keep ? end - keep : 0;
        to.assign(from.begin() + static_cast<long>(begin), from.begin() + static_cast<long>(end));
        if (to.empty() || to.back() != at) {
            if (to.size() >= keep && !to.empty()) to.erase(to.begin());
            to.push_back(at);
        }
    }
};

}  // namespace game
