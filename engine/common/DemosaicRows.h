// Helpers of the demosaic and filter row loops of both engines, and the form those loops take.
//
// The form, shown by engine/ip/demosaic/DemosaicBilinear.cpp (16-bit lanes, AVX2),
// engine/isp/IspDemosaicMethod1.cpp (8-bit samples split into even and odd columns, AVX2) and
// engine/ip/demosaic/DemosaicGradientWeighted.cpp (32-bit lanes and exact divisions, AVX2):
// keep the plain per-pixel routine as the reference and hold the fast loop to its exact bytes
// (tests/engine/*/OutputHashTest.cpp record them). The fast loop
// - walks one Bayer row pair at a time, the two sites of each row fixed for the whole row
//   (template parameters), so no pixel calls a function or branches on its site: one vector
//   holds both columns of the row and a blend picks each site's result, or one vector per site;
// - leaves the frame edge (reflection, clamping) and the columns after the last whole block to
//   the reference code, so the interior loop reads its neighbours at fixed offsets;
// - shifts where the divisor is a power of two (an arithmetic shift floors: where the reference
//   truncates a signed value toward zero, add divisor - 1 to negative values first);
// - divides by a variable exactly over the whole range of dividends and divisors the loop can
//   reach, checked over that range in a test: in vector loops, which have no integer division,
//   through the single- or double-precision division below (a correctly rounded quotient of
//   integers truncates to the integer quotient while |n| < 2^p, p = 24 or 53 mantissa bits);
//   in scalar code a table of multipliers m = ceil(2^s / d) with 2^s >= d x 2^(dividend bits);
// - keeps the x86-64 baseline (SSE2) or plain loops the compiler vectorises; anything newer
//   (AVX2 here, with the SSSE3 B, G, R interleave below) sits behind a runtime check with the
//   reference loop as the other branch; code with lambdas goes in a #pragma GCC target region
//   (with a clang attribute push beside it: the fuzz runs build with clang, which ignores it),
//   as a lambda does not take its function's target attribute;
// - falls back to the reference for input outside the range it was built for (samples wider than
//   the work plane's 14 bits), so that its bytes are the reference's for every input.
#pragma once
#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/cpu/CpuLimit.h"

inline uint8_t ClampToByte(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// floor(N / k) for 1 <= k < 2^24 in eight lanes (N < 2^24: the float quotient is off by less than
// N / k x 2^-24 < 1 / k, less than the distance of a fraction to the next integer).
template <int N>
__attribute__((target("avx2"))) inline __m256i Quotient(__m256i k) {
  static_assert(N > 0 && N < (1 << 24), "numerator must be exact in single precision");
  return _mm256_cvttps_epi32(_mm256_div_ps(_mm256_set1_ps(float(N)), _mm256_cvtepi32_ps(k)));
}

// n / d truncated toward zero, as C++ integer division, for |n| < 2^22 and 1 <= d < 2^24.
__attribute__((target("avx2"))) inline __m256i DivideTruncatedSmall(__m256i n, __m256i d) {
  return _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(n), _mm256_cvtepi32_ps(d)));
}

// n / d truncated toward zero for any 32-bit n and 1 <= d < 2^21 (double precision).
__attribute__((target("avx2"))) inline __m256i DivideTruncatedWide(__m256i n, __m256i d) {
  const __m128i lo = _mm256_cvttpd_epi32(
      _mm256_div_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(n)), _mm256_cvtepi32_pd(_mm256_castsi256_si128(d))));
  const __m128i hi = _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(n, 1)),
                                                       _mm256_cvtepi32_pd(_mm256_extracti128_si256(d, 1))));
  return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
}

namespace demosaic_detail {
// pshufb masks that spread byte lanes 0..15 of the B, G and R vectors over the 48 output bytes.
constexpr std::array<uint8_t, 16> InterleaveMask(int outputVector, int channel) {
  std::array<uint8_t, 16> mask{};
  for (int t = 0; t < 16; ++t) {
    const int j = outputVector * 16 + t;
    mask[t] = j % 3 == channel ? static_cast<uint8_t>(j / 3) : 0x80;
  }
  return mask;
}
template <int Vector, int Channel>
inline const uint8_t* Mask() {
  alignas(16) static constexpr std::array<uint8_t, 16> mask = InterleaveMask(Vector, Channel);
  return mask.data();
}
template <int Vector>
__attribute__((target("ssse3"))) inline __m128i Gather(__m128i b, __m128i g, __m128i r) {
  const __m128i mb = _mm_load_si128(reinterpret_cast<const __m128i*>(Mask<Vector, 0>()));
  const __m128i mg = _mm_load_si128(reinterpret_cast<const __m128i*>(Mask<Vector, 1>()));
  const __m128i mr = _mm_load_si128(reinterpret_cast<const __m128i*>(Mask<Vector, 2>()));
  return _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(b, mb), _mm_shuffle_epi8(g, mg)), _mm_shuffle_epi8(r, mr));
}
// pshufb masks that pick channel `channel` of 16 interleaved pixels out of input vector `inputVector`.
constexpr std::array<uint8_t, 16> DeinterleaveMask(int inputVector, int channel) {
  std::array<uint8_t, 16> mask{};
  for (int t = 0; t < 16; ++t) {
    const int j = 3 * t + channel - 16 * inputVector;
    mask[t] = j >= 0 && j < 16 ? static_cast<uint8_t>(j) : 0x80;
  }
  return mask;
}
template <int Vector, int Channel>
inline const uint8_t* PickMask() {
  alignas(16) static constexpr std::array<uint8_t, 16> mask = DeinterleaveMask(Vector, Channel);
  return mask.data();
}
template <int Channel>
__attribute__((target("ssse3"))) inline __m128i Pick(__m128i v0, __m128i v1, __m128i v2) {
  const __m128i m0 = _mm_load_si128(reinterpret_cast<const __m128i*>(PickMask<0, Channel>()));
  const __m128i m1 = _mm_load_si128(reinterpret_cast<const __m128i*>(PickMask<1, Channel>()));
  const __m128i m2 = _mm_load_si128(reinterpret_cast<const __m128i*>(PickMask<2, Channel>()));
  return _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(v0, m0), _mm_shuffle_epi8(v1, m1)), _mm_shuffle_epi8(v2, m2));
}
}  // namespace demosaic_detail

