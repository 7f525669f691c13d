// The companding table of method 11 as polynomials, 16 entries a step without a gather: one segment
// per octave quarter of the index (a straight line below the cube root's knee), each fitted to the
// function the table rounds. The polynomials miss entries by a few units in the last place at most;
// how far, over every index a candidate looks up, is measured when they are made, so a caller can
// tell which integers of the Lab scale the miss may have moved. The same polynomials, taken between
// the indices, stand for the table interpolated as the image's Lab takes it, within a bound per
// segment. Only for processors with AVX-512F and BW.
#pragma once
#include <immintrin.h>

#include <cstdint>

#include "engine/ip/demosaic/HomogeneityAvx512.h"

namespace homogeneity {
namespace avx512 {

constexpr int kSegmentDegree = 4;
// Indices at or below this take the straight segment: the table's line below q = 0.008856.
constexpr int32_t kLastLinearIndex = 145;
// The slot of the straight segment: the octave quarters of 128 .. 24575 take slots 24 .. 31 and 0 .. 21.
constexpr int32_t kLinearSlot = 23;
// The last index whose interpolation the polynomials stand for: the image's sums of 14-bit colours
// stay below 20694.
constexpr int32_t kLastInterpolatedIndex = 24574;

struct CompandingSegments {
  alignas(64) float start[32];  // the index each segment's polynomial is taken from
  alignas(64) float coefficient[kSegmentDegree + 1][32];
  // The largest distance, in units in the last place, between a polynomial and the table entry over
  // indices 0 .. 16383; below zero when the polynomials are not to be used.
  int32_t ulps;
  // Per segment, a bound on the distance between its polynomial at a sum v and the table
  // interpolated at v as the image's Lab computes it, for every v of indices 1 .. kLastInterpolatedIndex
  // in the segment; zero where no such index falls.
  alignas(64) float interpolationBound[32];
  // False when those bounds are not to be used.
  bool interpolates;
};

// Made and measured once, against CompandingTable().
const CompandingSegments& CandidateCompandingSegments();

// Each lane's entry of a 32-entry table.
HOMOGENEITY_AVX512 __m512 SlotEntry(const float* table, __m512i slot) {
  return _mm512_permutex2var_ps(_mm512_load_ps(table), slot, _mm512_load_ps(table + 16));
}

// The segment of each index 0 .. 24575: the exponent and the two bits after the leading one of the
// index as a float, whose low five bits tell the 30 octave quarters from 128 on apart.
HOMOGENEITY_AVX512 __m512 CompandedNear(const CompandingSegments& s, __m512i index) {
  const __m512 f = _mm512_cvtepi32_ps(index);
  __m512i slot = _mm512_srli_epi32(_mm512_castps_si512(f), 21);
  slot = _mm512_mask_mov_epi32(slot, _mm512_cmple_epi32_mask(index, _mm512_set1_epi32(kLastLinearIndex)),
                               _mm512_set1_epi32(kLinearSlot));
  const __m512 x = _mm512_sub_ps(f, SlotEntry(s.start, slot));
  __m512 p = SlotEntry(s.coefficient[kSegmentDegree], slot);
  for (int j = kSegmentDegree - 1; j >= 0; --j) p = _mm512_fmadd_ps(p, x, SlotEntry(s.coefficient[j], slot));
  return p;
}

// A companded value `ulps` units in the last place up (or down, negative): the values are positive.
HOMOGENEITY_AVX512 __m512 UnitsAway(__m512 v, int32_t ulps) {
  return _mm512_castsi512_ps(_mm512_add_epi32(_mm512_castps_si512(v), _mm512_set1_epi32(ulps)));
}

}  // namespace avx512
}  // namespace homogeneity
