// The interiors of the eight-direction methods (8, 9 and 13) in row passes: each row's sites of one
// column parity are one loop over lanes, every choice taken by selects instead of branches, method
// 8's and 9's divisions by the small counts done in single precision (exact for these ranges),
// method 13's weights in doubles as its per-site form takes them. AVX2 and AVX-512 builds of the
// loops, chosen at run time within the CPU limit. Each gives its per-site form's bytes.
#pragma once
#include <cstdint>

// Sites 2 .. height - 3, 2 .. width - 3 of a frame wider and taller than 4 by method 8, 9 or 13;
// false, with nothing written, where the processor or the CPU limit runs no build (the per-site
// form is then faster).
bool EightDirectionInteriorRows(int method, const uint16_t* plane, int32_t width, int32_t height, int32_t topDown,
                                int phase, uint8_t* out);
