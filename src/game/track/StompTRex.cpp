/*
 * Answers footfall messages by emitting dust and pulsing the scale of a zone under the foot. Both
 * feet go through Stomp and share the step counter and particle list, but each keeps its own
 * tween, so one foot's pulse does not cut off the other's.
 */
#include "game/track/StompTRex.h"

#include "engine/core/GameObject.h"
#include "engine/tween/Tweens.h"

namespace game {

bool StompTRex::OnMessage(std::string_view method, const std::string&) {
    if (method == "stompR") {
        stompR();
        return true;
    }
    if (method == "stompL") {
        stompL();
        return true;
    }
    return false;
}

void StompTRex::stompR() { Stomp(colliderR.Get(), _particlesR.Get(), _animationR); }
void StompTRex::stompL() { Stomp(colliderL.Get(), _particlesL.Get(), _animationL); }

void StompTRex::Stomp(engine::GameObject* zone, engine::ParticleSystem* dust, engine::Tween& animation) {
    curCount += 1;
    if (curCount <= offsetStart && offsetStart > 0) {
        // With offsetStart 10 the first step gives alpha 0.05 and the tenth 0.5; later steps leave
        // the colour alone. The test above also rules out a zero divisor.
        const float alpha = static_cast<float>(curCount) / static_cast<float>(offsetStart) * 0.5f;
        for (auto& ref : _allParticles)
            if (engine::ParticleSystem* p = ref.Get()) p->main.SetStartColor({1.f, 1.f, 1.f, alpha});
    }
    if (dust) dust->Emit(1);
    // A pulse left over from this foot's previous step would otherwise compete with the new one
    // for the zone's scale.
    animation.Kill();
    if (!zone) return;
    engine::Ref<engine::GameObject> target(zone);
    // The scale starts from 0 each time, and OutBack carries it slightly past 1 before it settles.
    // OnComplete then returns it to 0, so the zone has no size between steps.
    animation = engine::Tweens::To([] { return 0.f; },
                                   [target](float t) {
                                       if (engine::GameObject* z = target.Get())
                                           z->transform().SetLocalScale(engine::Vec3(t));
                                   },
                                   1.f, kZoneSeconds)
                    .SetEase(engine::Ease::OutBack)
                    .SetLink(zone)
                    .OnComplete([target] {
                        if (engine::GameObject* z = target.Get()) z->transform().SetLocalScale(engine::Vec3(0.f));
                    });
}

}  // namespace game
