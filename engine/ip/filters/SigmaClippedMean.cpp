// The mean of the 3 x 3 samples within two deviations of the centre. The fast forms run the
// window form's double operations lane by lane in the same order (no fused multiply-adds), so
// each lane rounds as the window form does; the kept sum and count are small whole numbers in
// doubles (or whole-number lanes), exact, and their quotient truncates as the integer division
// does (a quotient that is not whole lies at least 1/9 from the next whole number).
#include <immintrin.h>

#include <cmath>
#include <cstddef>

#include "engine/common/Load4Bytes.h"
#include "engine/common/StoreBgr16.h"
#include "engine/common/TargetRegions.h"
#include "engine/ip/filters/FilterPlanes.h"
#include "engine/ip/filters/NoiseFilters.h"
#include "platform/cpu/CpuLimit.h"

namespace {

constexpr double kNinth = 0.1111111111111111;
const int kByteOf[3] = {2, 1, 0};

int32_t WindowMean(const uint8_t* q, ptrdiff_t w) {
  int32_t v[9];
  int k = 0;
  for (ptrdiff_t dy = -1; dy <= 1; ++dy)
    for (ptrdiff_t dx = -1; dx <= 1; ++dx) v[k++] = q[dy * w + dx];
  return SigmaClippedMean9(v);
}

// Pixels x0 .. x1 - 1 of a row of one plane into their byte of the image row.
void RowScalar(const uint8_t* plane, ptrdiff_t w, int32_t x0, int32_t x1, uint8_t* out) {
  for (int32_t x = x0; x < x1; ++x) out[3 * x] = static_cast<uint8_t>(WindowMean(plane + x, w));
}

// The interior of one row of one plane by `block` pixels at a time from x = 1, the row's tail as
// one more block over the last whole one (rewriting bytes with what they already hold); a row
// shorter than a block goes by the window form.
template <int32_t block, typename Block>
void RowBlocks(const uint8_t* plane, ptrdiff_t w, uint8_t* out, Block run) {
  const int32_t end = static_cast<int32_t>(w) - 1;
  if (end - 1 < block) return RowScalar(plane, w, 1, end, out);
  for (int32_t x = 1;; x += block) {
    if (x + block > end) x = end - block;
    run(plane + x, out + 3 * x);
    if (x + block == end) break;
  }
}

#if defined(__x86_64__) || defined(__i386__)
VYN_AVX2_BEGIN

// Four pixels from q.
void Block4(const uint8_t* q, ptrdiff_t w, uint8_t* out) {
  const ptrdiff_t taps[9] = {-w - 1, -w, -w + 1, -1, 0, 1, w - 1, w, w + 1};
  __m256d v[9];
  __m128i total = _mm_setzero_si128();
  for (int k = 0; k < 9; ++k) {
    const __m128i s = Load4Bytes(q + taps[k]);
    total = _mm_add_epi32(total, s);
    v[k] = _mm256_cvtepi32_pd(s);
  }
  const __m256d ninth = _mm256_set1_pd(kNinth);
  const __m256d m = _mm256_mul_pd(_mm256_cvtepi32_pd(total), ninth);
  __m256d d = _mm256_setzero_pd();
  for (int k = 0; k < 9; ++k) {
    const __m256d e = _mm256_sub_pd(m, v[k]);
    d = _mm256_add_pd(d, _mm256_mul_pd(e, e));
  }
  const __m256d twoS = _mm256_mul_pd(_mm256_set1_pd(2.0), _mm256_sqrt_pd(_mm256_mul_pd(d, ninth)));
  const __m256d lo = _mm256_sub_pd(v[4], twoS), hi = _mm256_add_pd(v[4], twoS);
  const __m256d one = _mm256_set1_pd(1.0);
  __m256d sum = _mm256_setzero_pd(), count = _mm256_setzero_pd();
  for (int k = 0; k < 9; ++k) {
    const __m256d keep = _mm256_and_pd(_mm256_cmp_pd(lo, v[k], _CMP_LE_OQ), _mm256_cmp_pd(v[k], hi, _CMP_LE_OQ));
    sum = _mm256_add_pd(sum, _mm256_and_pd(keep, v[k]));
    count = _mm256_add_pd(count, _mm256_and_pd(keep, one));
  }
  alignas(16) int32_t mean[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(mean), _mm256_cvttpd_epi32(_mm256_div_pd(sum, count)));
  for (int i = 0; i < 4; ++i) out[3 * i] = static_cast<uint8_t>(mean[i]);
}

void RowAvx2(const uint8_t* plane, ptrdiff_t w, uint8_t* out) {
  RowBlocks<4>(plane, w, out, [w](const uint8_t* q, uint8_t* o) { Block4(q, w, o); });
}

VYN_AVX2_END

// GCC 12 takes the undefined start values inside the AVX-512 conversions for uninitialised reads.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#define SIGMA_AVX512 __attribute__((target("avx2,avx512f,avx512bw,avx512vl")))

// The means of eight pixels from q.
SIGMA_AVX512 inline __m256i Block8(const uint8_t* q, ptrdiff_t w) {
  const ptrdiff_t taps[9] = {-w - 1, -w, -w + 1, -1, 0, 1, w - 1, w, w + 1};
  __m512d v[9];
  __m256i samples[9];
  __m256i total = _mm256_setzero_si256();
  for (int k = 0; k < 9; ++k) {
    samples[k] = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(q + taps[k])));
    total = _mm256_add_epi32(total, samples[k]);
    v[k] = _mm512_cvtepi32_pd(samples[k]);
  }
  const __m512d ninth = _mm512_set1_pd(kNinth);
  const __m512d m = _mm512_mul_pd(_mm512_cvtepi32_pd(total), ninth);
  __m512d d = _mm512_setzero_pd();
  for (int k = 0; k < 9; ++k) {
    const __m512d e = _mm512_sub_pd(m, v[k]);
    d = _mm512_add_pd(d, _mm512_mul_pd(e, e));
  }
  const __m512d twoS = _mm512_mul_pd(_mm512_set1_pd(2.0), _mm512_sqrt_pd(_mm512_mul_pd(d, ninth)));
  const __m512d lo = _mm512_sub_pd(v[4], twoS), hi = _mm512_add_pd(v[4], twoS);
  const __m256i one = _mm256_set1_epi32(1);
  __m256i sum = _mm256_setzero_si256(), count = _mm256_setzero_si256();
  for (int k = 0; k < 9; ++k) {
    const __mmask8 keep = _mm512_cmp_pd_mask(lo, v[k], _CMP_LE_OQ) & _mm512_cmp_pd_mask(v[k], hi, _CMP_LE_OQ);
    sum = _mm256_mask_add_epi32(sum, keep, sum, samples[k]);
    count = _mm256_mask_add_epi32(count, keep, count, one);
  }
  // sum / count as (sum x ceil(2^16 / count)) >> 16, exact for every sum up to 9 x 255 and count
  // up to 9: the multiplier's excess over 2^16 / count, times the sum, stays below 2^16 / count.
  const __m256i reciprocals0 = _mm256_setr_epi32(0, 65536, 32768, 21846, 16384, 13108, 10923, 9363);
  const __m256i reciprocals8 = _mm256_setr_epi32(8192, 7282, 0, 0, 0, 0, 0, 0);
  const __m256i reciprocal = _mm256_permutex2var_epi32(reciprocals0, count, reciprocals8);
  return _mm256_srli_epi32(_mm256_mullo_epi32(sum, reciprocal), 16);
}

