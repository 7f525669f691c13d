// The interior of the colour-difference method (method 9) in row passes: each row's sites of one
// column parity are one loop over lanes, the direction choice taken by selects instead of
// branches, the divisions by the small counts done in single precision (exact for these ranges).
// AVX2 and AVX-512 builds of the loop, chosen at run time within the CPU limit. Gives the
// per-site form's bytes.
#pragma once
#include <cstdint>

// Sites 2 .. height - 3, 2 .. width - 3 of a frame wider and taller than 4; false, with nothing
// written, where the processor or the CPU limit runs no build (the per-site form is then faster).
bool ColourDifferenceInteriorRows(const uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int phase,
                                  uint8_t* out);
