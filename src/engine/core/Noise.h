// Smooth noise for terrain and procedural props. Perlin is the classic improved noise (the
// 2002 reference: quintic fade, twelve edge gradients, the fixed 256-entry permutation), written
// here once so every caller gets the same exact field; Simplex2 and ClassicPerlin2 are GLM's
// gtc/noise (Gustavson and McEwan's formulations); Cellular2 is Worley's F1.
#pragma once
#include "engine/core/Math.h"

namespace engine::Noise {

// Improved Perlin noise, about -1 ... 1, 0 at every integer lattice point.
float Perlin(float x, float y, float z);
inline float Perlin(float x, float y) { return Perlin(x, y, 0.f); }
// The same field remapped to about 0 ... 1 (what a heightfield "raised by Perlin noise" wants).
inline float PerlinNoise(float x, float y) { return 0.5f * (Perlin(x, y) + 1.f); }

// 2-D simplex noise, about -1 ... 1.
float Simplex2(float x, float y);
// 2-D classic Perlin noise (periodic-free variant), about -1 ... 1.
float ClassicPerlin2(float x, float y);
// 2-D cellular noise: distance to the nearest feature point (one jittered point per unit cell),
// 0 ... about 1.1.
float Cellular2(float x, float y);

}  // namespace engine::Noise
