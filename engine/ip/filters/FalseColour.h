// The parts of false-colour suppression: the fixed-point luma/chroma conversions (their tables
// rebuilt on every call) and the mirrored 5 x 5 chroma mean.
#pragma once
#include <cstdint>

#include "engine/ip/IPContext.h"
#include "engine/ip/filters/FilterPlanes.h"

// Runs once per frame when PH_FCS is not 0.
void SuppressFalseColour(IPContext& ctx);
// The suppression in a given form: the reference is the three steps below; frames narrower than
// 20 take it in every form. The call above takes the fastest.
void SuppressFalseColour(IPContext& ctx, FilterForm form);
// The row form's products for a test over their whole ranges: `which` 0..9 the tables kr, kg,
// kb, kcr, kcb, ir, ib, iy, igb, igr at index i (0..255), 10 the mean's division, i / 25 for
// i <= 6375.
int32_t FalseColourRowProduct(int32_t which, int32_t i);

void RGBToLumaChroma(int32_t w, int32_t h, const uint8_t* rgb, uint8_t* y, uint8_t* cr, uint8_t* cb);
void LumaChromaToRGB(int32_t w, int32_t h, uint8_t* rgb, const uint8_t* y, const uint8_t* cr, const uint8_t* cb);
// Sum of the 25 mirrored neighbours / 25; needs w, h >= 3 (otherwise nothing is written).
void ChromaMean5x5(int32_t w, int32_t h, const uint8_t* in, uint8_t* out);
