// The race's reused bots. A dead bot is not rebuilt: once its replacement has taken the dead
// one's place in the race and the fallen body has been seen (the few seconds the detached model
// lingers), the dead bot and its model are put back together, re-armed as they were when first
// built, and kept inactive; the next replacement is taken from here instead of from the bot
// template. The pool is filled with spares at the level's start and grows only while every kept
// bot is still in use.
#pragma once
#include <array>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/Rigidbody.h"
#include "game/bots/BotRunner.h"
#include "game/bots/PlayerPathWriter.h"

namespace engine {
class ParticleSystem;
}

namespace game {

// What a bot was like right after it was built from its template (its settings and state, and
// the parts of its objects that its life changes), so it can be re-armed exactly so.
struct BotBirth {
    BotRunner runner;
    PlayerPathWriter path;
    bool hasPath = false;
    bool bodyKinematic = false;
    engine::RigidbodyConstraints constraints = engine::RigidbodyConstraints::None;
    float drag = 0.f, angularDrag = 0.f;
    int layer = 0;
    engine::Vec3 modelPosition{0.f}, modelScale{1.f};
    engine::Quat modelRotation{1.f, 0.f, 0.f, 0.f};
    engine::Vec3 labelScale{1.f};
    bool hitTextActive = false, hitArrowActive = false;
    static constexpr int kColliders = 8;
    std::array<bool, kColliders> colliderEnabled{};
};

class BotPool : public engine::Component {
    ENGINE_COMPONENT(BotPool)
public:
    // How long after the replacement a dead bot's model stays in the scene at most.
    static constexpr float kModelAfterReplacementSeconds = 5.f;

    // The race's pool (made on first use, in the active scene).
    static BotPool& Get();
    // The race's pool if it exists.
    static BotPool* Find();
    // The birth record of a bot just built (its Awake).
    static std::shared_ptr<const BotBirth> RecordBirth(BotRunner& bot);

    // A re-armed bot moved to `position`, upright, and activated (its components start on the
    // next frame as a new bot's would), or null when none is ready.
    BotRunner* Take(engine::Vec3 position);
    // Takes over a dead bot's detached model at the death: it lies in the scene for its usual
    // time and is then switched off instead of destroyed, so the bot can still be re-armed
    // however long its replacement waits for the player to come near.
    void Hold(BotRunner& dead);
    // Takes a dead bot whose replacement has just been placed. It leaves the scene at the end of
    // the frame and its model lingers as before; both are re-armed together when the model's
    // time is up. False when it cannot be reused (it has no birth record or its model is gone):
    // the caller destroys it then.
    bool Return(BotRunner& dead);

    // A death effect (a particle burst riding on `target`), from the effects whose burst is over
    // when one is, otherwise made from `effect` and kept for later deaths.
    void PlayDeathEffect(const engine::TemplateRef& effect, engine::Transform& target);

    // Keeps at least `bots` bots ready, building spares from the race's bot template at the
    // pool's first frame (before the race starts), so replacements need no bot built while the
    // field races.
    void Prewarm(int bots);

    // Whether the pool holds `bot` (kept ready, or returned and waiting to be re-armed).
    bool Holds(const BotRunner* bot) const;

    size_t readyCount() const { return ready_.size(); }
    size_t returningCount() const { return returning_.size(); }
    size_t heldCount() const { return held_.size(); }

    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    struct Returning {
        engine::Ref<BotRunner> bot;
        engine::Ref<engine::GameObject> model;
        float readyAt = 0.f;
        bool deactivated = false;
    };
    void ReArm(BotRunner& bot, engine::GameObject& model);
    struct Effect {
        engine::Ref<engine::GameObject> object;
        const engine::Template* from = nullptr;
        float freeAt = 0.f;
    };
    std::vector<Effect> effects_;
    // A new death effect, switched off and free (kept in effects_).
    Effect* MakeEffect(const engine::TemplateRef& effect);
    int prewarm_ = 0;
    void BuildSpares();

    struct Held {
        engine::Ref<BotRunner> bot;
        engine::Ref<engine::GameObject> model;
        float hideAt = 0.f;
    };
    std::vector<Held> held_;
    std::vector<Returning> returning_;
    std::vector<engine::Ref<BotRunner>> ready_;
    std::vector<engine::ParticleSystem*> particles_;  // scratch of ReArm
    static engine::Ref<BotPool> instance_;
};

}  // namespace game
