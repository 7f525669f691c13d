// The parts of false-colour suppression: the fixed-point luma/chroma conversions (their tables
// rebuilt on every call) and the mirrored 5 x 5 chroma mean.
#pragma once
#include <cstdint>

#include "engine/ip/IPContext.h"

// Runs once per frame when PH_FCS is not 0.
void SuppressFalseColour(IPContext& ctx);

void RGBToLumaChroma(int32_t w, int32_t h, const uint8_t* rgb, uint8_t* y, uint8_t* cr, uint8_t* cb);
void LumaChromaToRGB(int32_t w, int32_t h, uint8_t* rgb, const uint8_t* y, const uint8_t* cr, const uint8_t* cb);
// Sum of the 25 mirrored neighbours / 25; needs w, h >= 3 (otherwise nothing is written).
void ChromaMean5x5(int32_t w, int32_t h, const uint8_t* in, uint8_t* out);
