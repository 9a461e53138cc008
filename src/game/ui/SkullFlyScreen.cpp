/*
 * Flies skull icons from a screen point to a target and calls back when they arrive. SpawnSkull
 * takes a spare skull or makes one, starts its tween and files a flight entry that holds the
 * callback. When the tween completes, LandOn finds the screen again and Land returns the skull to
 * the spares before running the callback. EndFlights makes later spawns call back at once, then
 * completes the flights still running.
 */
#include "game/ui/SkullFlyScreen.h"
#include "engine/core/Random.h"

#include <random>

#include "engine/content/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/tween/Tweens.h"
#include "game/ui/UIManager.h"
#include "game/ui/Utilities.h"

namespace game {

void SkullFlyScreen::Bind(engine::SettingsBinder& b) {
    UIScreen::Bind(b);
    b("skullTemplate", skullTemplate)("targetPosition", targetPosition);
}

void SkullFlyScreen::OnStart() {
    if (UIManager* m = manager.Get()) m->RegisterScreen<SkullFlyScreen>(this);
    flights_.reserve(2 * kSpareSkulls);
    spares_.reserve(2 * kSpareSkulls);
    const engine::Template* t = skullTemplate.get();
    for (int i = 0; t && i < kSpareSkulls; ++i) {
        engine::GameObject* skull =
            engine::Content::Get().Instantiate(*t, engine::Vec3(0.f), engine::Quat(1, 0, 0, 0), &transform());
        if (!skull) break;
        skull->SetActive(false);
        spares_.emplace_back(skull);
    }
}

engine::GameObject* SkullFlyScreen::TakeSkull() {
    // A spare may have been destroyed while it waited, so dead entries are dropped until a live
    // one turns up; a new skull is made once the list is empty.
    while (!spares_.empty()) {
        engine::GameObject* skull = spares_.back().Get();
        spares_.pop_back();
        if (skull && !skull->IsDestroying()) return skull;
    }
    const engine::Template* t = skullTemplate.get();
    engine::GameObject* skull =
        t ? engine::Content::Get().Instantiate(*t, engine::Vec3(0.f), engine::Quat(1, 0, 0, 0), &transform()) : nullptr;
    // Kept off until SpawnSkull has placed it and set its scale to zero, so it does not show at
    // the origin.
    if (skull) skull->SetActive(false);
    return skull;
}

void SkullFlyScreen::LandOn(const engine::Ref<engine::GameObject>& skullRef) {
    engine::GameObject* skull = skullRef.Get();
    engine::Transform* parent = skull ? skull->transform().parent() : nullptr;
    // The screen is looked up on the skull's parent, so a skull must stay a direct child of the
    // screen's object or it will not land.
    if (auto* screen = parent ? parent->gameObject()->GetComponent<SkullFlyScreen>() : nullptr) screen->Land(*skull);
}

void SkullFlyScreen::Land(engine::GameObject& skull) {
    std::function<void()> done;
    for (size_t i = 0; i < flights_.size(); ++i)
        if (flights_[i].skull.Get() == &skull) {
            // Taken out first, because the entry is overwritten or removed before the callback
            // runs.
            done = std::move(flights_[i].onComplete);
            // The last entry fills the gap, so the list keeps no order; the test avoids moving the
            // last entry onto itself.
            if (i + 1 != flights_.size()) flights_[i] = std::move(flights_.back());
            flights_.pop_back();
            break;
        }
    skull.SetActive(false);
    spares_.emplace_back(&skull);
    // Runs last, with both lists settled, so a callback that spawns another skull can reuse this
    // one.
    if (done) done();
}

engine::Routine SkullFlyScreen::OnShow() { co_await engine::NextFrame(); }
engine::Routine SkullFlyScreen::OnHide() { co_await engine::NextFrame(); }

// For start (0,0,0) and end (100,200,0), m is (50,100,0). With i = 0 the middle point is
// (75,50,0); with i = -1, m turned by -90 degrees is (100,-50) and the middle point is
// (100,-25,0).
std::array<engine::Vec3, 3> SkullFlyScreen::SkullPath(engine::Vec3 start, engine::Vec3 end, int i) {
    float angle = 90.f * static_cast<float>(i);
    // Not the midpoint: the bend sits past the start by half the end vector.
    engine::Vec3 m = start + 0.5f * end;
    engine::Vec2 rxy = Utilities::rotateVector2({m.x, m.y}, angle);
    engine::Vec3 r{rxy.x, rxy.y, m.z};
    return {start, engine::Vec3(m.x + 0.5f * r.x, 0.5f * r.y, 0.5f * r.z), end};
}

void SkullFlyScreen::EndFlights() {
    flightsEnded_ = true;
    // Completing a flight lands it, which takes it off the list; a callback may start no new one now.
    while (!flights_.empty()) {
        // A copy, because Land removes the entry from the list while Complete is still running on
        // the sequence.
        engine::Sequence flight = flights_.back().sequence;
        if (flight.IsActive()) {
            flight.Complete();
            continue;
        }
        // Ended without landing (its skull went away with the scene): dropped uncalled.
        flights_.pop_back();
    }
}

void SkullFlyScreen::SpawnSkull(engine::Vec3 worldPositionOfPoint, std::function<void()> onComplete) {
    if (flightsEnded_) {
        if (onComplete) onComplete();
        return;
    }
    engine::GameObject* skull = TakeSkull();
    if (!skull) {
        // Without the icon the knock-down still counts.
        engine::Log::Error("SkullFlyScreen: skull template '{}' is missing", skullTemplate.name);
        if (onComplete) onComplete();
        return;
    }
    engine::Vec3 s = worldPositionOfPoint;
    if (engine::Camera* cam = engine::Camera::main()) s = cam->WorldToScreenPoint(worldPositionOfPoint);
    engine::Vec3 screenPoint{s.x, s.y, 0.f};
    skull->transform().SetPosition(screenPoint);
    skull->transform().SetLocalScale(engine::Vec3(0.f));
    skull->SetActive(true);
    engine::Vec3 start = transform().InverseTransformPoint(screenPoint);
    engine::Vec3 end = targetPosition ? transform().InverseTransformPoint(targetPosition->position()) : start;
    engine::Vec3 endScale = targetPosition ? targetPosition->lossyScale() : engine::Vec3(1.f);
    int side = engine::Random::Range(-1, 1);
    auto path = SkullPath(start, end, side);

    engine::Transform& tr = skull->transform();
    // The flight lasts 1 s, and the scaling inserted at 0.5 s ends together with the path. Placed
    // after the 0.5 s growth to scale 0.75, it brings the total to 1.5 s, which kFlightSeconds
    // must match.
    engine::Sequence flight = engine::Tweens::NewSequence();
    flight.Append(engine::Tweens::Path(tr, {path[1], path[2]}, 1.f, true).SetEase(engine::Ease::InOutSine));
    flight.Insert(0.5f, engine::Tweens::Scale(tr, endScale, 0.5f).SetEase(engine::Ease::InExpo));
    engine::Sequence all = engine::Tweens::NewSequence();
    all.Append(engine::Tweens::Scale(tr, engine::Vec3(0.75f), 0.5f).SetEase(engine::Ease::InOutBounce));
    all.Append(flight);
    // Linked to the screen: a scene reload ends the flight without calling back. The skull is
    // all the completion holds (the callback waits in the flight's entry), so it takes no memory.
    all.SetLink(gameObject());
    all.OnComplete([skullRef = engine::Ref<engine::GameObject>(skull)] { LandOn(skullRef); });
    // A flight whose skull went away without landing is dropped uncalled.
    std::erase_if(flights_, [](const Flight& f) { return !f.sequence.IsActive(); });
    flights_.push_back({engine::Ref<engine::GameObject>(skull), all, std::move(onComplete)});
}

}  // namespace game
