// What method 11's AVX-512 row loops share: the XYZ sums, Lab from the companded values, and the
// colours of 16 four-channel pixels. Only for processors with AVX-512F and BW.
#pragma once
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "engine/ip/demosaic/HomogeneityLab.h"

#define HOMOGENEITY_AVX512 __attribute__((target("avx2,avx512f,avx512bw,avx512vl"), always_inline)) inline

namespace homogeneity {
namespace avx512 {

// Row m of the conversion plus the rounding half, in XyzSum's order of operations.
HOMOGENEITY_AVX512 __m512 Sum(int m, __m512 r, __m512 g, __m512 b) {
  __m512 v = _mm512_add_ps(_mm512_set1_ps(0.5f), _mm512_mul_ps(_mm512_set1_ps(kToXyz[m][0]), r));
  v = _mm512_add_ps(v, _mm512_mul_ps(_mm512_set1_ps(kToXyz[m][1]), g));
  return _mm512_add_ps(v, _mm512_mul_ps(_mm512_set1_ps(kToXyz[m][2]), b));
}

// LabL, LabA and LabB of the lanes before their narrowing to 16 bits. Int16 after the truncation is
// the saturating narrowing: the values here stay far inside the 32-bit range. Each rises with its
// first value and falls with its second, as every rounded step does.
HOMOGENEITY_AVX512 __m512i LabL(__m512 y) {
  return _mm512_cvttps_epi32(_mm512_add_ps(
      _mm512_sub_ps(_mm512_mul_ps(_mm512_set1_ps(7424.0f), y), _mm512_set1_ps(1024.0f)), _mm512_set1_ps(0.5f)));
}
HOMOGENEITY_AVX512 __m512i LabA(__m512 x, __m512 y) {
  return _mm512_cvttps_epi32(
      _mm512_add_ps(_mm512_mul_ps(_mm512_set1_ps(32000.0f), _mm512_sub_ps(x, y)), _mm512_set1_ps(0.5f)));
}
HOMOGENEITY_AVX512 __m512i LabB(__m512 y, __m512 z) {
  return _mm512_cvttps_epi32(
      _mm512_add_ps(_mm512_mul_ps(_mm512_set1_ps(12800.0f), _mm512_sub_ps(y, z)), _mm512_set1_ps(0.5f)));
}

HOMOGENEITY_AVX512 void StoreLabIntegers(__m512i lightness, __m512i la, __m512i lb, __mmask16 lanes, int16_t* l,
                                         int16_t* a, int16_t* b) {
  _mm512_mask_cvtsepi32_storeu_epi16(l, lanes, lightness);
  _mm512_mask_cvtsepi32_storeu_epi16(a, lanes, la);
  _mm512_mask_cvtsepi32_storeu_epi16(b, lanes, lb);
}

// LabL, LabA and LabB of the lanes into l, a and b.
HOMOGENEITY_AVX512 void StoreLab(__m512 x, __m512 y, __m512 z, __mmask16 lanes, int16_t* l, int16_t* a, int16_t* b) {
  StoreLabIntegers(LabL(y), LabA(x, y), LabB(y, z), lanes, l, a, b);
}

// Up to 16 pixels of a four-channel row (red, green, blue, unused): the words of the first eight
// and of the rest, read only for the pixels asked for.
struct Pixels {
  __m512i first, second;
  __mmask64 words[2];
  __mmask16 lanes;
};

HOMOGENEITY_AVX512 Pixels LoadPixels(const uint16_t* p, int32_t n) {
  Pixels s;
  s.words[0] = n >= 8 ? ~__mmask64(0) : (__mmask64(1) << (4 * n)) - 1;
  s.words[1] = n <= 8 ? 0 : (n == 16 ? ~__mmask64(0) : (__mmask64(1) << (4 * (n - 8))) - 1);
  s.lanes = static_cast<__mmask16>((1u << n) - 1);
  s.first = _mm512_maskz_loadu_epi16(s.words[0], p);
  s.second = _mm512_maskz_loadu_epi16(s.words[1], p + 32);
  return s;
}

// The red, green and blue of the pixels, a lane each.
HOMOGENEITY_AVX512 void Channels(const Pixels& s, __m512i (&channel)[3]) {
  // The words of red then green, and of blue (twice), of the 16 pixels across both registers.
  alignas(64) static constexpr int16_t kRedGreen[32] = {0, 4,  8,  12, 16, 20, 24, 28, 32, 36, 40,
                                                        44, 48, 52, 56, 60, 1,  5,  9,  13, 17, 21,
                                                        25, 29, 33, 37, 41, 45, 49, 53, 57, 61};
  alignas(64) static constexpr int16_t kBlue[32] = {2,  6,  10, 14, 18, 22, 26, 30, 34, 38, 42,
                                                    46, 50, 54, 58, 62, 2,  6,  10, 14, 18, 22,
                                                    26, 30, 34, 38, 42, 46, 50, 54, 58, 62};
  const __m512i rg = _mm512_permutex2var_epi16(s.first, _mm512_load_si512(kRedGreen), s.second);
  const __m512i bl = _mm512_permutex2var_epi16(s.first, _mm512_load_si512(kBlue), s.second);
  channel[0] = _mm512_cvtepu16_epi32(_mm512_castsi512_si256(rg));
  channel[1] = _mm512_cvtepu16_epi32(_mm512_extracti64x4_epi64(rg, 1));
  channel[2] = _mm512_cvtepu16_epi32(_mm512_castsi512_si256(bl));
}

}  // namespace avx512
}  // namespace homogeneity
