#include "engine/ip/demosaic/InterpolatedLabAvx512.h"

#include <immintrin.h>

#include <atomic>

#include "engine/ip/demosaic/CompandingSegmentsAvx512.h"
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

LAB_AVX512 Sums SumsOf(const __m512i (&channel)[3], __mmask16 lanes) {
  const __m512 red = _mm512_cvtepi32_ps(channel[0]), green = _mm512_cvtepi32_ps(channel[1]),
               blue = _mm512_cvtepi32_ps(channel[2]);
  Sums s;
  for (int m = 0; m < 3; ++m) s.xyz[m] = Sum(m, red, green, blue);
  s.lanes = lanes;
  return s;
}

// The sums of pixels t .. t1 - 1, at most 16; none past t1 - 1 is read.
LAB_AVX512 Sums PixelSums(const uint16_t* px, int32_t t, int32_t t1) {
  const int32_t n = t1 - t < 16 ? (t1 > t ? t1 - t : 0) : 16;
  const avx512::Pixels pixels = avx512::LoadPixels(px + static_cast<size_t>(t) * 4, n);
  __m512i channel[3];
  avx512::Channels(pixels, channel);
  return SumsOf(channel, pixels.lanes);
}

// The sums of the `lanes` pixels whose numbers `at` holds, each pixel's four values one 64-bit
// element: red and green in the low half, blue in the high half.
LAB_AVX512 Sums ListedSums(const uint16_t* px, __m512i at, __mmask16 lanes) {
  const __m512i first = _mm512_mask_i32gather_epi64(_mm512_setzero_si512(), __mmask8(lanes),
                                                    _mm512_castsi512_si256(at), px, 8);
  const __m512i second = _mm512_mask_i32gather_epi64(_mm512_setzero_si512(), __mmask8(lanes >> 8),
                                                     _mm512_extracti64x4_epi64(at, 1), px, 8);
  const __m512i redGreen =
      _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvtepi64_epi32(first)), _mm512_cvtepi64_epi32(second), 1);
  const __m512i blue = _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvtepi64_epi32(_mm512_srli_epi64(first, 32))),
                                          _mm512_cvtepi64_epi32(_mm512_srli_epi64(second, 32)), 1);
  const __m512i channel[3] = {_mm512_and_si512(redGreen, _mm512_set1_epi32(0xFFFF)), _mm512_srli_epi32(redGreen, 16),
                              _mm512_and_si512(blue, _mm512_set1_epi32(0xFFFF))};
  return SumsOf(channel, lanes);
}

// Each lane's interpolated table value as a span that holds it: the segment's polynomial at the sum
// within the segment's bound, rounded outwards; zero below the table. N sums at once, their Horner
// steps interleaved. The lanes whose index no polynomial stands for go to outside[k / 3].
template <int N>
LAB_AVX512 void CompandedSpans(const avx512::CompandingSegments& s, const __m512 (&v)[N], __m512 (&low)[N],
                               __m512 (&high)[N], __mmask16* outside) {
  __m512i slot[N];
  __m512 x[N], near[N];
  __mmask16 covered[N];
  for (int k = 0; k < N; ++k) {
    const __m512i i = _mm512_cvttps_epi32(v[k]);
    slot[k] = _mm512_mask_mov_epi32(_mm512_srli_epi32(_mm512_castps_si512(v[k]), 21),
                                    _mm512_cmple_epi32_mask(i, _mm512_set1_epi32(avx512::kLastLinearIndex)),
                                    _mm512_set1_epi32(avx512::kLinearSlot));
    // Indices 1 .. kLastInterpolatedIndex by one unsigned comparison; those below 1 take zero, those
    // past the last and the knee's are outside.
    covered[k] = _mm512_cmplt_epu32_mask(_mm512_sub_epi32(i, _mm512_set1_epi32(1)),
                                         _mm512_set1_epi32(avx512::kLastInterpolatedIndex));
    outside[k / 3] |= _mm512_cmpgt_epi32_mask(i, _mm512_set1_epi32(avx512::kLastInterpolatedIndex)) |
                      _mm512_cmpeq_epi32_mask(i, _mm512_set1_epi32(avx512::kLastLinearIndex));
    x[k] = _mm512_sub_ps(v[k], avx512::SlotEntry(s.start, slot[k]));
    near[k] = avx512::SlotEntry(s.coefficient[avx512::kSegmentDegree], slot[k]);
  }
  for (int j = avx512::kSegmentDegree - 1; j >= 0; --j)
    for (int k = 0; k < N; ++k) near[k] = _mm512_fmadd_ps(near[k], x[k], avx512::SlotEntry(s.coefficient[j], slot[k]));
  constexpr int kDown = _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC, kUp = _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC;
  for (int k = 0; k < N; ++k) {
    const __m512 bound = avx512::SlotEntry(s.interpolationBound, slot[k]);
    low[k] = _mm512_maskz_sub_round_ps(covered[k], near[k], bound, kDown);
    high[k] = _mm512_maskz_add_round_ps(covered[k], near[k], bound, kUp);
  }
}

