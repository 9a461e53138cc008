/*
 * Steers bots by writing targetDirection on each stay event while the zone lies ahead of them in
 * z. The first stay claims a free bot by storing this zone's _id in it; drawing level or leaving
 * clears both the claim and the direction.
 */
#include "game/bots/BotMagnetizer.h"

#include "engine/content/SettingsBinder.h"
#include "engine/physics/Collider.h"
#include "game/bots/BotRunner.h"

namespace game {

using engine::Vec3;

void BotMagnetizer::Bind(engine::SettingsBinder& b) { b("airMode", airMode)("xDirectionOffset", xDirectionOffset); }

void BotMagnetizer::Start() { _id = engine::Guid::NewGuid(); }

void BotMagnetizer::OnTriggerEnter(engine::Collider& other) {
    BotRunner* bot = other.GetComponent<BotRunner>();
    if (bot && bot->currentMagnetizerId && *bot->currentMagnetizerId == _id)
        _startPosition = bot->transform().position();
}

void BotMagnetizer::OnTriggerStay(engine::Collider& other) {
    BotRunner* bot = other.GetComponent<BotRunner>();
    if (!bot) return;
    // A bot claimed by another zone is left alone until that claim is cleared.
    if (bot->currentMagnetizerId && !(*bot->currentMagnetizerId == _id)) return;
    bot->currentMagnetizerId = _id;
    const Vec3 zone = transform().position();
    const Vec3 at = other.transform().position();
    if (!(zone.z > at.z)) {
        // Drawn level or passed: let go even while still inside the volume.
        bot->targetDirection = Vec3(0.f);
        bot->currentMagnetizerId.reset();
        return;
    }
    Vec3 d = zone - at;
    float len = glm::length(d);
    // Height counts in the length but is dropped from the result, so a height gap weakens the
    // pull: d = (0, 3, 4) has length 5 and gives (0, 0, 0.8).
    Vec3 n = len > 0.00001f ? Vec3(d.x / len, 0.f, d.z / len) : Vec3(0.f);
    float x = _startPosition.x > zone.x ? n.x - xDirectionOffset : n.x + xDirectionOffset;
    bot->targetDirection = Vec3(x, 0.f, n.z);
}

void BotMagnetizer::OnTriggerExit(engine::Collider& other) {
    BotRunner* bot = other.GetComponent<BotRunner>();
    if (!bot || !bot->currentMagnetizerId || !(*bot->currentMagnetizerId == _id)) return;
    bot->targetDirection = Vec3(0.f);
    bot->currentMagnetizerId.reset();
}

}  // namespace game
