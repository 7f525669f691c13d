// Four bytes widened to the four 32-bit lanes of an SSE register, from any alignment. Forced
// inline under SSE4.1, so it lands in the SSE4.1 or AVX2 row loops that call it.
#pragma once
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("sse4.1"), always_inline)) inline __m128i Load4Bytes(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return _mm_cvtepu8_epi32(_mm_cvtsi32_si128(v));
}
#endif
