#include "engine/ip/demosaic/CompandingSegmentsAvx512.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/ip/demosaic/HomogeneityRows.h"

// GCC 12 takes the undefined start values inside the AVX-512 conversions for uninitialised reads.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace homogeneity {
namespace avx512 {

namespace {

// Past this the polynomials would leave too many integers in doubt to be worth their lanes.
constexpr int32_t kMostUlps = 2;
constexpr long double kWidestBound = 1e-5L;

// The polynomial in (index - a) through the function at the Chebyshev points of [a, b], solved in
// extended precision.
void FitSegment(long double a, long double b, float (&coefficient)[kSegmentDegree + 1][32], int slot) {
  constexpr int n = kSegmentDegree + 1;
  long double m[n][n + 1];
  for (int k = 0; k < n; ++k) {
    const long double x = (b - a) * (std::cos((2 * k + 1) * 3.14159265358979323846L / (2 * n)) + 1) / 2;
    long double power = 1;
    for (int j = 0; j < n; ++j) m[k][j] = power, power *= x;
    m[k][n] = std::cbrt((a + x) / kMaxSample);
  }
  for (int col = 0; col < n; ++col) {
    int pivot = col;
    for (int r = col + 1; r < n; ++r)
      if (std::fabs(m[r][col]) > std::fabs(m[pivot][col])) pivot = r;
    for (int j = 0; j <= n; ++j) std::swap(m[col][j], m[pivot][j]);
    for (int r = 0; r < n; ++r) {
      if (r == col) continue;
      const long double f = m[r][col] / m[col][col];
      for (int j = 0; j <= n; ++j) m[r][j] -= f * m[col][j];
    }
  }
  for (int j = 0; j < n; ++j) coefficient[j][slot] = static_cast<float>(m[j][n] / m[j][j]);
}

__attribute__((target("avx2,avx512f,avx512bw,avx512vl"))) int32_t LargestMiss(const CompandingSegments& s,
                                                                              const float* table) {
  int32_t most = 0;
  alignas(64) float near[16];
  for (int32_t i = 0; i <= kMaxSample; i += 16) {
    _mm512_store_ps(
        near, CompandedNear(s, _mm512_add_epi32(_mm512_set1_epi32(i), _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9,
                                                                                        10, 11, 12, 13, 14, 15))));
    for (int k = 0; k < 16; ++k) {
      int32_t ours, entry;
      std::memcpy(&ours, near + k, sizeof ours);
      std::memcpy(&entry, table + i + k, sizeof entry);
      const int32_t miss = std::abs(ours - entry);
      if (miss > most) most = miss;
    }
  }
  return most;
}

// The segment of an index, as SegmentOf finds it.
int SlotOf(int32_t index) {
  if (index <= kLastLinearIndex) return kLinearSlot;
  const float f = static_cast<float>(index);
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return static_cast<int>(bits >> 21) & 31;
}

// The segment's polynomial at `index`, exactly: its float coefficients in extended precision.
long double SegmentExactly(const CompandingSegments& s, int slot, long double index) {
  const long double x = index - s.start[slot];
  long double p = 0;
  for (int j = kSegmentDegree; j >= 0; --j) p = p * x + s.coefficient[j][slot];
  return p;
}

// Half a unit in the last place of single precision at x > 0.
long double HalfUnit(long double x) {
  int e;
  std::frexp(x, &e);
  return std::ldexp(1.0L, e - 25);
}

// For each segment, how far SegmentAt's value at a sum v of an index j in 1 .. kLastInterpolatedIndex
// (but the knee's, kLastLinearIndex, whose entries lie on two curves) may lie from the table
// interpolated at v as the portable form computes it, lo + (hi - lo) (v - j), with lo and hi the
// entries j and j + 1. With u = 2^-24 and x the largest v - start, the sum of
//   the computed polynomial against its exact value: each fused step rounds once, so the term of
//     c_k carries at most k + 1 roundings (four for the last), gamma(k + 1) |c_k| x^k;
//   the polynomial against its chord over [j, j + 1]: max |P''| / 8;
//   its chord against the entries' chord: the larger miss at j and j + 1, measured;
//   the entries' chord against its computed value: hi - lo and v - j are exact (Sterbenz), the
//     product rounds by at most u (hi - lo), the sum by half a unit of the largest entry.
// The spans round outwards, so their own rounding needs no room.
void BoundInterpolation(CompandingSegments& s, const float* table) {
  constexpr long double u = 1.0L / (1 << 24);
  long double miss[32] = {}, widest[32] = {}, largest[32] = {}, step[32] = {};
  bool taken[32] = {};
  s.interpolates = true;
  for (int32_t j = 1; j <= kLastInterpolatedIndex; ++j) {
    if (j == kLastLinearIndex) continue;
    const int slot = SlotOf(j);
    for (int32_t k = j; k <= j + 1; ++k) {
      const long double m = std::fabs(SegmentExactly(s, slot, k) - table[k]);
      if (m > miss[slot]) miss[slot] = m;
      if (table[k] > largest[slot]) largest[slot] = table[k];
    }
    const long double x = j + 1 - static_cast<long double>(s.start[slot]);
    if (x > widest[slot]) widest[slot] = x;
    if (table[j + 1] - table[j] > step[slot]) step[slot] = table[j + 1] - table[j];
    taken[slot] = true;
  }
  for (int slot = 0; slot < 32; ++slot) {
    s.interpolationBound[slot] = 0;
    if (!taken[slot]) continue;
    const long double x = widest[slot];
    long double rounding = 0, power = 1;
    for (int k = 0; k <= kSegmentDegree; ++k) {
      const int roundings = k < kSegmentDegree ? k + 1 : kSegmentDegree;
      rounding += roundings * u / (1 - roundings * u) * std::fabs(s.coefficient[k][slot]) * power;
      power *= x;
    }
    const long double bend = (2 * std::fabs(s.coefficient[2][slot]) + 6 * std::fabs(s.coefficient[3][slot]) * x +
                              12 * std::fabs(s.coefficient[4][slot]) * x * x) /
                             8;
    const long double bound =
        rounding + bend + miss[slot] + u * step[slot] + HalfUnit(largest[slot] * (1 + 1e-6L));
    // Rounded up into single precision, with a margin. A bound this wide (or not a number) would say
    // the fit failed: every lane would be in doubt.
    s.interpolationBound[slot] = std::nextafter(static_cast<float>(bound * 1.01L), 1.0f);
    if (!(bound < kWidestBound)) s.interpolates = false;
  }
}

CompandingSegments Make() {
  CompandingSegments s = {};
  // Octave quarters [2^e (1 + q / 4), 2^e (1 + (q + 1) / 4)) of 128 .. 24575 by their float bits.
  for (int e = 7; e <= 14; ++e)
    for (int q = 0; q < (e < 14 ? 4 : 2); ++q) {
      const int slot = ((127 + e) * 4 + q) & 31;
      const double first = std::ldexp(1 + q / 4.0, e), last = std::ldexp(1 + (q + 1) / 4.0, e) - 1;
      const double a = first > kLastLinearIndex ? first : kLastLinearIndex + 1;
      s.start[slot] = static_cast<float>(a);
      FitSegment(a, last, s.coefficient, slot);
    }
  // The line, with its own rounding of the slope and the offset.
  s.coefficient[0][kLinearSlot] = static_cast<float>(16.0 / 116.0);
  s.coefficient[1][kLinearSlot] = static_cast<float>(7.787 / kMaxSample);
  const int32_t miss = LargestMiss(s, CompandingTable());
  s.ulps = miss <= kMostUlps ? miss : -1;
  BoundInterpolation(s, CompandingTable());
  return s;
}

}  // namespace

const CompandingSegments& CandidateCompandingSegments() {
  static const CompandingSegments segments = Make();
  return segments;
}

}  // namespace avx512
}  // namespace homogeneity

#pragma GCC diagnostic pop
