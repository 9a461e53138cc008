/*
 * Passes run, flight and jump cues on to the particle controller and the animator. Each cue can be
 * called directly or arrive by name through OnMessage, and a cue whose target reference is unset
 * does nothing.
 */
#include "game/runner/StopParticlesRoll.h"
#include "engine/core/Random.h"

#include <random>

#include "engine/core/Engine.h"

namespace game {

void StopParticlesRoll::starRunParticles() {
    if (_Particles) _Particles->PlayDustParticles();
    // 1 or 2: a front flip (blend 0) or a back flip (blend 0.5) for the start.
    int variant = engine::Random::Range(1, 3);
    // Starting to run overwrites the jump variant, replacing what an earlier setTypeJump chose.
    if (playerAnimator) playerAnimator->SetJumpVariant(variant);
}

void StopParticlesRoll::stopRunParticles() {
    if (_Particles) _Particles->StopDustParticles();
}

void StopParticlesRoll::starFlyParticles() {
    if (_Particles) _Particles->emitFlyTrails(true);
}

void StopParticlesRoll::stopFlyParticles() {
    if (_Particles) _Particles->emitFlyTrails(false);
}

void StopParticlesRoll::setTypeJump(TypeInnerJumps typeInnerJumps) {
    if (playerAnimator) playerAnimator->SetJumpVariant(static_cast<int>(typeInnerJumps));
}

// Returns true for a known name even if the reference behind it is unset; false means only that
// the name was not recognised.
bool StopParticlesRoll::OnMessage(std::string_view method, const std::string& argument) {
    if (method == "starRunParticles")
        starRunParticles();
    else if (method == "stopRunParticles")
        stopRunParticles();
    else if (method == "starFlyParticles")
        starFlyParticles();
    else if (method == "stopFlyParticles")
        stopFlyParticles();
    else if (method == "setTypeJump") {
        int t = argument.empty() ? 0 : std::atoi(argument.c_str());
        // Keeps the cast within the enum: "2" gives BackFlip, while "7", "-1" or text without a
        // leading number gives normal.
        if (t < 0 || t > 2) t = 0;
        setTypeJump(static_cast<TypeInnerJumps>(t));
    } else
        return false;
    return true;
}

}  // namespace game
