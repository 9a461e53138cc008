#include "engine/core/DrawnPose.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/time/Time.h"

namespace engine {

// One interpolated transform: the last two fixed-step world poses and what tells a move outside
// the step (the hierarchy stamp and parent the last capture saw).
struct DrawnPoseEntry {
    Transform* transform = nullptr;
    size_t index = 0;  // in Entries()
    int users = 0;
    Vec3 previousPosition{0.f}, currentPosition{0.f};
    Quat previousRotation{1.f, 0.f, 0.f, 0.f}, currentRotation{1.f, 0.f, 0.f, 0.f};
    bool captured = false;     // current pose holds a step's pose
    bool hasPrevious = false;  // previous pose too (else it is drawn at its true pose)
    bool snap = false;         // the next capture starts over from the pose it finds
    uint64_t stamp = 0;        // HierarchyStamp() right after the capture
    const Transform* parent = nullptr;
};

namespace {
std::vector<std::unique_ptr<DrawnPoseEntry>>& Entries() {
    static std::vector<std::unique_ptr<DrawnPoseEntry>> list;
    return list;
}
// Entries of transforms no longer drawn between steps, kept for the next one (objects are
// switched off and on again all race long). Capped so a burst does not pin its peak.
std::vector<std::unique_ptr<DrawnPoseEntry>>& FreeEntries() {
    static std::vector<std::unique_ptr<DrawnPoseEntry>> list;
    return list;
}
constexpr size_t kKeptFreeEntries = 256;
bool g_enabled = true;

// The rigid move from the true to the drawn pose of one entry: drawn(p) = drawnPos + dq·(p − truePos).
struct Move {
    Vec3 truePosition{0.f};
    Vec3 drawnPosition{0.f};
    Quat rotation{1.f, 0.f, 0.f, 0.f};
};

// The nearest interpolated transform at or above `t` and its move this frame; false when `t` is
// drawn at its true pose.
bool FindMove(const Transform& t, Move& move) {
    if (!g_enabled || Entries().empty()) return false;
    for (const Transform* p = &t; p; p = p->parent()) {
        const DrawnPoseEntry* e = DrawnPose::EntryOf(*p);
        if (!e) continue;
        // The nearest one decides: its poses already carry whatever moves it.
        if (!e->hasPrevious || p->HierarchyStamp() != e->stamp) return false;
        float a = DrawnPose::Fraction();
        Vec3 pos = glm::mix(e->previousPosition, e->currentPosition, a);
        Quat rot = math::Slerp(e->previousRotation, e->currentRotation, a);
        if (pos == e->currentPosition && rot == e->currentRotation) return false;
        move.truePosition = e->currentPosition;
        move.drawnPosition = pos;
        move.rotation = glm::normalize(rot * glm::inverse(e->currentRotation));
        return true;
    }
    return false;
}

void Capture(DrawnPoseEntry& e) {
    Transform& t = *e.transform;
    Vec3 p = t.position();
    Quat q = t.rotation();
    if (!e.captured || e.snap || e.parent != t.parent()) {
        e.previousPosition = p;
        e.previousRotation = q;
    } else {
        e.previousPosition = e.currentPosition;
        e.previousRotation = e.currentRotation;
    }
    e.currentPosition = p;
    e.currentRotation = q;
    e.captured = e.hasPrevious = true;
    e.snap = false;
    e.stamp = t.HierarchyStamp();
    e.parent = t.parent();
}
}  // namespace

void DrawnPose::Add(Transform& t) {
    if (DrawnPoseEntry* e = t.drawnPose_) {
        ++e->users;
        return;
    }
    auto& list = Entries();
    auto& free = FreeEntries();
    std::unique_ptr<DrawnPoseEntry> e;
    if (!free.empty()) {
        e = std::move(free.back());
        free.pop_back();
        *e = DrawnPoseEntry{};
    } else {
        e = std::make_unique<DrawnPoseEntry>();
    }
    e->transform = &t;
    e->index = list.size();
    e->users = 1;
    t.drawnPose_ = e.get();
    list.push_back(std::move(e));
}

void DrawnPose::Forget(Transform& t) {
    DrawnPoseEntry* e = t.drawnPose_;
    if (!e) return;
    t.drawnPose_ = nullptr;
    auto& list = Entries();
    size_t i = e->index;
    std::unique_ptr<DrawnPoseEntry> gone = std::move(list[i]);
    if (i + 1 != list.size()) {
        list[i] = std::move(list.back());
        list[i]->index = i;
    }
    list.pop_back();
    if (auto& free = FreeEntries(); free.size() < kKeptFreeEntries) free.push_back(std::move(gone));
}

void DrawnPose::Remove(Transform& t) {
    DrawnPoseEntry* e = t.drawnPose_;
    if (!e) return;
    if (--e->users <= 0) Forget(t);
}

bool DrawnPose::IsInterpolated(const Transform& t) { return t.drawnPose_ != nullptr; }
const DrawnPoseEntry* DrawnPose::EntryOf(const Transform& t) { return t.drawnPose_; }

void DrawnPose::Reset(Transform& t) {
    if (DrawnPoseEntry* e = t.drawnPose_) {
        e->hasPrevious = false;
        e->snap = true;
    }
}

float DrawnPose::Fraction() {
    const TimeState& s = Time::State();
    if (s.inFixedTimeStep || s.fixedDeltaTime <= 0.f) return 1.f;
    return math::Clamp01(static_cast<float>(s.fixedAccumulator / s.fixedDeltaTime));
}

bool DrawnPose::Offset(const Transform& t, Mat4& offset) {
    Move m;
    if (!FindMove(t, m)) return false;
    offset = glm::translate(Mat4(1.f), m.drawnPosition) * glm::mat4_cast(m.rotation) *
             glm::translate(Mat4(1.f), -m.truePosition);
    return true;
}

Mat4 DrawnPose::Matrix(const Transform& t) {
    Mat4 offset;
    return Offset(t, offset) ? offset * t.localToWorldMatrix() : t.localToWorldMatrix();
}

Vec3 DrawnPose::Position(const Transform& t) {
    Move m;
    Vec3 p = t.position();
    return FindMove(t, m) ? m.drawnPosition + m.rotation * (p - m.truePosition) : p;
}

Quat DrawnPose::Rotation(const Transform& t) {
    Move m;
    Quat q = t.rotation();
    return FindMove(t, m) ? glm::normalize(m.rotation * q) : q;
}

void DrawnPose::SetEnabled(bool on) { g_enabled = on; }
bool DrawnPose::enabled() { return g_enabled; }
size_t DrawnPose::count() { return Entries().size(); }

void DrawnPose::BeginFixedSteps() {
    for (auto& e : Entries())
        if (e->captured && e->transform->HierarchyStamp() != e->stamp) e->snap = true;
}

void DrawnPose::EndFixedStep() {
    for (auto& e : Entries()) Capture(*e);
}

}  // namespace engine
