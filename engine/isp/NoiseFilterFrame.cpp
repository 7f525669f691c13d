#include "engine/isp/NoiseFilterFrame.h"

#include <immintrin.h>

#include <cmath>
#include <cstring>

#include "engine/isp/BgrBytesAvx512.h"
#include "engine/isp/IspSettings.h"
#include "engine/isp/IspStages.h"
#include "platform/cpu/CpuLimit.h"

namespace {

constexpr double kRangeExponentLimit = 10.0;

inline uint8_t ClampLuma(int64_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Samples of the raw plane, whose size the stages take from the caller's record.
size_t RawSamples(const ISPContext& ctx) {
  if (ctx.Raw == nullptr || ctx.Info == nullptr || ctx.Info->Width <= 0 || ctx.Info->Height <= 0) return 0;
  return static_cast<size_t>(ctx.Info->Width) * static_cast<size_t>(ctx.Info->Height);
}

void MapRaw(ISPContext& ctx, const uint8_t table[256]) {
  const size_t n = RawSamples(ctx);
  for (size_t i = 0; i < n; ++i) ctx.Raw[i] = table[ctx.Raw[i]];
}

#if defined(__x86_64__) || defined(__i386__)
// GCC 12 takes the undefined start values inside the AVX-512 intrinsics for uninitialised reads.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#define FRAME_AVX512 __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx512vbmi")))
#define FRAME_AVX512_INLINE __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx512vbmi"), always_inline))

// The keyed lumas of 64 pixels a step while they fit; returns the first pixel left. With keys of 0
// to 2^16 the sum A R + B G + C B is at most 255 (A + B + C) and below 2^26, exact in double, and
// its double quotient truncates as the integer one: a quotient short of a whole number by at least
// 1 / (A + B + C) > 2^-18 lies far beyond the rounding of a double below 256.
FRAME_AVX512 size_t KeyedLumaAvx512(const uint8_t* rgb, size_t pixels, const LumaKeys& keys, uint8_t* luma) {
  const __m512d kr = _mm512_set1_pd(keys.r), kg = _mm512_set1_pd(keys.g), kb = _mm512_set1_pd(keys.b);
  const __m512d sum = _mm512_set1_pd(static_cast<double>(keys.r) + keys.g + keys.b);
  alignas(64) uint8_t planes[3][64];
  size_t i = 0;
  for (; i + 64 <= pixels; i += 64) {
    __m512i b, g, r;
    LoadBgr64(rgb + 3 * i, b, g, r);
    _mm512_store_si512(planes[0], b);
    _mm512_store_si512(planes[1], g);
    _mm512_store_si512(planes[2], r);
    for (int j = 0; j < 64; j += 8) {
      const auto lanes = [&](int c) FRAME_AVX512_INLINE {
        return _mm512_cvtepi32_pd(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(planes[c] + j))));
      };
      const __m512d n = _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(kr, lanes(2)), _mm512_mul_pd(kg, lanes(1))),
                                      _mm512_mul_pd(kb, lanes(0)));
      const __m256i q = _mm512_cvttpd_epi32(_mm512_div_pd(n, sum));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(luma + i + j), _mm256_cvtepi32_epi8(q));
    }
  }
  return i;
}

#undef FRAME_AVX512
#undef FRAME_AVX512_INLINE
#pragma GCC diagnostic pop
#endif

bool KeysFitLanes(const LumaKeys& keys) {
  const auto fits = [](int k) { return k >= 0 && k <= (1 << 16); };
  return fits(keys.r) && fits(keys.g) && fits(keys.b);
}

}  // namespace

void RangeWeightTable(double spread, int k, uint8_t table[kRangeTableSize]) {
  table[0] = 255;
  const double scale = k * spread;
  for (int i = 1; i < kRangeTableSize; ++i) {
    const double exponent = (i * i) / scale;
    if (!(exponent < kRangeExponentLimit)) {
      table[i] = 0;  // also a spread of 0 (infinite exponent) or NaN
      continue;
    }
    const double v = 255.0 * std::exp(-exponent);
    table[i] = v >= 255.0 ? 255 : static_cast<uint8_t>(v);
  }
}