// Loads 16 interleaved pixels (48 bytes) as their B, G and R byte lanes, StoreBgr16's inverse.
__attribute__((target("ssse3"))) inline void LoadBgr16(const uint8_t* in, __m128i& b, __m128i& g, __m128i& r) {
  const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16));
  const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 32));
  b = demosaic_detail::Pick<0>(v0, v1, v2);
  g = demosaic_detail::Pick<1>(v0, v1, v2);
  r = demosaic_detail::Pick<2>(v0, v1, v2);
}

// Stores 16 pixels B, G, R (one byte lane per pixel in each vector) as 48 interleaved bytes.
__attribute__((target("ssse3"))) inline void StoreBgr16(uint8_t* out, __m128i b, __m128i g, __m128i r) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), demosaic_detail::Gather<0>(b, g, r));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), demosaic_detail::Gather<1>(b, g, r));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), demosaic_detail::Gather<2>(b, g, r));
}

// Eight pixels as 24 interleaved bytes on the x86-64 baseline (SSE2: no byte shuffle). Each 32-bit
// lane holds a pixel pair: the even column's B, G and R words (0..255) in the low halves of `eb`,
// `eg` and `er`, the odd column's in the high halves of `ob`, `og` and `or_` (OddHigh) or in their
// low halves, whose high halves are then zero. A pair's six bytes are the words B0 | G0 << 8,
// R0 | B1 << 8 and G1 | R1 << 8, made from the lanes in place. They go out a pair (an 8-byte store)
// at a time: each store writes two bytes past its pixels, which the next one (or, past the last,
// whoever writes the pixels after) writes again; with ExactEnd the last pair writes only its own.
template <bool OddHigh, bool ExactEnd>
inline void StoreBgrPairs8(uint8_t* out, __m128i eb, __m128i eg, __m128i er, __m128i ob, __m128i og, __m128i or_) {
  const __m128i lowWords = _mm_set1_epi32(0xFFFF);
  const __m128i first = _mm_and_si128(_mm_or_si128(eb, _mm_slli_epi16(eg, 8)), lowWords);
  const __m128i middle = _mm_or_si128(er, OddHigh ? _mm_srli_epi32(ob, 8) : _mm_slli_epi32(ob, 8));
  const __m128i oddGr = _mm_or_si128(og, _mm_slli_epi16(or_, 8));
  const __m128i last = OddHigh ? _mm_srli_epi32(oddGr, 16) : oddGr;
  const __m128i firstTwo = _mm_or_si128(first, _mm_slli_epi32(middle, 16));
  // Each 64-bit lane: one pair's six bytes, then two zero bytes.
  const __m128i pairs01 = _mm_unpacklo_epi32(firstTwo, last), pairs23 = _mm_unpackhi_epi32(firstTwo, last);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), pairs01);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 6), _mm_unpackhi_epi64(pairs01, pairs01));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 12), pairs23);
  const __m128i end = _mm_unpackhi_epi64(pairs23, pairs23);
  if (ExactEnd) {
    const uint32_t low = static_cast<uint32_t>(_mm_cvtsi128_si32(end));
    const uint16_t high = static_cast<uint16_t>(_mm_extract_epi16(end, 2));
    std::memcpy(out + 18, &low, 4);
    std::memcpy(out + 22, &high, 2);
  } else {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 18), end);
  }
}

// `count` pixels of separate B, G and R byte rows interleaved into `out`: 16 at a time where the
// lane set L (engine/common/WordLanes.h) is 16 wide, the last block overlapping the one before
// (count >= 16 then), else byte by byte. Forced inline, so it takes its caller's instruction set.
template <class L>
inline __attribute__((always_inline)) void InterleaveRow(const uint8_t* b, const uint8_t* g, const uint8_t* r,
                                                         int count, uint8_t* out) {
  if constexpr (L::kCount == 16) {
    for (int i = 0; i < count; i += 16) {
      const int x = i < count - 16 ? i : count - 16;
      StoreBgr16(out + static_cast<size_t>(x) * 3, _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x)),
                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(g + x)),
                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + x)));
    }
  } else {
    for (int x = 0; x < count; ++x) {
      out[3 * x] = b[x];
      out[3 * x + 1] = g[x];
      out[3 * x + 2] = r[x];
    }
  }
}
