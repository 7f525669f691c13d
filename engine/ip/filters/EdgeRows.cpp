// The Laplacian in 16-bit lanes (whole numbers, exact in any order) and the add-back in bytes by
// saturating adds, which give the clamped sum the pixel form gives.
#include "engine/ip/filters/EdgeRows.h"

#include <immintrin.h>

#include <algorithm>

#include "engine/common/RowBlocks.h"
#include "engine/common/StoreBgr16.h"
#include "engine/common/TargetRegions.h"
#include "engine/common/WordLanes.h"
#include "engine/ip/Numeric.h"
#include "platform/cpu/CpuLimit.h"

namespace {

inline int32_t Laplacian(const uint8_t* a, const uint8_t* b, const uint8_t* c, int32_t x) {
  return 8 * b[x] - (a[x - 1] + a[x] + a[x + 1] + b[x - 1] + b[x + 1] + c[x - 1] + c[x] + c[x + 1]);
}

void LaplacianPixels(int planes, const uint8_t* const a[], const uint8_t* const b[], const uint8_t* const c[],
                     int32_t x0, int32_t x1, int16_t* out) {
  for (int32_t x = x0; x < x1; ++x) {
    int32_t lap = 0;
    for (int p = 0; p < planes; ++p) lap += Laplacian(a[p], b[p], c[p], x);
    out[x] = static_cast<int16_t>(lap);
  }
}

// The lane helpers' wide vectors never cross a call (GCC reports their instances at the end of the
// file, so the warning stays off to its end).
#pragma GCC diagnostic ignored "-Wpsabi"

template <class L>
LANES_INLINE void LaplacianLanes(int planes, const uint8_t* const a[], const uint8_t* const b[],
                                 const uint8_t* const c[], int32_t x0, int32_t x1, int16_t* out) {
  using W = typename L::Words;
  ForRowBlocks<L::kCount>(
      x0, x1,
      [&](int32_t x) {
        W sum = L::Splat(0);
        for (int p = 0; p < planes; ++p) {
          const W ring = L::LoadBytes(a[p] + x - 1) + L::LoadBytes(a[p] + x) + L::LoadBytes(a[p] + x + 1) +
                         L::LoadBytes(b[p] + x - 1) + L::LoadBytes(b[p] + x + 1) + L::LoadBytes(c[p] + x - 1) +
                         L::LoadBytes(c[p] + x) + L::LoadBytes(c[p] + x + 1);
          sum += (L::LoadBytes(b[p] + x) << 3) - ring;
        }
        L::StoreWords(out + x, sum);
      },
      [&](int32_t x) { LaplacianPixels(planes, a, b, c, x, x + 1, out); });
}

void LaplacianBaseline(int planes, const uint8_t* const a[], const uint8_t* const b[], const uint8_t* const c[],
                       int32_t x0, int32_t x1, int16_t* out) {
  LaplacianLanes<lanes::Lanes8>(planes, a, b, c, x0, x1, out);
}

#if defined(__x86_64__) || defined(__i386__)
#ifdef __clang__  // clang takes the target per function only
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#endif
__attribute__((target("avx2"))) void LaplacianAvx2(int planes, const uint8_t* const a[], const uint8_t* const b[],
                                                   const uint8_t* const c[], int32_t x0, int32_t x1, int16_t* out) {
  LaplacianLanes<lanes::Lanes16>(planes, a, b, c, x0, x1, out);
}
#ifdef __clang__
#pragma clang attribute pop
#endif

// o + e - 128 limited to 0 .. 255, for bytes o and e.
__attribute__((target("avx2"), always_inline)) inline __m128i AddAbout128(__m128i o, __m128i up, __m128i down) {
  return _mm_subs_epu8(_mm_adds_epu8(o, up), down);
}

__attribute__((target("avx2"))) size_t AddEdgesBackAvx2(const uint8_t* orig, const uint8_t* edge, size_t stride,
                                                        size_t n, uint8_t lo, uint8_t hi, uint8_t* rgb) {
  const __m128i low = _mm_set1_epi8(static_cast<char>(lo)), high = _mm_set1_epi8(static_cast<char>(hi));
  const __m128i half = _mm_set1_epi8(static_cast<char>(128));
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    __m128i e;
    if (stride == 1) {
      e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(edge + i));
    } else {
      __m128i b, r;
      lanes::LoadBgr16(edge - 1 + 3 * i, b, e, r);  // the map in the G bytes of an image
    }
    e = _mm_max_epu8(_mm_min_epu8(e, high), low);
    const __m128i up = _mm_subs_epu8(e, half), down = _mm_subs_epu8(half, e);
    __m128i b, g, r;
    lanes::LoadBgr16(orig + 3 * i, b, g, r);
    b = AddAbout128(b, up, down);
    g = AddAbout128(g, up, down);
    r = AddAbout128(r, up, down);
    StoreBgr16(rgb + 3 * i, b, g, r);
  }
  return i;
}

