// A 16-tap kernel behind and above the pixel, a frame of 3 cut off, the rest enlarged back. Taps
// are addressed by storage position, so left of column 0 they read the end of the row above. The
// fast forms take four or eight pixels of a row in double lanes, each lane adding the taps in
// the reference's order (no fused multiply-adds), so each lane rounds as the reference does.
#include <immintrin.h>

#include <cstring>
#include <memory>
#include <new>

#include "engine/common/ImageResample.h"
#include "engine/ip/filters/FilterPlanes.h"
#include "engine/ip/filters/NoiseFilters.h"
#include "platform/cpu/CpuLimit.h"

namespace {
struct Tap {
  int dy, dx;
  double weight;
};
constexpr Tap kTaps[16] = {
    {-2, -4, 0.048}, {-2, -3, 0.069}, {-2, -2, 0.056}, {-2, -1, 0.022}, {-1, -5, 0.029}, {-1, -4, 0.073},
    {-1, -3, 0.113}, {-1, -2, 0.096}, {-1, -1, 0.050}, {0, -4, 0.055},  {0, -3, 0.112},  {0, -2, 0.105},
    {0, -1, 0.058},  {1, -3, 0.040},  {1, -2, 0.042},  {1, -1, 0.030},
};

uint8_t Limit(double v) { return v <= 0 ? 0 : (v >= 255 ? 255 : static_cast<uint8_t>(v)); }

// Columns x0 .. x1 - 1 of one plane's row into every third byte of out (column 3 first).
void RowScalar(const uint8_t* p, const ptrdiff_t offset[16], int32_t x0, int32_t x1, uint8_t* out) {
  for (int32_t x = x0; x < x1; ++x) {
    double v = 0;
    for (int t = 0; t < 16; ++t) v += kTaps[t].weight * p[x + offset[t]];
    out[(x - 3) * 3] = Limit(v);
  }
}

#if defined(__x86_64__) || defined(__i386__)
// Returns the first column left.
__attribute__((target("avx2"))) int32_t RowAvx2(const uint8_t* p, const ptrdiff_t offset[16], int32_t x1,
                                                uint8_t* out) {
  int32_t x = 3;
  for (; x + 4 <= x1; x += 4) {
    __m256d v = _mm256_setzero_pd();
    for (int t = 0; t < 16; ++t) {
      int32_t four;
      std::memcpy(&four, p + x + offset[t], 4);
      const __m256d s = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(four)));
      v = _mm256_add_pd(v, _mm256_mul_pd(_mm256_set1_pd(kTaps[t].weight), s));
    }
    alignas(16) int32_t b[4];
    const __m256d limited = _mm256_min_pd(_mm256_max_pd(v, _mm256_setzero_pd()), _mm256_set1_pd(255));
    _mm_store_si128(reinterpret_cast<__m128i*>(b), _mm256_cvttpd_epi32(limited));
    for (int i = 0; i < 4; ++i) out[(x - 3 + i) * 3] = static_cast<uint8_t>(b[i]);
  }
  return x;
}

// GCC 12 takes the undefined start values inside the AVX-512 conversions for uninitialised reads.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
__attribute__((target("avx2,avx512f,avx512bw,avx512vl"))) int32_t RowAvx512(const uint8_t* p,
                                                                            const ptrdiff_t offset[16], int32_t x1,
                                                                            uint8_t* out) {
  int32_t x = 3;
  for (; x + 8 <= x1; x += 8) {
    __m512d v = _mm512_setzero_pd();
    for (int t = 0; t < 16; ++t) {
      const __m128i eight = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + x + offset[t]));
      const __m512d s = _mm512_cvtepi32_pd(_mm256_cvtepu8_epi32(eight));
      v = _mm512_add_pd(v, _mm512_mul_pd(_mm512_set1_pd(kTaps[t].weight), s));
    }
    alignas(32) int32_t b[8];
    const __m512d limited = _mm512_min_pd(_mm512_max_pd(v, _mm512_setzero_pd()), _mm512_set1_pd(255));
    _mm256_store_si256(reinterpret_cast<__m256i*>(b), _mm512_cvttpd_epi32(limited));
    for (int i = 0; i < 8; ++i) out[(x - 3 + i) * 3] = static_cast<uint8_t>(b[i]);
  }
  return x;
}
#pragma GCC diagnostic pop
#endif

void Enlarge(IPContext& ctx, bool fast) {
  FilterFrame f(ctx);
  if (f.w < 7 || f.h < 7) return;
  const int32_t cw = f.w - 6, ch = f.h - 6;
  // Every byte is written before it is read: no need to clear it.
  const std::unique_ptr<uint8_t[]> cropped(new (std::nothrow) uint8_t[static_cast<size_t>(cw) * ch * 3]);
  if (!cropped) return;
  ptrdiff_t offset[16];
  for (int t = 0; t < 16; ++t) offset[t] = static_cast<ptrdiff_t>(kTaps[t].dy) * f.w + kTaps[t].dx;
  const uint8_t* planes[3] = {f.blue, f.green, f.red};
  const int32_t x1 = f.w - 3;
  for (int32_t y = 3; y <= f.h - 4; ++y) {
    uint8_t* out = cropped.get() + static_cast<size_t>(y - 3) * cw * 3;
    for (int c = 0; c < 3; ++c) {
      const uint8_t* p = planes[c] + static_cast<size_t>(y) * f.w;
      int32_t x = 3;
#if defined(__x86_64__) || defined(__i386__)
      if (fast && HasAvx512Bw())
        x = RowAvx512(p, offset, x1, out + c);
      else if (fast && HasAvx2())
        x = RowAvx2(p, offset, x1, out + c);
#endif
      RowScalar(p, offset, x, x1, out + c);
    }
  }
  ImageResampleBilinear(cropped.get(), cw, ch, f.rgb, f.w, f.h);
}

}  // namespace

void SmoothCropEnlarge(IPContext& ctx) { Enlarge(ctx, true); }

void SmoothCropEnlargeReference(IPContext& ctx) { Enlarge(ctx, false); }
