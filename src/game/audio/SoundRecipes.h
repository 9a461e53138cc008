// The recipes of the game's sounds: each effect and music loop as classic synthesis (oscillators,
// envelopes, noise, filters, pitch sweeps) rendered to mono samples in [-1, 1].
#pragma once
#include <vector>

#include "game/audio/GameSounds.h"

namespace game {

std::vector<float> SynthesiseSfx(Sfx s, int rate);
std::vector<float> SynthesiseMusic(int track, int rate);
// Whether an effect is made to loop (its end runs into its start without a click).
bool SfxLoops(Sfx s);

}  // namespace game
