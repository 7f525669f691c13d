// Method 3 in row passes: each core row's greens in one loop over its columns, every measure and
// proposal of the four directions worked out in every lane and the choices taken by selects, then
// the row's red and blue from the colour differences against the greens of it and the rows beside
// it, held in a ring of three. The AVX2 and AVX-512 builds of the loops are chosen at run time
// within the CPU limit; below AVX2 the per-site pass runs. Gives the per-site pass's bytes.
#pragma once
#include <cstdint>

void MultiDirectionRows(const uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int phase,
                        uint8_t* out);

// The per-site pass (DemosaicMultiDirection.cpp): the reference.
void MultiDirectionReference(const uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int phase,
                             uint8_t* out);