void ComputeLumaPlane(const uint8_t* rgb, size_t pixels, LumaForm form, const LumaKeys& keys,
                      uint8_t* luma) {
  const int64_t keySum = int64_t(keys.r) + keys.g + keys.b;
  if (form == LumaForm::Keyed && keySum == 0) form = LumaForm::Standard;
  switch (form) {
    case LumaForm::Standard:
      for (size_t i = 0; i < pixels; ++i, rgb += 3) luma[i] = static_cast<uint8_t>((rgb[0] + 2 * rgb[1] + rgb[2]) >> 2);
      break;
    case LumaForm::RedWeighted:
      for (size_t i = 0; i < pixels; ++i, rgb += 3) luma[i] = static_cast<uint8_t>((rgb[0] + rgb[1] + 2 * rgb[2]) >> 2);
      break;
    case LumaForm::Keyed: {
      size_t i = 0;
#if defined(__x86_64__) || defined(__i386__)
      if (KeysFitLanes(keys) && HasAvx512Vbmi() && __builtin_cpu_supports("avx512dq") &&
          __builtin_cpu_supports("avx512vl"))
        i = KeyedLumaAvx512(rgb, pixels, keys, luma);
#endif
      for (rgb += 3 * i; i < pixels; ++i, rgb += 3)
        luma[i] = ClampLuma((int64_t(keys.r) * rgb[2] + int64_t(keys.g) * rgb[1] + int64_t(keys.b) * rgb[0]) / keySum);
      break;
    }
  }
}

void PrepareFilterPlanes(const ISPContext& ctx, LumaForm form, const LumaKeys& keys, FilterPlanes& planes) {
  const size_t pixels = static_cast<size_t>(ctx.Width) * static_cast<size_t>(ctx.Height);
  planes.copy.assign(ctx.Rgb, ctx.Rgb + pixels * 3);
  planes.luma.resize(pixels);
  ComputeLumaPlane(planes.copy.data(), pixels, form, keys, planes.luma.data());
}

// Stage 23: the 1-2-1 kernel is separable and the sums are exact integers, so a column pass
// followed by a row pass gives the full 3 x 3 sum before the one shift.
void SmoothBinomial3x3(ISPContext& ctx) {
  if (!HasInterior(ctx, 1)) return;
  const size_t w = static_cast<size_t>(ctx.Width), stride = w * 3;
  const size_t h = static_cast<size_t>(ctx.Height);
  std::vector<uint8_t> copy(ctx.Rgb, ctx.Rgb + stride * h);
  std::vector<uint16_t> column(stride);
  for (size_t r = 1; r + 1 < h; ++r) {
    const uint8_t* up = copy.data() + (r - 1) * stride;
    const uint8_t* mid = up + stride;
    const uint8_t* down = mid + stride;
    for (size_t x = 0; x < stride; ++x) column[x] = static_cast<uint16_t>(up[x] + 2 * mid[x] + down[x]);
    uint8_t* out = ctx.Rgb + r * stride;
    for (size_t x = 3; x + 3 < stride; ++x)
      out[x] = static_cast<uint8_t>((column[x - 3] + 2 * column[x] + column[x + 3]) >> 4);
  }
}

// Stage 78.
void OffsetRawLevels(ISPContext& ctx) {
  const int offset = ReadStageInt("NB0_A", 0);
  uint8_t table[256];
  for (int k = 0; k < 256; ++k) table[k] = ClampLuma(int64_t(k) + offset);
  MapRaw(ctx, table);
}

// Stage 79: the offset is added in the squared (linear) domain and the sum taken back through
// a square root.
void OffsetRawLevelsSquared(ISPContext& ctx) {
  const double offset = ReadStageInt("NB0_A", 0);
  uint8_t table[256];
  for (int i = 0; i < 256; ++i) {
    const double x = i * (1.0 / 255.0);
    double s = 255.0 * (x * x) + offset;
    if (s <= 0) s = 0;
    if (s >= 255) s = 255;
    table[i] = static_cast<uint8_t>(255.0 * std::sqrt(s / 255.0));
  }
  MapRaw(ctx, table);
}
