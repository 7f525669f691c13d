#include "engine/ip/demosaic/InterpolatedLabAvx512.h"

#include <immintrin.h>

#include "engine/ip/demosaic/HomogeneityLab.h"

// GCC 12 takes the undefined start values inside the AVX-512 conversions for uninitialised reads.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace homogeneity {

namespace {

#define LAB_AVX512 __attribute__((target("avx2,avx512f,avx512bw,avx512vl"), always_inline)) inline

// Row m of the conversion plus the rounding half, in XyzSum's order of operations.
LAB_AVX512 __m512 Sum(int m, __m512 r, __m512 g, __m512 b) {
  __m512 v = _mm512_add_ps(_mm512_set1_ps(0.5f), _mm512_mul_ps(_mm512_set1_ps(kToXyz[m][0]), r));
  v = _mm512_add_ps(v, _mm512_mul_ps(_mm512_set1_ps(kToXyz[m][1]), g));
  return _mm512_add_ps(v, _mm512_mul_ps(_mm512_set1_ps(kToXyz[m][2]), b));
}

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

LAB_AVX512 __m512 Channel(__m512i words) {
  return _mm512_cvtepi32_ps(_mm512_cvtepu16_epi32(_mm512_castsi512_si256(words)));
}

struct Sums {
  __m512 xyz[3];
  __mmask16 lanes;
  __mmask64 words[2];  // of the first eight pixels and the rest
};

// The sums of pixels t .. t1 - 1, at most 16; none past t1 - 1 is read.
LAB_AVX512 Sums PixelSums(const uint16_t* px, int32_t t, int32_t t1, __m512i rgOrder, __m512i bOrder) {
  const int32_t n = t1 - t < 16 ? (t1 > t ? t1 - t : 0) : 16;
  const uint16_t* p = px + static_cast<size_t>(t) * 4;
  Sums s;
  s.words[0] = n >= 8 ? ~__mmask64(0) : (__mmask64(1) << (4 * n)) - 1;
  s.words[1] = n <= 8 ? 0 : (n == 16 ? ~__mmask64(0) : (__mmask64(1) << (4 * (n - 8))) - 1);
  s.lanes = static_cast<__mmask16>((1u << n) - 1);
  const __m512i first = _mm512_maskz_loadu_epi16(s.words[0], p);
  const __m512i second = _mm512_maskz_loadu_epi16(s.words[1], p + 32);
  const __m512i rg = _mm512_permutex2var_epi16(first, rgOrder, second);
  const __m512 red = Channel(rg), green = Channel(_mm512_shuffle_i64x2(rg, rg, 0xEE));
  const __m512 bl = Channel(_mm512_permutex2var_epi16(first, bOrder, second));
  for (int m = 0; m < 3; ++m) s.xyz[m] = Sum(m, red, green, bl);
  return s;
}

// Int16 after the truncation by the saturating narrowing: the values here stay far inside the
// 32-bit range.
LAB_AVX512 void StoreLab(const __m512 c[3], __mmask16 lanes, int16_t* l, int16_t* a, int16_t* b) {
  const __m512 half = _mm512_set1_ps(0.5f);
  const __m512i lightness = _mm512_cvttps_epi32(
      _mm512_add_ps(_mm512_sub_ps(_mm512_mul_ps(_mm512_set1_ps(7424.0f), c[1]), _mm512_set1_ps(1024.0f)), half));
  const __m512i la =
      _mm512_cvttps_epi32(_mm512_add_ps(_mm512_mul_ps(_mm512_set1_ps(32000.0f), _mm512_sub_ps(c[0], c[1])), half));
  const __m512i lb =
      _mm512_cvttps_epi32(_mm512_add_ps(_mm512_mul_ps(_mm512_set1_ps(12800.0f), _mm512_sub_ps(c[1], c[2])), half));
  _mm512_mask_cvtsepi32_storeu_epi16(l, lanes, lightness);
  _mm512_mask_cvtsepi32_storeu_epi16(a, lanes, la);
  _mm512_mask_cvtsepi32_storeu_epi16(b, lanes, lb);
}

}  // namespace

// Two steps at a time, their lookups side by side: one step's lookups wait on its sums.
__attribute__((target("avx2,avx512f,avx512bw,avx512vl"))) void InterpolatedLabAvx512(
    const uint16_t* px, const float* table, int32_t t0, int32_t t1, int16_t* l, int16_t* a, int16_t* b) {
  // Words of 16 pixels (the first eight in one register, the rest in the other): red then green,
  // and blue.
  alignas(64) int16_t redGreen[32], blue[32];
  for (int k = 0; k < 16; ++k) {
    redGreen[k] = static_cast<int16_t>(4 * k), redGreen[16 + k] = static_cast<int16_t>(4 * k + 1);
    blue[k] = blue[16 + k] = static_cast<int16_t>(4 * k + 2);
  }
  const __m512i rgOrder = _mm512_load_si512(redGreen), bOrder = _mm512_load_si512(blue);
  for (int32_t t = t0; t < t1; t += 32) {
    const Sums first = PixelSums(px, t, t1, rgOrder, bOrder);
    const Sums second = PixelSums(px, t + 16, t1, rgOrder, bOrder);
    __m512 c[2][3];
    for (int m = 0; m < 3; ++m) {
      c[0][m] = Companded(table, first.xyz[m]);
      c[1][m] = Companded(table, second.xyz[m]);
    }
    StoreLab(c[0], first.lanes, l + t, a + t, b + t);
    if (second.lanes) StoreLab(c[1], second.lanes, l + t + 16, a + t + 16, b + t + 16);
  }
}

#undef LAB_AVX512

}  // namespace homogeneity

#pragma GCC diagnostic pop
