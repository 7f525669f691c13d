// Demosaic method 14: a four-pixel border frame of neighbour averages, then green from
// direction-weighted colour differences in the 14-bit domain and red and blue from
// direction-weighted colour differences in the 8-bit output. One member per Bayer phase.
#pragma once
#include <cstdint>

void DemosaicGradientWeighted_RGGB(uint16_t* plane, int32_t width, int32_t height, int32_t topDown,
                                   int32_t reserved, uint8_t* out);
void DemosaicGradientWeighted_GRBG(uint16_t* plane, int32_t width, int32_t height, int32_t topDown,
                                   int32_t reserved, uint8_t* out);
void DemosaicGradientWeighted_BGGR(uint16_t* plane, int32_t width, int32_t height, int32_t topDown,
                                   int32_t reserved, uint8_t* out);
void DemosaicGradientWeighted_GBRG(uint16_t* plane, int32_t width, int32_t height, int32_t topDown,
                                   int32_t reserved, uint8_t* out);

// The per-pixel form that the routines' row loops are held to byte for byte, for phase 0..3.
void DemosaicGradientWeightedReference(const uint16_t* plane, int32_t width, int32_t height, int32_t topDown,
                                       int phase, uint8_t* out);
