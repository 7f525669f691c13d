/*
 * Splits interleaved three-byte pixels into colour planes in two stages sharing one index: the
 * vector blocks report how far they got and the plain loop resumes there.
 */
#include "engine/ip/filters/SplitPlanesRows.h"

#include <immintrin.h>

#include "engine/common/DemosaicRows.h"
#include "platform/cpu/CpuLimit.h"

namespace {

#if defined(__x86_64__) || defined(__i386__)
// Pixels from 0 by 16 while they fit; returns the first pixel left.
__attribute__((target("avx2"))) int32_t SplitBlocks(const uint8_t* src, int32_t n, uint8_t* red, uint8_t* green,
                                                    uint8_t* blue) {
  int32_t i = 0;
  // With n = 37 the blocks start at 0 and 16, and 32 is returned, leaving 5 pixels.
  for (; i + 16 <= n; i += 16) {
    __m128i b, g, r;
    LoadBgr16(src + 3 * static_cast<size_t>(i), b, g, r);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(blue + i), b);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(green + i), g);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(red + i), r);
  }
  return i;
}
#endif

}  // namespace

void SplitRGBPlanesRows(const uint8_t* src, int32_t n, uint8_t* red, uint8_t* green, uint8_t* blue) {
  int32_t i = 0;
#if defined(__x86_64__) || defined(__i386__)
  // SplitBlocks is compiled for AVX2 and could fault on a processor without it.
  if (n > 0 && HasAvx2()) i = SplitBlocks(src, n, red, green, blue);
#endif
  // Where no block ran, i is still 0 and this call takes all n pixels.
  SplitRGBPlanes(src + 3 * static_cast<size_t>(i), n - i, red + i, green + i, blue + i);
}

void SplitRows(FilterFrame& f) { SplitRGBPlanesRows(f.rgb, static_cast<int32_t>(f.n), f.red, f.green, f.blue); }
