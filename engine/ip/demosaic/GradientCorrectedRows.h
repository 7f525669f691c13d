// Method 0 in row passes: each row's greens in one loop over its columns, both site kinds worked
// out in every lane and the lane's kind picked by its column parity, then the row's red and blue
// from the greens of it and the rows beside it, held in a ring of three. The AVX2 and AVX-512
// builds of the loops are chosen at run time within the CPU limit. Gives the per-site pass's bytes.
#pragma once
#include <cstdint>

void GradientCorrectedRows(const uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int phase,
                           uint8_t* out);

// The per-site pass (DemosaicGradientCorrected.cpp): the reference, and its edge ring alone.
void GradientCorrectedReference(const uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int phase,
                                uint8_t* out);
void GradientCorrectedEdgeRing(const uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int phase,
                               uint8_t* out);
