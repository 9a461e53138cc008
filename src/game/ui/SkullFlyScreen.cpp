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
}

engine::Routine SkullFlyScreen::OnShow() { co_await engine::NextFrame(); }
engine::Routine SkullFlyScreen::OnHide() { co_await engine::NextFrame(); }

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
    // Completing a flight runs its callback, which may start no new one now; take the list first.
    std::vector<engine::Sequence> flying;
    flying.swap(flights_);
    for (const engine::Sequence& f : flying)
        if (f.IsActive()) f.Complete();
}

void SkullFlyScreen::SpawnSkull(engine::Vec3 worldPositionOfPoint, std::function<void()> onComplete) {
    if (flightsEnded_) {
        if (onComplete) onComplete();
        return;
    }
    const engine::Template* t = skullTemplate.get();
    if (!t) {
        // Without the icon the knock-down still counts.
        engine::Log::Error("SkullFlyScreen: skull template '{}' is missing", skullTemplate.name);
        if (onComplete) onComplete();
        return;
    }
    engine::Vec3 s = worldPositionOfPoint;
    if (engine::Camera* cam = engine::Camera::main()) s = cam->WorldToScreenPoint(worldPositionOfPoint);
    engine::Vec3 screenPoint{s.x, s.y, 0.f};
    engine::GameObject* skull =
        engine::Content::Get().Instantiate(*t, screenPoint, engine::Quat(1, 0, 0, 0), &transform());
    if (!skull) {
        if (onComplete) onComplete();
        return;
    }
    skull->transform().SetPosition(screenPoint);
    skull->transform().SetLocalScale(engine::Vec3(0.f));
    engine::Vec3 start = transform().InverseTransformPoint(screenPoint);
    engine::Vec3 end = targetPosition ? transform().InverseTransformPoint(targetPosition->position()) : start;
    engine::Vec3 endScale = targetPosition ? targetPosition->lossyScale() : engine::Vec3(1.f);
    int side = engine::Random::Range(-1, 1);
    auto path = SkullPath(start, end, side);

    engine::Transform& tr = skull->transform();
    engine::Sequence flight = engine::Tweens::NewSequence();
    flight.Append(engine::Tweens::Path(tr, {path[1], path[2]}, 1.f, true).SetEase(engine::Ease::InOutSine));
    flight.Insert(0.5f, engine::Tweens::Scale(tr, endScale, 0.5f).SetEase(engine::Ease::InExpo));
    engine::Sequence all = engine::Tweens::NewSequence();
    all.Append(engine::Tweens::Scale(tr, engine::Vec3(0.75f), 0.5f).SetEase(engine::Ease::InOutBounce));
    all.Append(flight);
    engine::Ref<engine::GameObject> skullRef(skull);
    // Linked to the screen: a scene reload ends the flight without calling back.
    all.SetLink(gameObject());
    all.OnComplete([skullRef, onComplete] {
        if (skullRef) engine::Destroy(skullRef.Get());
        if (onComplete) onComplete();
    });
    // Landed flights leave the list as new ones start, so it holds about those in the air.
    std::erase_if(flights_, [](const engine::Sequence& f) { return !f.IsActive(); });
    flights_.push_back(all);
}

}  // namespace game
