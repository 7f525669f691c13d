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

CompandingSegments Make() {
  CompandingSegments s = {};
  // Octave quarters [2^e (1 + q / 4), 2^e (1 + (q + 1) / 4)) of 128 .. 16383 by their float bits.
  for (int e = 7; e <= 13; ++e)
    for (int q = 0; q < 4; ++q) {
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