// The Lab integers of two steps where the spans settle them: LabL, LabA and LabB rise with their
// first value and fall with their second, so their values at the spans' ends bound the exact
// value's, which is known where they agree. Stores those; gives each step's lanes in doubt.
LAB_AVX512 void StoreSettledLab(const avx512::CompandingSegments& segments, const Sums (&sums)[2], int32_t t,
                                int16_t* l, int16_t* a, int16_t* b, __mmask16 (&doubt)[2]) {
  const __m512 v[6] = {sums[0].xyz[0], sums[0].xyz[1], sums[0].xyz[2], sums[1].xyz[0], sums[1].xyz[1], sums[1].xyz[2]};
  __m512 low[6], high[6];
  __mmask16 outside[2] = {0, 0};
  CompandedSpans(segments, v, low, high, outside);
  for (int k = 0; k < 2; ++k) {
    const __m512 *lo = low + 3 * k, *hi = high + 3 * k;
    const __m512i lightness = avx512::LabL(lo[1]), la = avx512::LabA(lo[0], hi[1]), lb = avx512::LabB(lo[1], hi[2]);
    const __mmask16 settled = _mm512_mask_cmpeq_epi32_mask(
        _mm512_mask_cmpeq_epi32_mask(
            _mm512_mask_cmpeq_epi32_mask(sums[k].lanes & ~outside[k], lightness, avx512::LabL(hi[1])), la,
            avx512::LabA(hi[0], lo[1])),
        lb, avx512::LabB(hi[1], lo[2]));
    const int32_t at = t + 16 * k;
    avx512::StoreLabIntegers(lightness, la, lb, settled, l + at, a + at, b + at);
    doubt[k] = sums[k].lanes & ~settled;
  }
}

std::atomic<uint64_t> imageValues{0}, imageLookups{0};

}  // namespace

ImageLabCounts ImageLabCountsSoFar() {
  return {imageValues.load(std::memory_order_relaxed), imageLookups.load(std::memory_order_relaxed)};
}

// Two steps at a time from the polynomials, whose Horner steps interleave: one step's chains alone
// leave the vector units waiting. The lanes the spans leave in doubt are kept as a mask per step and
// listed after the block (walking the few bits costs less than a compress in every step), then take
// the table's values 16 listed lanes at a time, its entries gathered.
__attribute__((target("avx2,avx512f,avx512bw,avx512vl"))) void InterpolatedLabAvx512(
    const uint16_t* px, const float* table, int32_t t0, int32_t t1, int16_t* l, int16_t* a, int16_t* b) {
  const avx512::CompandingSegments& segments = avx512::CandidateCompandingSegments();
  constexpr int32_t kBlock = 256;  // lanes a list holds, before their lookups
  __mmask16 doubts[kBlock / 16 + 1];
  alignas(64) int32_t doubtful[kBlock];
  alignas(64) int16_t lab[3][16];
  for (int32_t b0 = t0; b0 < t1; b0 += kBlock) {
    const int32_t b1 = t1 - b0 > kBlock ? b0 + kBlock : t1;
    int32_t steps = 0;
    for (int32_t t = b0; t < b1; t += 32, steps += 2) {
      const Sums sums[2] = {PixelSums(px, t, b1), PixelSums(px, t + 16, b1)};
      __mmask16 doubt[2] = {sums[0].lanes, sums[1].lanes};
      if (segments.interpolates) StoreSettledLab(segments, sums, t, l, a, b, doubt);
      doubts[steps] = doubt[0], doubts[steps + 1] = doubt[1];
    }
    int32_t listed = 0;
    for (int32_t k = 0; k < steps; ++k)
      for (uint32_t m = doubts[k]; m; m &= m - 1) doubtful[listed++] = b0 + 16 * k + __builtin_ctz(m);
    for (int32_t k = 0; k < listed; k += 16) {
      const int32_t n = listed - k < 16 ? listed - k : 16;
      const __mmask16 lanes = static_cast<__mmask16>((1u << n) - 1);
      const Sums sums = ListedSums(px, _mm512_maskz_loadu_epi32(lanes, doubtful + k), lanes);
      __m512 c[3];
      for (int m = 0; m < 3; ++m) c[m] = Companded(table, sums.xyz[m]);
      avx512::StoreLab(c[0], c[1], c[2], lanes, lab[0], lab[1], lab[2]);
      for (int32_t q = 0; q < n; ++q) {
        const int32_t t = doubtful[k + q];
        l[t] = lab[0][q], a[t] = lab[1][q], b[t] = lab[2][q];
      }
    }
    imageValues.fetch_add(uint64_t(b1 - b0), std::memory_order_relaxed);
    imageLookups.fetch_add(uint64_t(listed), std::memory_order_relaxed);
  }
}

#undef LAB_AVX512

}  // namespace homogeneity

#pragma GCC diagnostic pop
