#include "engine/ip/demosaic/HomogeneityChoiceAvx512.h"

#include <immintrin.h>

#include <cstddef>
#include <type_traits>

#include "engine/ip/demosaic/HomogeneityAvx512.h"
#include "engine/ip/demosaic/HomogeneityRows.h"

// GCC 12 takes the undefined start values inside the AVX-512 conversions for uninitialised reads.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace homogeneity {

namespace {

#define CHOICE_AVX512 HOMOGENEITY_AVX512

struct Distance {
  __m512i l, ab;  // lightness difference, squared colour distance
};

struct Lab {
  __m512i l, a, b;
};

CHOICE_AVX512 __m512i Words(const int16_t* p, __mmask16 lanes) {
  return _mm512_cvtepi16_epi32(_mm256_maskz_loadu_epi16(lanes, p));
}

// Strides are a ptrdiff_t, or the row form's as a constant: its rows then lie at fixed offsets from a
// few pointers, which the loops keep in registers instead of reloading two dozen.
template <class Stride>
CHOICE_AVX512 Lab LoadLab(const int16_t* row, Stride rowLanes, ptrdiff_t t, __mmask16 lanes) {
  return {Words(row + t, lanes), Words(row + rowLanes + t, lanes), Words(row + 2 * rowLanes + t, lanes)};
}

// The portable form's distances: squares of differences of 16-bit values fit 32 bits and their sum
// saturates. Only the image's Lab reaches far enough for the sum to pass 2^32 (see Distances
// there), so the candidates' sums need no saturation.
template <bool Saturate>
CHOICE_AVX512 Distance Between(const Lab& p, const Lab& q) {
  const __m512i da = _mm512_sub_epi32(p.a, q.a), db = _mm512_sub_epi32(p.b, q.b);
  const __m512i aa = _mm512_mullo_epi32(da, da);
  __m512i ab = _mm512_add_epi32(aa, _mm512_mullo_epi32(db, db));
  if (Saturate) ab = _mm512_mask_mov_epi32(ab, _mm512_cmplt_epu32_mask(ab, aa), _mm512_set1_epi32(-1));
  return {_mm512_abs_epi32(_mm512_sub_epi32(p.l, q.l)), ab};
}

// A candidate's distances to its left, right, upper and lower neighbours.
struct Neighbours {
  Distance side[4];
};

// The left distance of each lane is the right one of the lane before: taken from the last step's
// right distances after the first step. The distances up are the last row's down where given.
template <bool Saturate, bool First, bool Up, class Stride>
CHOICE_AVX512 Neighbours CandidateDistances(const int16_t* const rows[3], Stride rowLanes, ptrdiff_t t,
                                            __mmask16 lanes, Distance& lastRight, const int32_t* up,
                                            int32_t* down) {
  const Lab p = LoadLab(rows[1], rowLanes, t, lanes);
  Neighbours n;
  n.side[1] = Between<Saturate>(p, LoadLab(rows[1], rowLanes, t + 1, lanes));
  if (First) {
    n.side[0] = Between<Saturate>(p, LoadLab(rows[1], rowLanes, t - 1, lanes));
  } else {
    n.side[0] = {_mm512_alignr_epi32(n.side[1].l, lastRight.l, 15), _mm512_alignr_epi32(n.side[1].ab, lastRight.ab, 15)};
  }
  if (Up) {
    n.side[2] = {_mm512_maskz_loadu_epi32(lanes, up + t), _mm512_maskz_loadu_epi32(lanes, up + rowLanes + t)};
  } else {
    n.side[2] = Between<Saturate>(p, LoadLab(rows[0], rowLanes, t, lanes));
  }
  n.side[3] = Between<Saturate>(p, LoadLab(rows[2], rowLanes, t, lanes));
  _mm512_mask_storeu_epi32(down + t, lanes, n.side[3].l);
  _mm512_mask_storeu_epi32(down + rowLanes + t, lanes, n.side[3].ab);
  lastRight = n.side[1];
  return n;
}

CHOICE_AVX512 __mmask16 Lanes(int32_t n) {
  return n >= 16 ? __mmask16(0xFFFF) : (n <= 0 ? __mmask16(0) : __mmask16((1u << n) - 1));
}

// One step of 16 lanes at t.
template <bool First, bool Up, class Stride>
CHOICE_AVX512 void CountStep(const int16_t* const (&rows)[3][3], Stride stride, int32_t t, int32_t t1,
                             Distance (&lastRight)[3], const int32_t* up, int32_t* down, int32_t* counts) {
  const __mmask16 lanes = Lanes(t1 - t);
  const Neighbours n[3] = {
      CandidateDistances<false, First, Up>(rows[0], stride, t, lanes, lastRight[0], up, down),
      CandidateDistances<false, First, Up>(rows[1], stride, t, lanes, lastRight[1], Up ? up + 2 * stride : up,
                                           down + 2 * stride),
      CandidateDistances<true, First, Up>(rows[2], stride, t, lanes, lastRight[2], Up ? up + 4 * stride : up,
                                          down + 4 * stride)};
  const __m512i leps = _mm512_min_epi32(_mm512_max_epi32(n[0].side[0].l, n[0].side[1].l),
                                        _mm512_max_epi32(n[1].side[2].l, n[1].side[3].l));
  const __m512i abeps = _mm512_min_epu32(_mm512_max_epu32(n[0].side[0].ab, n[0].side[1].ab),
                                         _mm512_max_epu32(n[1].side[2].ab, n[1].side[3].ab));
  __m512i count = _mm512_setzero_si512();
  for (int d = 0; d < 3; ++d) {
    const __m512i one = _mm512_set1_epi32(1 << (8 * d));
    for (const Distance& s : n[d].side) {
      const __mmask16 near = _mm512_cmple_epi32_mask(s.l, leps) & _mm512_cmple_epu32_mask(s.ab, abeps);
      count = _mm512_mask_add_epi32(count, near, count, one);
    }
  }
  _mm512_mask_storeu_epi32(counts + t, lanes, count);
}

template <bool Up, class Stride>
CHOICE_AVX512 void CountRow(const int16_t* const (&labRows)[3], Stride stride, int32_t t0, int32_t t1,
                            const int32_t* up, int32_t* down, int32_t* counts) {
  const int16_t* rows[3][3];  // [candidate][row r - 1 .. r + 1]
  for (int d = 0; d < 3; ++d)
    for (int y = 0; y < 3; ++y) rows[d][y] = labRows[y] + 3 * d * stride;
  Distance lastRight[3];
  CountStep<true, Up>(rows, stride, t0, t1, lastRight, up, down, counts);
  for (int32_t t = t0 + 16; t < t1; t += 16) CountStep<false, Up>(rows, stride, t, t1, lastRight, up, down, counts);
}

template <class Stride>
CHOICE_AVX512 void CountRow(const int16_t* const (&labRows)[3], Stride stride, int32_t t0, int32_t t1,
                            const int32_t* up, int32_t* down, int32_t* counts) {
  if (up) {
    CountRow<true>(labRows, stride, t0, t1, up, down, counts);
  } else {
    CountRow<false>(labRows, stride, t0, t1, up, down, counts);
  }
}

// Lanes t .. t + 15 of the three count rows summed.
CHOICE_AVX512 __m512i ColumnSums(const int32_t* const countRows[3], ptrdiff_t t, __mmask16 lanes) {
  __m512i v = _mm512_maskz_loadu_epi32(lanes, countRows[0] + t);
  v = _mm512_add_epi32(v, _mm512_maskz_loadu_epi32(lanes, countRows[1] + t));
  return _mm512_add_epi32(v, _mm512_maskz_loadu_epi32(lanes, countRows[2] + t));
}

}  // namespace

