// Method 11's Lab of the interpolated image in AVX-512 registers, 16 pixels a step: the row loop of
// the choice's AVX-512 build, with the bytes of its portable form. Its companded values come from
// the candidates' polynomials taken between the indices, and from the table only where their bound
// leaves a Lab integer in doubt. Only for processors with AVX-512F and BW.
#pragma once
#include <cstdint>

namespace homogeneity {

// Pixels t0 .. t1 - 1 of the four-channel row px (red, green, blue, unused) into lightness, a and b;
// `table` is CompandingTable(). Reads no pixel past t1 - 1.
void InterpolatedLabAvx512(const uint16_t* px, const float* table, int32_t t0, int32_t t1, int16_t* l, int16_t* a,
                           int16_t* b);

// Pixels InterpolatedLabAvx512 has taken since the process began, and how many of them it looked up
// in the table, the polynomials' bound leaving their integers in doubt.
struct ImageLabCounts {
  uint64_t values, lookedUp;
};
ImageLabCounts ImageLabCountsSoFar();

}  // namespace homogeneity
