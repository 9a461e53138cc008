// One noise layer of a biome's height function: LayerNoise as authored in a biome file, and
// LayerStruct, the plain value copy the deformation job reads on worker threads.
#pragma once
#include "engine/content/SettingsBinder.h"

namespace game {

// Noise function of a layer and how it combines with the layers before it (Chunck::NoiseSettings
// and Chunck::Sign name the same values).
enum class NoiseSettings : int { PNoise = 0, CNoise = 1, CerNoise = 2 };
enum class Sign : int { addition = 0, subtraction = 1, multy = 2, divide = 3 };

struct LayerNoise {
    float scaleX = 0.f, scaleZ = 0.f;
    float height = 0.f;
    float offsetHeight = 0.f;
    bool isPositiveOffset = false;
    NoiseSettings noiseType = NoiseSettings::PNoise;
    float offsetPositionX = 0.f, offsetPositionZ = 0.f;
    bool withTransition = false;
    Sign sign = Sign::addition;
    float posTransition = 0.f, scaleTransition = 0.f;
    float maxRanges = 0.f;

    void Bind(engine::SettingsBinder& b);

private:
    int scalePolX = 90;
    int scalePolZ = 180;
};

struct LayerStruct {
    float scaleX = 0.f, scaleZ = 0.f;
    float height = 0.f;
    float offsetHeight = 0.f;
    bool isPositiveOffset = false;
    NoiseSettings noiseType = NoiseSettings::PNoise;
    float offsetPositionX = 0.f, offsetPositionZ = 0.f;
    bool withTransition = false;
    Sign sign = Sign::addition;
    float posTransition = 0.f, scaleTransition = 0.f;

    // The layer's contribution at chunk-local (vertX, vertZ) of the chunk at grid (posX, posZ).
    float getNoiseValue(float vertX, float vertZ, int posX, int posZ, int scalePolX, int scalePolZ) const;
    // The layer's shaping of a raw noise value (band or plateau, then height).
    float Shape(float v) const;

    static float PNoise(float x, float y);
    static float CNoise(float x, float y);
    static float CerNoise(float x, float y);
};

}  // namespace game
