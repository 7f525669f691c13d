#include "engine/ip/demosaic/CandidateLabAvx512.h"

#include <immintrin.h>

#include <cstddef>

#include "engine/ip/demosaic/HomogeneityAvx512.h"

// GCC 12 takes the undefined start values inside the AVX-512 conversions for uninitialised reads.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace homogeneity {

namespace {

#define CANDIDATE_AVX512 HOMOGENEITY_AVX512

using avx512::Sum;

CANDIDATE_AVX512 __m512i Samples(const uint16_t* p, __mmask16 lanes) {
  return _mm512_cvtepu16_epi32(_mm256_maskz_loadu_epi16(lanes, p));
}

CANDIDATE_AVX512 __m512i Clamp14(__m512i v) {
  return _mm512_min_epi32(_mm512_max_epi32(v, _mm512_setzero_si512()), _mm512_set1_epi32(kMaxSample));
}

CANDIDATE_AVX512 __m512 Companded(const float* table, __m512 v, __mmask16 lanes) {
  return _mm512_mask_i32gather_ps(_mm512_setzero_ps(), lanes, Clamp14(_mm512_cvttps_epi32(v)), table, 4);
}

// The same by scalar loads, which run beside a gather's.
CANDIDATE_AVX512 __m512 CompandedOneByOne(const float* table, __m512 v) {
  alignas(64) int32_t index[16];
  alignas(64) float value[16];
  _mm512_store_si512(index, Clamp14(_mm512_cvttps_epi32(v)));
  for (int k = 0; k < 16; ++k) value[k] = table[index[k]];
  return _mm512_load_ps(value);
}

// The sums of one direction's step of 16 lanes, its colours written out.
struct Step {
  __m512 sum[3];
};

CANDIDATE_AVX512 Step Colours(const __m512i (&x)[3][3], const int32_t* const green[3], __mmask16 greenLanes,
                              __mmask16 lanes, bool redRow, ptrdiff_t stride, int32_t t, int32_t* colours) {
  __m512i g[3][3];  // [row][column t - 1 .. t + 1]
  for (int y = 0; y < 3; ++y)
    for (int dx = 0; dx < 3; ++dx) g[y][dx] = _mm512_maskz_loadu_epi32(lanes, green[y] + t + dx - 1);
  const __m512i twice = _mm512_slli_epi32(x[1][1], 1);
  const __m512i along = Clamp14(_mm512_srai_epi32(
      _mm512_sub_epi32(_mm512_sub_epi32(_mm512_add_epi32(_mm512_add_epi32(x[1][0], x[1][2]), twice), g[1][0]),
                       g[1][2]),
      1));
  const __m512i across = Clamp14(_mm512_srai_epi32(
      _mm512_sub_epi32(_mm512_sub_epi32(_mm512_add_epi32(_mm512_add_epi32(x[0][1], x[2][1]), twice), g[0][1]),
                       g[2][1]),
      1));
  const __m512i corners = _mm512_add_epi32(_mm512_add_epi32(x[0][0], x[0][2]), _mm512_add_epi32(x[2][0], x[2][2]));
  const __m512i greenCorners =
      _mm512_add_epi32(_mm512_add_epi32(g[0][0], g[0][2]), _mm512_add_epi32(g[2][0], g[2][2]));
  const __m512i diagonal = Clamp14(_mm512_srai_epi32(
      _mm512_sub_epi32(_mm512_add_epi32(corners, _mm512_slli_epi32(g[1][1], 2)), greenCorners), 2));
  const __m512i rowColour = _mm512_mask_mov_epi32(x[1][1], greenLanes, along);
  const __m512i otherColour = _mm512_mask_mov_epi32(diagonal, greenLanes, across);
  const __m512i gg = _mm512_mask_mov_epi32(g[1][1], greenLanes, x[1][1]);
  const __m512i rr = redRow ? rowColour : otherColour, bb = redRow ? otherColour : rowColour;
  _mm512_mask_storeu_epi32(colours + t, lanes, rr);
  _mm512_mask_storeu_epi32(colours + stride + t, lanes, gg);
  _mm512_mask_storeu_epi32(colours + 2 * stride + t, lanes, bb);
  const __m512 r = _mm512_cvtepi32_ps(rr), gf = _mm512_cvtepi32_ps(gg), b = _mm512_cvtepi32_ps(bb);
  return {{Sum(0, r, gf, b), Sum(1, r, gf, b), Sum(2, r, gf, b)}};
}

}  // namespace

// Both directions a step at a time: they read the same samples, and their lookups run side by
// side (one direction's wait on each other's sums).
__attribute__((target("avx2,avx512f,avx512bw,avx512vl"))) void CandidateLabAvx512(
    const uint16_t* const plane[3], const int32_t* const green[2][3], int32_t greenParity, bool redRow,
    const float* table, int32_t rowLanes, int32_t t0, int32_t t1, int32_t* const colours[2], int16_t* const lab[2]) {
  const ptrdiff_t stride = rowLanes;
  // Steps of 16 keep the parity of t0.
  const __mmask16 greenLanes = ((t0 & 1) == (greenParity & 1)) ? 0x5555 : 0xAAAA;
  for (int32_t t = t0; t < t1; t += 16) {
    const __mmask16 lanes = t1 - t >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << (t1 - t)) - 1);
    __m512i x[3][3];  // [row][column t - 1 .. t + 1]
    for (int y = 0; y < 3; ++y)
      for (int dx = 0; dx < 3; ++dx) x[y][dx] = Samples(plane[y] + t + dx - 1, lanes);
    const Step step[2] = {Colours(x, green[0], greenLanes, lanes, redRow, stride, t, colours[0]),
                          Colours(x, green[1], greenLanes, lanes, redRow, stride, t, colours[1])};
    __m512 c[2][3];
    for (int m = 0; m < 3; ++m) {
      c[0][m] = Companded(table, step[0].sum[m], lanes);
      c[1][m] = m == 2 ? CompandedOneByOne(table, step[1].sum[m]) : Companded(table, step[1].sum[m], lanes);
    }
    for (int d = 0; d < 2; ++d) {
      int16_t* l = lab[d] + t;
      avx512::StoreLab(c[d][0], c[d][1], c[d][2], lanes, l, l + stride, l + 2 * stride);
    }
  }
}

#undef CANDIDATE_AVX512

}  // namespace homogeneity

#pragma GCC diagnostic pop
