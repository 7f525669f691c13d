// The JPEG encoder's hot loops in SIMD lanes (SSSE3 under the AVX2 check): colour conversion of
// pixel pairs, block gathering of the 4:2:2 layout, and the forward DCT with quantisation. Each
// gives the bytes of the encoder's scalar loops; the encoder picks them at run time.
#pragma once
#include <cstddef>
#include <cstdint>

namespace twainfolder {
namespace lanes {

// Whether the forms below may run (the processor has AVX2 and the process limit allows it).
bool Available();

// Mode 4's conversion of the first pairs * 2 pixels of a B, G, R row into Y0 Cb Y1 Cr; the output
// may lie at or before the input in the same memory. Gives the pairs done (a multiple of 8).
int ConvertPairs(const uint8_t* bgr, uint8_t* out, int pairs);

// The four level-shifted blocks of one whole 16 x 8 MCU of the Y0 Cb Y1 Cr layout, from its top
// left pair: left Y, right Y, Cb, Cr.
void GatherPairBlocks(const uint8_t* row, ptrdiff_t rowStep, int16_t (*blocks)[64]);

// The integer forward DCT of a level-shifted block and its quantisation with 16-bit reciprocals
// (natural order), into zigzag order; gives a mask with bit k set where zigzag coefficient k is
// not 0.
uint64_t DctQuantise(const int16_t* block, const uint16_t* recip, int16_t* zigzag);

}  // namespace lanes
}  // namespace twainfolder
