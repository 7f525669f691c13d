#include "engine/ip/demosaic/InterpolatedLabAvx512.h"

#include <immintrin.h>

#include "engine/ip/demosaic/HomogeneityAvx512.h"

// GCC 12 takes the undefined start values inside the AVX-512 conversions for uninitialised reads.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace homogeneity {

namespace {

#define LAB_AVX512 HOMOGENEITY_AVX512

using avx512::Sum;

// The table interpolated between the entries around each sum, as the portable form takes it: both
// entries in one 64-bit element, zero below the table and one above it.
LAB_AVX512 __m512 Companded(const float* table, __m512 v) {
  const __m512i low = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
  const __m512i high = _mm512_add_epi32(low, _mm512_set1_epi32(1));
  const __m512i last = _mm512_set1_epi32(kTableEntries - 1);
  const __m512i i = _mm512_cvttps_epi32(v);
  const __m512i j = _mm512_min_epi32(_mm512_max_epi32(i, _mm512_set1_epi32(1)), _mm512_set1_epi32(kTableEntries - 2));
  const __m512i first8 = _mm512_i32gather_epi64(_mm512_castsi512_si256(j), table, 4);
  const __m512i second8 = _mm512_i32gather_epi64(_mm512_extracti64x4_epi64(j, 1), table, 4);
  const __m512 lo = _mm512_castsi512_ps(_mm512_permutex2var_epi32(first8, low, second8));
  const __m512 hi = _mm512_castsi512_ps(_mm512_permutex2var_epi32(first8, high, second8));
  const __m512 between =
      _mm512_add_ps(lo, _mm512_mul_ps(_mm512_sub_ps(hi, lo), _mm512_sub_ps(v, _mm512_cvtepi32_ps(j))));
  const __mmask16 inside = _mm512_cmpgt_epi32_mask(i, _mm512_setzero_si512()) & _mm512_cmplt_epi32_mask(i, last);
  const __m512 ends = _mm512_maskz_mov_ps(_mm512_cmpge_epi32_mask(i, last), _mm512_set1_ps(1.0f));
  return _mm512_mask_mov_ps(ends, inside, between);
}

struct Sums {
  __m512 xyz[3];
  __mmask16 lanes;
};

// The sums of pixels t .. t1 - 1, at most 16; none past t1 - 1 is read.
LAB_AVX512 Sums PixelSums(const uint16_t* px, int32_t t, int32_t t1) {
  const int32_t n = t1 - t < 16 ? (t1 > t ? t1 - t : 0) : 16;
  const avx512::Pixels pixels = avx512::LoadPixels(px + static_cast<size_t>(t) * 4, n);
  __m512i channel[3];
  avx512::Channels(pixels, channel);
  const __m512 red = _mm512_cvtepi32_ps(channel[0]), green = _mm512_cvtepi32_ps(channel[1]),
               blue = _mm512_cvtepi32_ps(channel[2]);
  Sums s;
  for (int m = 0; m < 3; ++m) s.xyz[m] = Sum(m, red, green, blue);
  s.lanes = pixels.lanes;
  return s;
}

}  // namespace

// Two steps at a time, their lookups side by side: one step's lookups wait on its sums.
__attribute__((target("avx2,avx512f,avx512bw,avx512vl"))) void InterpolatedLabAvx512(
    const uint16_t* px, const float* table, int32_t t0, int32_t t1, int16_t* l, int16_t* a, int16_t* b) {
  for (int32_t t = t0; t < t1; t += 32) {
    const Sums first = PixelSums(px, t, t1);
    const Sums second = PixelSums(px, t + 16, t1);
    __m512 c[2][3];
    for (int m = 0; m < 3; ++m) {
      c[0][m] = Companded(table, first.xyz[m]);
      c[1][m] = Companded(table, second.xyz[m]);
    }
    avx512::StoreLab(c[0][0], c[0][1], c[0][2], first.lanes, l + t, a + t, b + t);
    if (second.lanes) avx512::StoreLab(c[1][0], c[1][1], c[1][2], second.lanes, l + t + 16, a + t + 16, b + t + 16);
  }
}

#undef LAB_AVX512

}  // namespace homogeneity

#pragma GCC diagnostic pop
