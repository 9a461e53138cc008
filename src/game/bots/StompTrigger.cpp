/*
 * Turns a living bot's contact with the trigger into a sideways punch, along with a skull effect
 * and a camera shake. The bot's side relative to the player picks the sign of the push, and its
 * own velocity sets the strength.
 */
#include "game/bots/StompTrigger.h"

#include "engine/content/SettingsBinder.h"
#include "engine/physics/Collider.h"
#include "game/bots/BotRace.h"
#include "game/bots/BotRunner.h"
#include "game/runner/PlayerRunner.h"

namespace game {

using engine::Vec3;

void StompTrigger::Bind(engine::SettingsBinder& b) { b("player", player); }

void StompTrigger::OnTriggerEnter(engine::Collider& other) {
    if (!other.CompareTag("Bot")) return;
    BotRunner* bot = other.GetComponent<BotRunner>();
    if (!bot || bot->isDead) return;
    engine::Rigidbody* body = bot->rigidbody.Get();
    Vec3 v = body ? body->velocity() : Vec3(0.f);
    PlayerRunner* p = BotRace::Player();
    // Without a current player, the trigger's own x decides which side the bot is on.
    float px = p ? p->transform().position().x : transform().position().x;
    bool botOnRight = bot->transform().position().x > px;
    // The whole speed goes into x while y and z stay: velocity (0, 0, 6) gives an x of size 6 and
    // keeps z at 6.
    float side = glm::length(v);
    Vec3 direct(botOnRight ? -side : side, v.y, v.z);
    BotRace::FlySkull(botOnRight);
    BotRace::ShakeCamera();
    bot->directedPunch(direct, false);
}

}  // namespace game