// The same on one plane, the map in the G bytes of an image.
__attribute__((target("avx2"))) size_t AddGreenEdgesAvx2(const uint8_t* plane, const uint8_t* rgb, size_t n,
                                                         uint8_t* out) {
  const __m128i half = _mm_set1_epi8(static_cast<char>(128));
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    __m128i b, e, r;
    lanes::LoadBgr16(rgb + 3 * i, b, e, r);
    const __m128i up = _mm_subs_epu8(e, half), down = _mm_subs_epu8(half, e);
    const __m128i o = _mm_loadu_si128(reinterpret_cast<const __m128i*>(plane + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), AddAbout128(o, up, down));
  }
  return i;
}
#endif

void AddEdgesBackPixels(const uint8_t* orig, const uint8_t* edge, size_t stride, size_t i0, size_t n, int64_t lo,
                        int64_t hi, uint8_t* rgb) {
  for (size_t i = i0; i < n; ++i) {
    const int64_t v = std::max<int64_t>(lo, std::min<int64_t>(edge[i * stride], hi));
    for (int c = 0; c < 3; ++c) rgb[3 * i + c] = ClampIntToByte(orig[3 * i + c] + v - 128);
  }
}

}  // namespace

void CombinedLaplacianRow(int planes, const uint8_t* const above[], const uint8_t* const centre[],
                          const uint8_t* const below[], int32_t x0, int32_t x1, int16_t* out, bool reference) {
  if (reference) return LaplacianPixels(planes, above, centre, below, x0, x1, out);
#if defined(__x86_64__) || defined(__i386__)
  if (HasAvx2()) return LaplacianAvx2(planes, above, centre, below, x0, x1, out);
#endif
  LaplacianBaseline(planes, above, centre, below, x0, x1, out);
}

void AddEdgesBack(const uint8_t* orig, const uint8_t* edge, size_t stride, size_t n, int64_t lo, int64_t hi,
                  uint8_t* rgb, bool reference) {
  size_t done = 0;
#if defined(__x86_64__) || defined(__i386__)
  // The map may be the image's own G bytes: each block reads them before it writes. Where
  // lo <= hi, a byte limited to lo .. hi is one limited to their overlap with 0 .. 255.
  if (!reference && lo <= hi && (stride == 1 || stride == 3) && HasAvx2())
    done = AddEdgesBackAvx2(orig, edge, stride, n, static_cast<uint8_t>(std::max<int64_t>(lo, 0)),
                            static_cast<uint8_t>(std::min<int64_t>(hi, 255)), rgb);
#endif
  AddEdgesBackPixels(orig, edge, stride, done, n, lo, hi, rgb);
}

void AddGreenEdges(const uint8_t* plane, const uint8_t* rgb, size_t n, uint8_t* out, bool reference) {
  size_t i = 0;
#if defined(__x86_64__) || defined(__i386__)
  if (!reference && HasAvx2()) i = AddGreenEdgesAvx2(plane, rgb, n, out);
#endif
  for (; i < n; ++i) out[i] = ClampIntToByte(plane[i] + rgb[3 * i + 1] - 128);
}

#if defined(__x86_64__) || defined(__i386__)
VYN_AVX512_BEGIN
namespace {

// Eight pixels a step from x0; where it stopped. max takes its second operand, 0, for NaN.
int32_t MapLaplacianAvx512(const int16_t* lap, int32_t x0, int32_t x1, double gain, uint8_t* out) {
  const __m512d g = _mm512_set1_pd(gain), middle = _mm512_set1_pd(128), zero = _mm512_setzero_pd(),
                top = _mm512_set1_pd(255);
  int32_t x = x0;
  for (; x + 8 <= x1; x += 8) {
    const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lap + x));
    __m512d v = _mm512_add_pd(_mm512_mul_pd(g, _mm512_cvtepi32_pd(_mm256_cvtepi16_epi32(words))), middle);
    v = _mm512_min_pd(_mm512_max_pd(v, zero), top);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm256_cvtepi32_epi8(_mm512_cvttpd_epi32(v)));
  }
  return x;
}

}  // namespace
VYN_AVX512_END
#endif

void MapLaplacianRow(const int16_t* lap, int32_t x0, int32_t x1, double gain, uint8_t* out) {
  int32_t x = x0;
#if defined(__x86_64__) || defined(__i386__)
  if (HasAvx512Bw()) x = MapLaplacianAvx512(lap, x0, x1, gain, out);
#endif
  for (; x < x1; ++x) out[x] = ClampToByte(gain * lap[x] + 128);
}
