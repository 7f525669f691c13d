// Eight pixels of one column parity of 16 columns in lanes: integer terms in 32-bit lanes, each
// converted exactly to a double lane, for pixel rules whose doubles must come out as the plain
// loops make them. For the AVX-512 row loops (with byte permutes) of the demosaic methods.
#pragma once
#include <immintrin.h>

#include <cstdint>

#include "engine/isp/Avx512Section.h"

#if defined(__x86_64__) || defined(__i386__)
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512vbmi")
#ifdef __clang__  // clang takes the target per function only
#pragma clang attribute push(__attribute__((target("avx512f,avx512bw,avx512vbmi"))), apply_to = function)
#endif
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"  // nothing here crosses a library boundary

namespace parity_lanes {

using Ints = __m256i;

// Columns c + 2i (`odd`: c + 2i + 1) of the 16 bytes from p.
inline Ints Lanes8(const uint8_t* p, bool odd) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return _mm256_cvtepu16_epi32(odd ? _mm_srli_epi16(v, 8) : _mm_and_si128(v, _mm_set1_epi16(0x00FF)));
}
inline Ints Plus(Ints a, Ints b) { return _mm256_add_epi32(a, b); }
inline Ints Minus(Ints a, Ints b) { return _mm256_sub_epi32(a, b); }
inline Ints Squared(Ints a) { return _mm256_mullo_epi32(a, a); }
inline __m512d Real(Ints a) { return _mm512_cvtepi32_pd(a); }
inline __m512d Times(__m512d a, __m512d b) { return _mm512_mul_pd(a, b); }
inline __m512d Sum(__m512d a, __m512d b) { return _mm512_add_pd(a, b); }

// Store: 0 unless above 0, 255 from 255 on, else truncated.
inline __m128i StoreWords8(__m512d v) {
  const __m256i t = _mm512_cvttpd_epi32(_mm512_min_pd(_mm512_max_pd(v, _mm512_setzero_pd()), _mm512_set1_pd(255)));
  return _mm_packus_epi32(_mm256_castsi256_si128(t), _mm256_extracti128_si256(t, 1));
}

// C - (wA dA + wB dB) / (wA + wB), stored.
inline __m128i ChromaOfTwo(Ints C, __m512d wA, Ints dA, __m512d wB, Ints dB) {
  return StoreWords8(_mm512_sub_pd(Real(C), _mm512_div_pd(Sum(Times(wA, Real(dA)), Times(wB, Real(dB))), Sum(wA, wB))));
}

// The 16 pixels' bytes of one channel: even lanes' words low, odd lanes' high.
inline __m128i Interleave(__m128i even, __m128i odd) { return _mm_or_si128(even, _mm_slli_epi16(odd, 8)); }
inline __m128i KeepParity(__m128i bytes, bool odd) {
  return _mm_and_si128(bytes, _mm_set1_epi16(odd ? static_cast<short>(0xFF00) : 0x00FF));
}

}  // namespace parity_lanes

#pragma GCC diagnostic pop
#ifdef __clang__
#pragma clang attribute pop
#endif
#pragma GCC pop_options
#endif
