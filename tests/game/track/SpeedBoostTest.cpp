// Rings, pads, wind, props and coins on real physics with the engine's clock.
#include <gtest/gtest.h>

#include "TrackTestWorld.h"
#include "engine/tween/Tweens.h"
#include "game/track/PickupStats.h"
#include "game/track/PlayerBoost.h"
#include "game/track/RingBoost.h"

using namespace tracktest;
using game::BaseRunner;
using game::PlayerBoost;
using game::RingBoost;
using racetest::TestRunner;

namespace {

// Puts ring and pad triggers on real runners and checks what a boost leaves there: entries in
// innerZVelocityModifiers, whose sum is the speed bonus, a raise of maxVirtualSpeed, and for rings
// the gravity switch with the per-runner count in RingBoost::_applyedBoosts. A test builds its
// world, places a trigger over the runner, steps physics so the overlap is noticed, then moves the
// runner or steps on past the boost's duration. Boost curves are held at 1, so the expected bonus
// equals boostPower. _applyedBoosts is static and outlives a test, so it is read by runner Id or
// compared with an earlier size.
RingBoost* Ring(TrackWorld& w, Vec3 at, float duration = 2.f, float power = 0.5f) {
    auto* ring = w.Trigger<RingBoost>(at);
    ring->boostDuration = duration;
    ring->boostPower = power;
    ring->boostCurve = Curve::Constant(1.f);
    return ring;
}

bool Gravity(const BaseRunner& r) { return r.rigidbody->useGravity(); }

TEST(RingBoost, BoostsEachRunnerOnceAndTwoRingsAdd) {
    TrackWorld w;
    auto* a = w.Runner<TestRunner>({0.f, 20.f, 0.f}, "Bot");
    a->inAir = true;
    RingBoost* first = Ring(w, {0.f, 20.f, 0.f});
    w.Steps(3);
    ASSERT_EQ(a->innerZVelocityModifiers.size(), 1u);
    EXPECT_NEAR(a->ZModifiersSum(), 0.5f, 1e-5f);
    // The raise is 50 per boost whatever its power: this ring has 0.5 and the pads below have 0.4,
    // yet both add 50.
    EXPECT_FLOAT_EQ(a->maxVirtualSpeed, 50.f);
    // Out and back in: the same ring does nothing.
    a->transform().SetPosition({0.f, 20.f, 30.f});
    // 30 units is far outside the ring's radius of 2, and the steps let physics see the exit
    // before the runner returns.
    w.Steps(2);
    a->transform().SetPosition({0.f, 20.f, 0.f});
    w.Steps(2);
    EXPECT_EQ(a->innerZVelocityModifiers.size(), 1u);
    EXPECT_EQ(RingBoost::_applyedBoosts[a->Id], 1);
    // A second ring adds its own entry.
    Ring(w, {0.f, 20.f, 0.f});
    w.Steps(3);
    EXPECT_EQ(a->innerZVelocityModifiers.size(), 2u);
    EXPECT_NEAR(a->ZModifiersSum(), 1.f, 1e-5f);
    EXPECT_FLOAT_EQ(a->maxVirtualSpeed, 100.f);
    EXPECT_FLOAT_EQ(first->_boost, 0.5f);
    // Past 0.8 of the boost the speed-limit rise is taken back; at the end the entries go.
    w.Steps(90);
    EXPECT_FLOAT_EQ(a->maxVirtualSpeed, 0.f);
    w.Steps(20);
    EXPECT_TRUE(a->innerZVelocityModifiers.empty());
}

TEST(RingBoost, LandingDuringTheBoostBringsGravityBackAtTheNextUpdate) {
    TrackWorld w;
    auto* r = w.Runner<TestRunner>({0.f, 20.f, 0.f}, "Bot");
    r->inAir = true;
    Ring(w, {0.f, 20.f, 0.f}, 2.f);
    w.Steps(2);
    ASSERT_FALSE(Gravity(*r)) << "a ring turns gravity off";
    w.Steps(20);
    EXPECT_FALSE(Gravity(*r));
    // With gravity on, these 20 steps (0.4 s at 30 per second squared) would have left a fall
    // speed of about 12.
    EXPECT_NEAR(r->rigidbody->velocity().y, 0.f, 1e-3f) << "flying level";
    r->inAir = false;  // touched ground
    w.Steps(1);
    EXPECT_TRUE(Gravity(*r));
    // The gravity count and the speed bonus end separately: landing clears the first, while the
    // second keeps its full 2 s.
    EXPECT_EQ(RingBoost::_applyedBoosts[r->Id], 0);
    EXPECT_FALSE(r->innerZVelocityModifiers.empty()) << "the speed bonus runs on";
}

TEST(RingBoost, StillAirborneAtTheEndRegainsGravityOnlyThen) {
    TrackWorld w;
    auto* r = w.Runner<TestRunner>({0.f, 20.f, 0.f}, "Bot");
    r->inAir = true;
    Ring(w, {0.f, 20.f, 0.f}, 1.f);
    w.Steps(2);
    Ring(w, {0.f, 20.f, 3.f}, 2.f);
    r->transform().SetPosition({0.f, 20.f, 3.f});
    w.Steps(2);
    EXPECT_EQ(RingBoost::_applyedBoosts[r->Id], 2);
    // 56 steps in all: the first boost ended near step 51, and the second, begun near step 3, runs
    // to about 103. Gravity returns only when the count reaches 0.
    w.Steps(52);  // the first ring's boost has ended; the second keeps the runner flying
    EXPECT_EQ(RingBoost::_applyedBoosts[r->Id], 1);
    EXPECT_FALSE(Gravity(*r));
    w.Steps(50);
    EXPECT_EQ(RingBoost::_applyedBoosts[r->Id], 0);
    EXPECT_TRUE(Gravity(*r));
}

TEST(RingBoost, ARunnerDestroyedMidBoostLeavesNoEntryAndTheBoostTouchesNothing) {
    TrackWorld w;
    auto* r = w.Runner<TestRunner>({0.f, 20.f, 0.f}, "Bot");
    r->inAir = true;
    RingBoost* ring = Ring(w, {0.f, 20.f, 0.f}, 1.f);
    w.Steps(2);
    // Copied now, because the runner is gone when the map is checked.
    Guid id = r->Id;
    // Looked up with count, since [] on a missing key would insert the very entry whose absence is
    // tested below.
    ASSERT_EQ(RingBoost::_applyedBoosts.count(id), 1u);
    size_t before = RingBoost::_applyedBoosts.size();
    engine::Destroy(r->gameObject());
    engine::Destroy(ring->gameObject());
    w.Steps(1);
    EXPECT_EQ(RingBoost::_applyedBoosts.count(id), 0u);
    EXPECT_EQ(RingBoost::_applyedBoosts.size(), before - 1);
    w.Steps(60);  // the boost tween runs to its end without its runner or its ring
    EXPECT_EQ(RingBoost::_applyedBoosts.count(id), 0u) << "the end of the boost does not bring the entry back";
    EXPECT_EQ(engine::Tweens::ActiveCount(), 0);
}

struct PadScene {
    TrackWorld w;
    game::PlayerRunner* player;
    PlayerBoost* Pad(Vec3 at, bool animated, float duration = 1.f) {
        auto* pad = w.Trigger<PlayerBoost>(at, 1.5f, "Pad");
        pad->animatedDestroy = animated;
        pad->boostDuration = duration;
        pad->boostPower = 0.4f;
        pad->boostCurve = Curve::Constant(1.f);
        return pad;
    }
    PadScene() {
        w.Ground(0.f, -50.f, 400.f);
        player = w.Runner<game::PlayerRunner>({0.f, 1.f, 0.f});
        // Created after the runner, because the session looks for the runner tagged as main player
        // when it wakes.
        w.Session();
        w.Settle();
    }
};

TEST(PlayerBoost, PadIsBlockedWhileItsBoostRunsAndTwoPadsAdd) {
    PadScene s;
    Vec3 at = s.player->transform().position();
    PlayerBoost* pad = s.Pad(at, false);
    // The pickup counters are static, so the check is for one more than before, not for an
    // absolute value.
    int before = game::PickupStats::Get(game::PickupStats::PlayerBoost);
    const float cap = s.player->maxVirtualSpeed;  // the template's own
    s.w.Steps(2);
    EXPECT_NEAR(s.player->ZModifiersSum(), 0.4f, 1e-5f);
    EXPECT_FLOAT_EQ(s.player->maxVirtualSpeed, cap + 50.f);
    // Out and in again while the boost runs: nothing new.
    s.player->transform().SetPosition(at + Vec3(0.f, 0.f, 40.f));
    s.w.Steps(2);
    s.player->transform().SetPosition(at);
    s.w.Steps(2);
    EXPECT_NEAR(s.player->ZModifiersSum(), 0.4f, 1e-5f);
    EXPECT_EQ(game::PickupStats::Get(game::PickupStats::PlayerBoost), before + 1);
    // A second pad adds.
    s.Pad(at, false);
    s.w.Steps(2);
    EXPECT_NEAR(s.player->ZModifiersSum(), 0.8f, 1e-5f);
    EXPECT_FLOAT_EQ(s.player->maxVirtualSpeed, cap + 100.f);
    // Not animated: the pad stays and boosts again after its boost has ended.
    s.player->transform().SetPosition(at + Vec3(0.f, 0.f, 40.f));
    // 1.4 s, longer than both 1 s boosts, spent out of reach of the pads.
    s.w.Steps(70);
    EXPECT_FLOAT_EQ(s.player->ZModifiersSum(), 0.f);
    EXPECT_FLOAT_EQ(s.player->maxVirtualSpeed, cap);
    ASSERT_TRUE(engine::Ref<PlayerBoost>(pad));
    s.player->transform().SetPosition(at);
    s.w.Steps(2);
    EXPECT_NEAR(s.player->ZModifiersSum(), 0.8f, 1e-5f) << "both pads boosted again";
}

TEST(PlayerBoost, AnimatedPadFliesIntoThePlayerAndItsBoostOutlivesIt) {
    PadScene s;
    // One unit ahead is still inside the 1.5 radius, so the pad triggers at once but has a
    // distance to fly.
    Vec3 at = s.player->transform().position() + Vec3(0.f, 0.f, 1.f);
    engine::Ref<PlayerBoost> pad = s.Pad(at, true, 2.f);
    s.w.Steps(2);
    ASSERT_TRUE(pad);
    EXPECT_EQ(pad->transform().parent(), &s.player->transform());
    s.w.Steps(20);
    EXPECT_FALSE(pad) << "destroyed after its 0.3 s flight";
    EXPECT_NEAR(s.player->ZModifiersSum(), 0.4f, 1e-5f);
    // 112 steps, or 2.24 s, since the start: past the 2 s boost, whose pad went long before.
    s.w.Steps(90);
    EXPECT_TRUE(s.player->innerZVelocityModifiers.empty());
}

TEST(PlayerBoost, BotsDoNotTriggerPads) {
    TrackWorld w;
    auto* bot = w.Runner<TestRunner>({0.f, 20.f, 0.f}, "Bot");
    // Without gravity the bot stays inside the trigger, so an empty list means the pad ignored it,
    // not that it fell out.
    bot->rigidbody->SetUseGravity(false);
    auto* pad = w.Trigger<PlayerBoost>({0.f, 20.f, 0.f});
    pad->boostDuration = 1.f;
    pad->boostPower = 1.f;
    pad->boostCurve = Curve::Constant(1.f);
    w.Steps(3);
    EXPECT_TRUE(bot->innerZVelocityModifiers.empty());
}

}  // namespace
