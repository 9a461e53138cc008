/*
 * Turns a vertex position into one layer's height term: getNoiseValue maps it to a noise
 * coordinate, samples the chosen noise and hands the raw value to Shape. Neither changes the
 * layer. Bind separately fills the authored form from settings.
 */
#include "game/terrain/LayerNoise.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Noise.h"

namespace game {

void LayerNoise::Bind(engine::SettingsBinder& b) {
    b("scaleX", scaleX)("scaleZ", scaleZ)("height", height)("offsetHeight", offsetHeight)(
        "isPositiveOffset", isPositiveOffset)("noiseType", noiseType)("offsetPositionX", offsetPositionX)(
        "offsetPositionZ", offsetPositionZ)("withTransition", withTransition)("sign", sign)(
        "posTransition", posTransition)("scaleTransition", scaleTransition)("maxRanges", maxRanges);
}

float LayerStruct::PNoise(float x, float y) { return engine::Noise::Simplex2(x, y); }
float LayerStruct::CNoise(float x, float y) { return engine::Noise::ClassicPerlin2(x, y); }
float LayerStruct::CerNoise(float x, float y) { return engine::Noise::Cellular2(x, y); }

namespace {
// min/max where a NaN operand yields the other one.
float MinNan(float a, float b) { return std::isnan(a) ? b : std::isnan(b) ? a : std::min(a, b); }
float MaxNan(float a, float b) { return std::isnan(a) ? b : std::isnan(b) ? a : std::max(a, b); }
}  // namespace

float LayerStruct::Shape(float v) const {
    if (withTransition) {
        float lo = posTransition - scaleTransition, hi = posTransition + scaleTransition;
        // Outside the band the value snaps to the nearer edge: position 0.2 and scale 0.1 turn 0.5
        // into 0.3.
        if (!(lo < v && v < hi)) v = v >= posTransition ? hi : lo;
    } else if (offsetHeight != 0.f && (isPositiveOffset ? v < offsetHeight : v > offsetHeight)) {
        // A positive offset acts as a floor: 0.3 lifts 0.1 to 0.3. Otherwise values from 0 up drop
        // to offsetHeight, while those between a negative offset and 0 may fold: -0.5 turns -0.2
        // into -0.3.
        v = MaxNan(MinNan(v, offsetHeight - v), offsetHeight);
    }
    return v * height;
}

float LayerStruct::getNoiseValue(float vertX, float vertZ, int posX, int posZ, int scalePolX, int scalePolZ) const {
    // One chunk spans scalePolX x scalePolZ noise cells, so neighbouring chunks continue one field.
    float nx = scaleX * static_cast<float>(scalePolX) * (offsetPositionX + static_cast<float>(posX)) + scaleX * vertX;
    // With 180 cells and no offset, z 180 of chunk 0 and z 0 of chunk 1 both sample scaleZ * 180.
    float nz = scaleZ * static_cast<float>(scalePolZ) * (offsetPositionZ + static_cast<float>(posZ)) + scaleZ * vertZ;
    float v = 0.f;
    switch (noiseType) {
        case NoiseSettings::PNoise:
            v = PNoise(nx, nz);
            break;
        case NoiseSettings::CNoise:
            v = CNoise(nx, nz);
            break;
        case NoiseSettings::CerNoise:
            v = CerNoise(nx, nz);
            break;
        // An unknown type still goes through Shape, so its offset or band can yield height.
        default:
            v = 0.f;
            break;
    }
    return Shape(v);
}

}  // namespace game