// Eight pixels of all three planes from offset i, interleaved into the image's B, G, R bytes and
// stored at once: byte by byte, the stores took a third of the time.
SIGMA_AVX512 void Pixels8(const uint8_t* const planes[3], size_t i, ptrdiff_t w, uint8_t* out) {
  const __m128i red = _mm256_cvtepi32_epi8(Block8(planes[0] + i, w));
  const __m128i green = _mm256_cvtepi32_epi8(Block8(planes[1] + i, w));
  const __m128i blue = _mm256_cvtepi32_epi8(Block8(planes[2] + i, w));
  StoreBgr8(out + 3 * i, blue, green, red);
}

// One row's interior by eight pixels at a time from x = 1, the tail as one more block over the
// last whole one; a row shorter than a block goes by the window form.
SIGMA_AVX512 void RowAvx512(const uint8_t* const planes[3], size_t row, ptrdiff_t w, uint8_t* rgb) {
  const int32_t end = static_cast<int32_t>(w) - 1;
  if (end - 1 < 8) {
    for (int c = 0; c < 3; ++c) RowScalar(planes[c] + row, w, 1, end, rgb + 3 * row + kByteOf[c]);
    return;
  }
  for (int32_t x = 1;; x += 8) {
    if (x + 8 > end) x = end - 8;
    Pixels8(planes, row + x, w, rgb);
    if (x + 8 == end) break;
  }
}
#pragma GCC diagnostic pop
#endif

}  // namespace

int32_t SigmaClippedMean9(const int32_t v[9]) {
  int32_t total = 0;
  for (int i = 0; i < 9; ++i) total += v[i];
  const double m = total * kNinth;
  double d = 0;
  for (int i = 0; i < 9; ++i) d += (m - v[i]) * (m - v[i]);
  const double s = std::sqrt(d * kNinth);
  const double lo = v[4] - 2 * s, hi = v[4] + 2 * s;
  int32_t sum = 0, count = 0;
  for (int i = 0; i < 9; ++i)
    if (lo <= v[i] && v[i] <= hi) {
      sum += v[i];
      ++count;
    }
  return sum / count;
}

void SigmaClippedMeanReference(IPContext& ctx) {
  FilterFrame f(ctx);
  if (f.w < 3 || f.h < 3) return;
  const uint8_t* planes[3] = {f.red, f.green, f.blue};
  for (int32_t y = 1; y + 1 < f.h; ++y)
    for (int32_t x = 1; x + 1 < f.w; ++x) {
      const size_t i = static_cast<size_t>(y) * f.w + x;
      for (int c = 0; c < 3; ++c) f.rgb[3 * i + kByteOf[c]] = static_cast<uint8_t>(WindowMean(planes[c] + i, f.w));
    }
}

void SigmaClippedMean(IPContext& ctx) {
  FilterFrame f(ctx);
  if (f.w < 3 || f.h < 3) return;
  const uint8_t* planes[3] = {f.red, f.green, f.blue};
  void (*row)(const uint8_t*, ptrdiff_t, uint8_t*) = [](const uint8_t* plane, ptrdiff_t w, uint8_t* out) {
    RowScalar(plane, w, 1, static_cast<int32_t>(w) - 1, out);
  };
#if defined(__x86_64__) || defined(__i386__)
  if (HasAvx512Bw()) {
    for (int32_t y = 1; y + 1 < f.h; ++y) RowAvx512(planes, static_cast<size_t>(y) * f.w, f.w, f.rgb);
    return;
  }
  if (HasAvx2()) row = RowAvx2;
#endif
  for (int32_t y = 1; y + 1 < f.h; ++y) {
    const size_t i = static_cast<size_t>(y) * f.w;
    for (int c = 0; c < 3; ++c) row(planes[c] + i, f.w, f.rgb + 3 * i + kByteOf[c]);
  }
}
