#include "engine/ip/demosaic/CandidateLabAvx512.h"

#include <immintrin.h>

#include <atomic>
#include <cstddef>

#include "engine/ip/demosaic/CompandingSegmentsAvx512.h"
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

// The Lab of a step from the polynomials' companded values, each within `ulps` units in the last
// place of the table's entry: LabL, LabA and LabB at both ends of those spans bound the table's
// integers, which are known where the two ends agree. Stores those; gives the lanes where they differ.
CANDIDATE_AVX512 __mmask16 StoreSettledLab(const __m512 (&near)[3], int32_t ulps, __mmask16 lanes, int16_t* l,
                                           ptrdiff_t stride) {
  __m512 low[3], high[3];
  for (int m = 0; m < 3; ++m) low[m] = avx512::UnitsAway(near[m], -ulps), high[m] = avx512::UnitsAway(near[m], ulps);
  const __m512i lightness = avx512::LabL(low[1]), la = avx512::LabA(low[0], high[1]),
                lb = avx512::LabB(low[1], high[2]);
  const __mmask16 settled = _mm512_cmpeq_epi32_mask(lightness, avx512::LabL(high[1])) &
                            _mm512_cmpeq_epi32_mask(la, avx512::LabA(high[0], low[1])) &
                            _mm512_cmpeq_epi32_mask(lb, avx512::LabB(high[1], low[2]));
  avx512::StoreLabIntegers(lightness, la, lb, lanes, l, l + stride, l + 2 * stride);
  return lanes & ~settled;
}

// The lanes of a step at t that `doubt` holds, appended to a list.
CANDIDATE_AVX512 int32_t Append(__mmask16 doubt, int32_t t, int32_t* list, int32_t n) {
  const __m512i lane = _mm512_add_epi32(_mm512_set1_epi32(t), _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10,
                                                                                11, 12, 13, 14, 15));
  _mm512_storeu_si512(list + n, _mm512_maskz_compress_epi32(doubt, lane));
  return n + __builtin_popcount(doubt);
}

std::atomic<uint64_t> candidateValues{0}, candidateLookups{0};

}  // namespace

CandidateLabCounts CandidateLabCountsSoFar() {
  return {candidateValues.load(std::memory_order_relaxed), candidateLookups.load(std::memory_order_relaxed)};
}

// Both directions a step at a time: they read the same samples, and their companding runs side by
// side (one direction's waits on each other's sums). With the polynomials, the few lanes whose
// integers they leave in doubt are listed and looked up in the table after the row: a branch on
// each would cost more than the lookups.
__attribute__((target("avx2,avx512f,avx512bw,avx512vl"))) void CandidateLabAvx512(
    const uint16_t* const plane[3], const int32_t* const green[2][3], int32_t greenParity, bool redRow,
    const float* table, int32_t rowLanes, int32_t t0, int32_t t1, int32_t* const colours[2], int16_t* const lab[2]) {
  const ptrdiff_t stride = rowLanes;
  const avx512::CompandingSegments& segments = avx512::CandidateCompandingSegments();
  const int32_t ulps = segments.ulps;
  // Steps of 16 keep the parity of t0.
  const __mmask16 greenLanes = ((t0 & 1) == (greenParity & 1)) ? 0x5555 : 0xAAAA;
  constexpr int32_t kBlock = 256;  // lanes a list holds, before its lookups
  // Lanes in doubt that a step lists; past this it gathers them. Rare doubts leave the branch to
  // the one side, fields of the same colour to the other.
  constexpr int kFewInDoubt = 3;
  int32_t doubtful[2][kBlock + 16];
  for (int32_t b0 = t0; b0 < t1; b0 += kBlock) {
    const int32_t b1 = t1 - b0 > kBlock ? b0 + kBlock : t1;
    int32_t listed[2] = {0, 0}, gathered = 0;
    for (int32_t t = b0; t < b1; t += 16) {
      const __mmask16 lanes = b1 - t >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << (b1 - t)) - 1);
      __m512i x[3][3];  // [row][column t - 1 .. t + 1]
      for (int y = 0; y < 3; ++y)
        for (int dx = 0; dx < 3; ++dx) x[y][dx] = Samples(plane[y] + t + dx - 1, lanes);
      const Step step[2] = {Colours(x, green[0], greenLanes, lanes, redRow, stride, t, colours[0]),
                            Colours(x, green[1], greenLanes, lanes, redRow, stride, t, colours[1])};
      __m512 c[2][3];
      if (ulps >= 0) {
        for (int d = 0; d < 2; ++d)
          for (int m = 0; m < 3; ++m)
            c[d][m] = avx512::CompandedNear(segments, Clamp14(_mm512_cvttps_epi32(step[d].sum[m])));
        for (int d = 0; d < 2; ++d) {
          const __mmask16 doubt = StoreSettledLab(c[d], ulps, lanes, lab[d] + t, stride);
          if (__builtin_popcount(doubt) <= kFewInDoubt) {
            listed[d] = Append(doubt, t, doubtful[d], listed[d]);
            continue;
          }
          // Many lanes in doubt, as a flat field of such a colour gives: gathered at once.
          for (int m = 0; m < 3; ++m) c[d][m] = Companded(table, step[d].sum[m], doubt);
          int16_t* l = lab[d] + t;
          avx512::StoreLab(c[d][0], c[d][1], c[d][2], doubt, l, l + stride, l + 2 * stride);
          gathered += __builtin_popcount(doubt);
        }
        continue;
      }
      for (int m = 0; m < 3; ++m) {
        c[0][m] = Companded(table, step[0].sum[m], lanes);
        c[1][m] = m == 2 ? CompandedOneByOne(table, step[1].sum[m]) : Companded(table, step[1].sum[m], lanes);
      }
      for (int d = 0; d < 2; ++d) {
        int16_t* l = lab[d] + t;
        avx512::StoreLab(c[d][0], c[d][1], c[d][2], lanes, l, l + stride, l + 2 * stride);
      }
    }
    // The portable form's Lab of each listed lane, from the colours the steps wrote.
    for (int d = 0; d < 2; ++d)
      for (int32_t k = 0; k < listed[d]; ++k) {
        const int32_t t = doubtful[d][k];
        const int32_t* rgb = colours[d] + t;
        float xyz[3];
        for (int m = 0; m < 3; ++m) xyz[m] = CandidateCompanded(table, XyzSum(m, rgb[0], rgb[stride], rgb[2 * stride]));
        int16_t* l = lab[d] + t;
        l[0] = LabL(xyz[1]), l[stride] = LabA(xyz[0], xyz[1]), l[2 * stride] = LabB(xyz[1], xyz[2]);
      }
    if (ulps >= 0) {
      candidateValues.fetch_add(2 * uint64_t(b1 - b0), std::memory_order_relaxed);
      candidateLookups.fetch_add(uint64_t(listed[0] + listed[1] + gathered), std::memory_order_relaxed);
    }
  }
}

#undef CANDIDATE_AVX512

}  // namespace homogeneity

#pragma GCC diagnostic pop
