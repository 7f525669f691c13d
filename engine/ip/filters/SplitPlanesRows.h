// The split of the image into the filter frame's planes (SplitRGBPlanes' bytes) by the SSSE3 byte
// shuffle, 16 pixels at a time, where the processor has AVX2; the plain loop elsewhere and for
// the pixels after the last whole block.
#pragma once
#include <cstdint>

#include "engine/ip/filters/FilterPlanes.h"

void SplitRGBPlanesRows(const uint8_t* src, int32_t n, uint8_t* red, uint8_t* green, uint8_t* blue);
// The frame's planes split from its image by the form above.
void SplitRows(FilterFrame& f);