__attribute__((target("avx2,avx512f,avx512bw,avx512vl"))) void HomogeneityCountsAvx512(
    const int16_t* const labRows[3], int32_t rowLanes, int32_t t0, int32_t t1, int32_t* counts, const int32_t* up,
    int32_t* down) {
  if (t1 <= t0) return;
  const int16_t* const rows[3] = {labRows[0], labRows[1], labRows[2]};
  if (rowLanes == kRowLanes)
    return CountRow(rows, std::integral_constant<ptrdiff_t, kRowLanes>(), t0, t1, up, down, counts);
  CountRow(rows, ptrdiff_t(rowLanes), t0, t1, up, down, counts);
}

__attribute__((target("avx2,avx512f,avx512bw,avx512vl"))) void HomogeneityChoiceAvx512(
    const int32_t* const countRows[3], const int32_t* colours, int32_t rowLanes, int32_t t0, int32_t t1,
    uint16_t* px) {
  const ptrdiff_t stride = rowLanes;
  // The pixels' quadwords back in order from the unpacked halves.
  const __m512i firstPixels = _mm512_setr_epi64(0, 1, 8, 9, 2, 3, 10, 11);
  const __m512i lastPixels = _mm512_setr_epi64(4, 5, 12, 13, 6, 7, 14, 15);
  // A third rounded up: s times it truncates to s / 3 for every sum of three 16-bit values, as the
  // quotient does.
  const __m512 reciprocal = _mm512_setr_ps(0.0f, 1.0f, 0.5f, 1.0f / 3.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m512i byte = _mm512_set1_epi32(0xFF), one = _mm512_set1_epi32(1);
  constexpr __mmask64 kColourWords = 0x7777777777777777ull;  // not the fourth value of a pixel
  // The counts summed down the three rows, read for lanes up to t1 only: the sums across are the
  // lane before's, its own and the next one's.
  __m512i before = ColumnSums(countRows, t0 - 16, 0x8000);
  __m512i here = ColumnSums(countRows, t0, Lanes(t1 + 1 - t0));
  for (int32_t t = t0; t < t1; t += 16) {
    const int32_t n = t1 - t < 16 ? t1 - t : 16;
    const __mmask16 lanes = Lanes(n);
    const __m512i next = ColumnSums(countRows, t + 16, Lanes(t1 + 1 - (t + 16)));
    const __m512i sums = _mm512_add_epi32(_mm512_add_epi32(_mm512_alignr_epi32(here, before, 15), here),
                                          _mm512_alignr_epi32(next, here, 1));
    before = here, here = next;
    const __m512i h0 = _mm512_and_si512(sums, byte), h1 = _mm512_and_si512(_mm512_srli_epi32(sums, 8), byte);
    const __m512i h2 = _mm512_srli_epi32(sums, 16);
    const __m512i best = _mm512_max_epi32(h0, _mm512_max_epi32(h1, h2));
    const __mmask16 k0 = _mm512_cmpeq_epi32_mask(h0, best), k1 = _mm512_cmpeq_epi32_mask(h1, best),
                    k2 = _mm512_cmpeq_epi32_mask(h2, best);
    const __m512i chosen = _mm512_add_epi32(
        _mm512_add_epi32(_mm512_maskz_mov_epi32(k0, one), _mm512_maskz_mov_epi32(k1, one)),
        _mm512_maskz_mov_epi32(k2, one));
    const __m512 inverse = _mm512_permutexvar_ps(chosen, reciprocal);

    uint16_t* p = px + static_cast<size_t>(t) * 4;
    const avx512::Pixels pixels = avx512::LoadPixels(p, n);
    __m512i image[3];
    avx512::Channels(pixels, image);
    __m512i mean[3];
    for (int ch = 0; ch < 3; ++ch) {
      const __m512i c0 = _mm512_maskz_loadu_epi32(k0 & lanes, colours + ch * stride + t);
      const __m512i c1 = _mm512_maskz_loadu_epi32(k1 & lanes, colours + (3 + ch) * stride + t);
      const __m512i sum = _mm512_add_epi32(_mm512_add_epi32(c0, c1), _mm512_maskz_mov_epi32(k2, image[ch]));
      mean[ch] = _mm512_cvttps_epi32(_mm512_mul_ps(_mm512_cvtepi32_ps(sum), inverse));
    }
    const __m512i redGreenWords = _mm512_or_si512(mean[0], _mm512_slli_epi32(mean[1], 16));
    const __m512i low = _mm512_unpacklo_epi32(redGreenWords, mean[2]);
    const __m512i high = _mm512_unpackhi_epi32(redGreenWords, mean[2]);
    _mm512_mask_storeu_epi16(p, pixels.words[0] & kColourWords, _mm512_permutex2var_epi64(low, firstPixels, high));
    _mm512_mask_storeu_epi16(p + 32, pixels.words[1] & kColourWords,
                             _mm512_permutex2var_epi64(low, lastPixels, high));
  }
}

#undef CHOICE_AVX512

}  // namespace homogeneity

#pragma GCC diagnostic pop
