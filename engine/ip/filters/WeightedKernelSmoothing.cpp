// Weighted means with Gaussian or binomial kernels; SmoothBilateral adds a range weight that
// rises toward twice the spatial weight just below 1.8 x the maximum difference and then drops.
// Means are formed as the centre plus the weighted mean difference, so a flat window keeps its
// value exactly whatever the rounding of the weights. The fast bilateral sums eight pixels in
// float and keeps each byte the float sums settle under their error bound; the rest go by the
// double form, which looks the range factor up by |difference| in the reference's order of sums.
#include <immintrin.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/common/DemosaicRows.h"
#include "engine/common/Load4Bytes.h"
#include "engine/common/TargetRegions.h"
#include "engine/common/WordLanes.h"
#include "engine/ip/Numeric.h"
#include "engine/ip/filters/FilterLanes.h"
#include "engine/ip/filters/FilterPlanes.h"
#include "engine/ip/filters/NoiseFilters.h"
#include "engine/ip/filters/SplitPlanesRows.h"
#include "platform/cpu/CpuLimit.h"

namespace {

// K(i, j) for the (2r + 1)^2 window, row offsets outer; a sigma of 0 gives the box.
std::vector<double> GaussianKernel(int32_t r, double sigma) {
  const int32_t n = 2 * r + 1;
  std::vector<double> k(static_cast<size_t>(n) * n);
  if (sigma == 0) {
    for (double& v : k) v = 1.0 / (n * n);
    return k;
  }
  if (!(2 * sigma * sigma > 0)) {
    // A width too small to square is the limit of the Gaussian: the centre alone.
    k[static_cast<size_t>(r) * n + r] = 1;
    return k;
  }
  double sum = 0;
  for (int32_t i = -r; i <= r; ++i)
    for (int32_t j = -r; j <= r; ++j) {
      const double e = std::exp(-(i * i + j * j) / (2 * sigma * sigma));
      k[static_cast<size_t>(i + r) * n + (j + r)] = e;
      sum += e;
    }
  for (double& v : k) v /= sum;
  return k;
}

// The band, its outer edge and the radius (at most 5) of the bilateral; false when it does nothing.
bool BilateralSettings(const IPContext& ctx, double& g, double& hband, int32_t& r) {
  g = ctx.PH_SmoothMaxDiff;
  // A maximum difference of 0 or below gives no weight band at all.
  if (!(g > 0)) return false;
  hband = 1.8 * g;
  r = TruncToInt(ctx.PH_SmoothRadius);
  if (r >= 5) r = 5;
  return r >= 0;
}

}  // namespace

void SmoothBilateralReference(IPContext& ctx) {
  double g, hband;
  int32_t r;
  if (!BilateralSettings(ctx, g, hband, r)) return;
  FilterFrame f(ctx);
  const std::vector<double> K = GaussianKernel(r, ctx.PH_SmoothSigma);
  const int32_t n = 2 * r + 1;
  const uint8_t* planes[3] = {f.blue, f.green, f.red};
  for (int32_t y = r; y < f.h - r; ++y) {
    for (int32_t x = r; x < f.w - r; ++x) {
      const size_t c = static_cast<size_t>(y) * f.w + x;
      for (int ch = 0; ch < 3; ++ch) {
        const uint8_t* p = planes[ch];
        const int32_t centre = p[c];
        double ws = 0, vs = 0;  // vs sums w (n - centre): a flat window gives the centre exactly
        for (int32_t i = -r; i <= r; ++i) {
          const uint8_t* row = p + static_cast<size_t>(y + i) * f.w + x;
          const double* k = &K[static_cast<size_t>(i + r) * n + r];
          for (int32_t j = -r; j <= r; ++j) {
            const int32_t nb = row[j];
            const int32_t d = centre - nb;
            double w;
            if (-g < d && d < g) {
              w = k[j];
            } else if (-hband < d && d < hband) {
              w = ((g - std::abs(d)) / (g - hband) + 1) * k[j];
            } else {
              continue;
            }
            ws += w;
            vs += w * d;
          }
        }
        f.rgb[3 * c + ch] = ClampToByte(centre - vs / ws);
      }
    }
  }
}

namespace {

// The range factor of each |difference| 0 .. 255: 1 inside the band, the rising ramp in the outer
// band, 0 beyond it (a zero weight adds nothing to either sum, as a skipped tap does).
std::vector<double> RangeFactors(double g, double hband) {
  std::vector<double> f(256, 0.0);
  for (int32_t a = 0; a < 256; ++a) f[static_cast<size_t>(a)] = a < g ? 1.0 : a < hband ? ((g - a) / (g - hband) + 1) : 0.0;
  return f;
}

#if defined(__x86_64__) || defined(__i386__)
VYN_AVX2_BEGIN

// Four pixels x .. x + 3 of one plane's row, each lane's sums in the reference's order.
inline __m128i Bilateral4(const uint8_t* p, int32_t stride, int32_t r, const double* K, const double* F) {
  const int32_t n = 2 * r + 1;
  const __m128i centre = Load4Bytes(p);
  const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
  __m256d ws = _mm256_setzero_pd(), vs = _mm256_setzero_pd();
  for (int32_t i = -r; i <= r; ++i) {
    const uint8_t* row = p + static_cast<ptrdiff_t>(i) * stride;
    const double* k = K + static_cast<size_t>(i + r) * n + r;
    for (int32_t j = -r; j <= r; ++j) {
      const __m128i d = _mm_sub_epi32(centre, Load4Bytes(row + j));
      const __m256d f = _mm256_mask_i32gather_pd(_mm256_setzero_pd(), F, _mm_abs_epi32(d), all, 8);
      const __m256d w = _mm256_mul_pd(f, _mm256_set1_pd(k[j]));
      ws = _mm256_add_pd(ws, w);
      vs = _mm256_add_pd(vs, _mm256_mul_pd(w, _mm256_cvtepi32_pd(d)));
    }
  }
  const __m256d v = _mm256_sub_pd(_mm256_cvtepi32_pd(centre), _mm256_div_pd(vs, ws));
  return _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(v, _mm256_setzero_pd()), _mm256_set1_pd(255)));
}

// The float kernel, the range factor's bands (differences below `oneEnd` weigh 1, those below
// `rampEnd` 1 + (|d| - g) slope, the rest 0) and the bound of the float sums; usable where every
// kernel weight is 0 or a normal float with room to spare (then no product or sum leaves the
// range the bound holds in).
struct FloatBilateral {
  bool usable = false;
  std::vector<float> K;
  int32_t oneEnd = 0, rampEnd = 0;
  float g = 0, slope = 0, slack = 0;
};

// The float sums of eight pixels x .. x + 7 of one plane's row, and the lanes whose byte they
// settle: each float sum is within `slack` of the reference's double one (weights >= 0, so the
// error is relative to the sum of |w d|, at most 255 times the weight sum), and a lane is settled
// when the bytes at both ends of that interval agree, or when every difference is 0 (both then
// give the centre exactly).
inline __m256i BilateralFloat8(const uint8_t* p, int32_t stride, int32_t r, const FloatBilateral& fast,
                               __m256i& settled) {
  const float* K = fast.K.data();
  const float slack = fast.slack;
  // The range factor by the differences' integer bands; the ramp's value in float.
  const __m256i oneBelow = _mm256_set1_epi32(fast.oneEnd), rampBelow = _mm256_set1_epi32(fast.rampEnd);
  const __m256 g = _mm256_set1_ps(fast.g), slope = _mm256_set1_ps(fast.slope), one = _mm256_set1_ps(1);
  const int32_t n = 2 * r + 1;
  const __m256i centre = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
  __m256 ws = _mm256_setzero_ps(), vs = _mm256_setzero_ps();
  __m256i any = _mm256_setzero_si256();
  for (int32_t i = -r; i <= r; ++i) {
    const uint8_t* row = p + static_cast<ptrdiff_t>(i) * stride;
    const float* k = K + static_cast<size_t>(i + r) * n + r;
    for (int32_t j = -r; j <= r; ++j) {
      const __m256i nb = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + j)));
      const __m256i d = _mm256_sub_epi32(centre, nb);
      any = _mm256_or_si256(any, d);
      const __m256i a = _mm256_abs_epi32(d);
      const __m256 ramp = _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(_mm256_cvtepi32_ps(a), g), slope), one);
      const __m256 inOne = _mm256_castsi256_ps(_mm256_cmpgt_epi32(oneBelow, a));
      const __m256 inRamp = _mm256_castsi256_ps(_mm256_cmpgt_epi32(rampBelow, a));
      const __m256 factor = _mm256_and_ps(_mm256_blendv_ps(ramp, one, inOne), inRamp);
      const __m256 w = _mm256_mul_ps(factor, _mm256_set1_ps(k[j]));
      ws = _mm256_add_ps(ws, w);
      vs = _mm256_add_ps(vs, _mm256_mul_ps(w, _mm256_cvtepi32_ps(d)));
    }
  }
  const __m256 v = _mm256_sub_ps(_mm256_cvtepi32_ps(centre), _mm256_div_ps(vs, ws));
  const __m256 zero = _mm256_setzero_ps(), top = _mm256_set1_ps(255);
  const __m256 lo = _mm256_min_ps(_mm256_max_ps(_mm256_sub_ps(v, _mm256_set1_ps(slack)), zero), top);
  const __m256 hi = _mm256_min_ps(_mm256_max_ps(_mm256_add_ps(v, _mm256_set1_ps(slack)), zero), top);
  const __m256i byte = _mm256_cvttps_epi32(lo);
  const __m256i flat = _mm256_cmpeq_epi32(any, _mm256_setzero_si256());
  settled = _mm256_or_si256(_mm256_cmpeq_epi32(byte, _mm256_cvttps_epi32(hi)), flat);
  return _mm256_blendv_epi8(byte, centre, flat);
}

// Pixels from x while eight (or, by the double form, four) fit before x1; returns the first
// pixel left. Eight the float sums do not settle go by the double form.
int32_t BilateralRowAvx2(const uint8_t* const planes[3], size_t rowStart, int32_t stride, int32_t r, int32_t x,
                         int32_t x1, const double* K, const double* F, const FloatBilateral& fast, uint8_t* rgb) {
  if (fast.usable) {
    for (; x + 8 <= x1; x += 8) {
      const size_t c = rowStart + static_cast<size_t>(x);
      alignas(32) int32_t v[3][8];
      for (int ch = 0; ch < 3; ++ch) {
        __m256i settled;
        const __m256i bytes = BilateralFloat8(planes[ch] + c, stride, r, fast, settled);
        _mm256_store_si256(reinterpret_cast<__m256i*>(v[ch]), bytes);
        if (_mm256_movemask_epi8(settled) != -1) {
          _mm_store_si128(reinterpret_cast<__m128i*>(v[ch]), Bilateral4(planes[ch] + c, stride, r, K, F));
          _mm_store_si128(reinterpret_cast<__m128i*>(v[ch] + 4), Bilateral4(planes[ch] + c + 4, stride, r, K, F));
        }
      }
      for (int k = 0; k < 8; ++k)
        for (int ch = 0; ch < 3; ++ch) rgb[3 * (c + k) + ch] = static_cast<uint8_t>(v[ch][k]);
    }
  }
  for (; x + 4 <= x1; x += 4) {
    const size_t c = rowStart + static_cast<size_t>(x);
    alignas(16) int32_t v[3][4];
    for (int ch = 0; ch < 3; ++ch)
      _mm_store_si128(reinterpret_cast<__m128i*>(v[ch]), Bilateral4(planes[ch] + c, stride, r, K, F));
    for (int k = 0; k < 4; ++k)
      for (int ch = 0; ch < 3; ++ch) rgb[3 * (c + k) + ch] = static_cast<uint8_t>(v[ch][k]);
  }
  return x;
}

VYN_AVX2_END

VYN_AVX512_BEGIN

// BilateralFloat8's operations on sixteen pixels x .. x + 15.
inline __m512i BilateralFloat16(const uint8_t* p, int32_t stride, int32_t r, const FloatBilateral& fast,
                                __mmask16& settled) {
  const float* K = fast.K.data();
  const __m512i oneBelow = _mm512_set1_epi32(fast.oneEnd), rampBelow = _mm512_set1_epi32(fast.rampEnd);
  const __m512 g = _mm512_set1_ps(fast.g), slope = _mm512_set1_ps(fast.slope), one = _mm512_set1_ps(1);
  const int32_t n = 2 * r + 1;
  const __m512i centre = _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  __m512 ws = _mm512_setzero_ps(), vs = _mm512_setzero_ps();
  __m512i any = _mm512_setzero_si512();
  for (int32_t i = -r; i <= r; ++i) {
    const uint8_t* row = p + static_cast<ptrdiff_t>(i) * stride;
    const float* k = K + static_cast<size_t>(i + r) * n + r;
    for (int32_t j = -r; j <= r; ++j) {
      const __m512i nb = _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j)));
      const __m512i d = _mm512_sub_epi32(centre, nb);
      any = _mm512_or_si512(any, d);
      const __m512i a = _mm512_abs_epi32(d);
      const __m512 ramp = _mm512_add_ps(_mm512_mul_ps(_mm512_sub_ps(_mm512_cvtepi32_ps(a), g), slope), one);
      const __mmask16 inOne = _mm512_cmpgt_epi32_mask(oneBelow, a), inRamp = _mm512_cmpgt_epi32_mask(rampBelow, a);
      const __m512 factor = _mm512_maskz_mov_ps(inRamp, _mm512_mask_blend_ps(inOne, ramp, one));
      const __m512 w = _mm512_mul_ps(factor, _mm512_set1_ps(k[j]));
      ws = _mm512_add_ps(ws, w);
      vs = _mm512_add_ps(vs, _mm512_mul_ps(w, _mm512_cvtepi32_ps(d)));
    }
  }
  const __m512 v = _mm512_sub_ps(_mm512_cvtepi32_ps(centre), _mm512_div_ps(vs, ws));
  const __m512 zero = _mm512_setzero_ps(), top = _mm512_set1_ps(255), slack = _mm512_set1_ps(fast.slack);
  const __m512 lo = _mm512_min_ps(_mm512_max_ps(_mm512_sub_ps(v, slack), zero), top);
  const __m512 hi = _mm512_min_ps(_mm512_max_ps(_mm512_add_ps(v, slack), zero), top);
  const __m512i byte = _mm512_cvttps_epi32(lo);
  const __mmask16 flat = _mm512_cmpeq_epi32_mask(any, _mm512_setzero_si512());
  settled = static_cast<__mmask16>(_mm512_cmpeq_epi32_mask(byte, _mm512_cvttps_epi32(hi)) | flat);
  return _mm512_mask_blend_epi32(flat, byte, centre);
}

// Pixels from x while sixteen fit before x1; returns the first pixel left. Sixteen the float sums
// do not settle go by the double form, four at a time.
int32_t BilateralRowAvx512(const uint8_t* const planes[3], size_t rowStart, int32_t stride, int32_t r, int32_t x,
                           int32_t x1, const double* K, const double* F, const FloatBilateral& fast, uint8_t* rgb) {
  for (; x + 16 <= x1; x += 16) {
    const size_t c = rowStart + static_cast<size_t>(x);
    alignas(64) int32_t v[3][16];
    for (int ch = 0; ch < 3; ++ch) {
      __mmask16 settled;
      _mm512_store_si512(v[ch], BilateralFloat16(planes[ch] + c, stride, r, fast, settled));
      if (settled != 0xFFFF)
        for (int q = 0; q < 4; ++q)
          _mm_store_si128(reinterpret_cast<__m128i*>(v[ch] + 4 * q), Bilateral4(planes[ch] + c + 4 * q, stride, r, K, F));
    }
    for (int k = 0; k < 16; ++k)
      for (int ch = 0; ch < 3; ++ch) rgb[3 * (c + k) + ch] = static_cast<uint8_t>(v[ch][k]);
  }
  return x;
}

VYN_AVX512_END

FloatBilateral FloatForm(const std::vector<double>& K, double g, double hband) {
  FloatBilateral fast;
  for (double k : K)
    if (k != 0 && !(k >= 1e-30)) return fast;
  fast.K.assign(K.begin(), K.end());
  // The bands by the reference's own tests of each whole difference.
  while (fast.oneEnd < 256 && fast.oneEnd < g) ++fast.oneEnd;
  while (fast.rampEnd < 256 && fast.rampEnd < hband) ++fast.rampEnd;
  fast.g = static_cast<float>(g);
  fast.slope = static_cast<float>(1 / (hband - g));
  // A weight within 8 roundings of its double, 255 (2 N + 17) float roundings in all over N taps,
  // doubled; the double sums' own error is far less.
  fast.slack = static_cast<float>(2 * 255.0 * (2.0 * K.size() + 20) * 0x1p-24);
  fast.usable = true;
  return fast;
}
#endif

}  // namespace

void SmoothBilateral(IPContext& ctx) {
  double g, hband;
  int32_t r;
  if (!BilateralSettings(ctx, g, hband, r)) return;
  FilterFrame f(ctx, false);
  SplitRows(f);
  const std::vector<double> K = GaussianKernel(r, ctx.PH_SmoothSigma);
  const std::vector<double> F = RangeFactors(g, hband);
  const int32_t n = 2 * r + 1;
  const uint8_t* const planes[3] = {f.blue, f.green, f.red};
#if defined(__x86_64__) || defined(__i386__)
  const bool avx2 = HasAvx2(), avx512 = avx2 && HasAvx512Bw();
  const FloatBilateral fast = avx2 ? FloatForm(K, g, hband) : FloatBilateral{};
#endif
  for (int32_t y = r; y < f.h - r; ++y) {
    const size_t rowStart = static_cast<size_t>(y) * f.w;
    int32_t x = r;
#if defined(__x86_64__) || defined(__i386__)
    if (avx512 && fast.usable)
      x = BilateralRowAvx512(planes, rowStart, f.w, r, x, f.w - r, K.data(), F.data(), fast, f.rgb);
    if (avx2) x = BilateralRowAvx2(planes, rowStart, f.w, r, x, f.w - r, K.data(), F.data(), fast, f.rgb);
#endif
    for (; x < f.w - r; ++x) {
      const size_t c = rowStart + static_cast<size_t>(x);
      for (int ch = 0; ch < 3; ++ch) {
        const uint8_t* p = planes[ch];
        const int32_t centre = p[c];
        double ws = 0, vs = 0;
        for (int32_t i = -r; i <= r; ++i) {
          const uint8_t* row = p + static_cast<size_t>(y + i) * f.w + x;
          const double* k = &K[static_cast<size_t>(i + r) * n + r];
          for (int32_t j = -r; j <= r; ++j) {
            const int32_t d = centre - row[j];
            const double w = F[static_cast<size_t>(std::abs(d))] * k[j];
            ws += w;
            vs += w * d;
          }
        }
        f.rgb[3 * c + ch] = ClampToByte(centre - vs / ws);
      }
    }
  }
}

namespace {

// The reference's weighted mean of one plane at sample c: its sums in its order.
__attribute__((noinline)) uint8_t GaussianMeanAt(const uint8_t* p, size_t c, int32_t w, const double* K, double ws) {
  const int32_t centre = p[c];
  double s = 0;
  for (int32_t i = -1; i <= 1; ++i)
    for (int32_t j = -1; j <= 1; ++j)
      s += K[(i + 1) * 3 + (j + 1)] * (p[c + static_cast<ptrdiff_t>(i) * w + j] - centre);
  return ClampToByte(centre + s / ws);
}

// The 3 x 3 kernel as its three distinct weights (corner, edge, centre, as GaussianKernel makes
// them) and what the float form needs: the mean difference is (kc Sc + ke Se) / ws for the
// whole-number sums Sc, Se of the corner and edge differences. Its float value is within 1.2e-4
// of the exact one (|kc Sc| + |ke Se| <= 255 ws; five roundings of 2^-24 relative, and 2^-15 for
// the raising below), the double sums within 1e-12; the slack is twice that. A lane whose
// interval lies within one whole number has the reference's byte; the others, and every lane
// where the kernel has another shape, go by the double sums.
struct GaussianRBFloat {
  bool usable = false;
  float kc = 0, ke = 0, inv = 0, slack = 0;
};

GaussianRBFloat FloatFormOf(const std::vector<double>& K, double ws) {
  GaussianRBFloat f;
  const double kc = K[0], ke = K[1];
  if (K[2] != kc || K[6] != kc || K[8] != kc || K[3] != ke || K[5] != ke || K[7] != ke) return f;
  if (!(ws >= 1e-6 && ws <= 1e6) || !(kc >= 0 && ke >= 0 && kc <= ws && ke <= ws)) return f;
  f.kc = static_cast<float>(kc);
  f.ke = static_cast<float>(ke);
  f.inv = static_cast<float>(1 / ws);
  f.slack = 0x1p-12f;
  f.usable = true;
  return f;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

// Bytes of N samples from c of one plane by the float form, and which of them it settles. The
// difference sums are exact in 16-bit lanes (|sum| <= 4 x 255); N keeps the float lanes to one
// register.
template <int N>
FILTER_LANES_INLINE void GaussianBlock(const uint8_t* p, size_t c, int32_t w, const GaussianRBFloat& g,
                                       typename filterlanes::Types<N>::Words& bytes,
                                       typename filterlanes::Types<N>::Words& settled) {
  using T = filterlanes::Types<N>;
  using W = typename T::Words;
  using F = typename T::Floats;
  using I = typename T::Ints;
  W centre, v, sc = W{}, se = W{}, any = W{};
  filterlanes::LoadBytes<W, typename T::Bytes>(centre, p + c);
  const ptrdiff_t corners[4] = {-w - 1, -w + 1, w - 1, w + 1}, edges[4] = {-w, -1, 1, w};
  for (ptrdiff_t o : corners) {
    filterlanes::LoadBytes<W, typename T::Bytes>(v, p + c + o);
    sc += v - centre;
    any |= v - centre;
  }
  for (ptrdiff_t o : edges) {
    filterlanes::LoadBytes<W, typename T::Bytes>(v, p + c + o);
    se += v - centre;
    any |= v - centre;
  }
  const F kc = F{} + g.kc, ke = F{} + g.ke, inv = F{} + g.inv;
  const F f = (__builtin_convertvector(__builtin_convertvector(sc, I), F) * kc +
               __builtin_convertvector(__builtin_convertvector(se, I), F) * ke) *
              inv;
  // The interval's ends raised by 512, so that truncation floors (|f| < 256); the raised sums'
  // rounding (2^-15 at most) is far inside the slack, so a settled interval still holds f.
  const F down = F{} + (512 - g.slack), up = F{} + (512 + g.slack);
  const I lo = __builtin_convertvector(f + down, I), hi = __builtin_convertvector(f + up, I);
  const W low = __builtin_convertvector(lo - 512, W), high = __builtin_convertvector(hi - 512, W);
  const W flat = any == 0;
  const W value = centre + (low & ~flat);
  const W zero = W{}, top = zero + 255;
  bytes = value < zero ? zero : (value > top ? top : value);
  settled = (low == high) | flat;
}

// Pixels 1 .. w - 2 of row `rowStart` by N at a time, the last block moved back (needs w - 2 >= N),
// into byte rows of blue and red; the lanes the float form leaves open by the double sums.
template <int N>
FILTER_LANES_INLINE void GaussianRBLines(const FilterFrame& f, size_t rowStart, const double* K, double ws,
                                         const GaussianRBFloat& g, uint8_t* blue, uint8_t* red) {
  using T = filterlanes::Types<N>;
  const int32_t end = f.w - 1;
  for (int32_t x = 1;; x += N) {
    if (x + N > end) x = end - N;
    const size_t c = rowStart + static_cast<size_t>(x);
    typename T::Words b, bSettled, r, rSettled;
    GaussianBlock<N>(f.blue, c, f.w, g, b, bSettled);
    GaussianBlock<N>(f.red, c, f.w, g, r, rSettled);
    filterlanes::Store(blue + x, __builtin_convertvector(b, typename T::Bytes));
    filterlanes::Store(red + x, __builtin_convertvector(r, typename T::Bytes));
    const typename T::Words open = ~(bSettled & rSettled);
    uint64_t any[sizeof open / 8], folded = 0;
    std::memcpy(any, &open, sizeof open);
    for (uint64_t a : any) folded |= a;
    if (folded)
      for (int k = 0; k < N; ++k) {
        if (!bSettled[k]) blue[x + k] = GaussianMeanAt(f.blue, c + k, f.w, K, ws);
        if (!rSettled[k]) red[x + k] = GaussianMeanAt(f.red, c + k, f.w, K, ws);
      }
    if (x + N == end) break;
  }
}

// The row into the image (green as it is) through the B, G, R interleave of lane set L.
template <int N, class L>
FILTER_LANES_INLINE void GaussianRBRow(FilterFrame& f, size_t rowStart, const double* K, double ws,
                                       const GaussianRBFloat& g, uint8_t* lines) {
  uint8_t* blue = lines;
  uint8_t* red = lines + f.w;
  GaussianRBLines<N>(f, rowStart, K, ws, g, blue, red);
  InterleaveRow<L>(blue + 1, f.green + rowStart + 1, red + 1, f.w - 2, f.rgb + 3 * (rowStart + 1));
}

#pragma GCC diagnostic pop

using GaussianRowFn = void (*)(FilterFrame&, size_t, const double*, double, const GaussianRBFloat&, uint8_t*);
void GaussianRBRowBaseline(FilterFrame& f, size_t rowStart, const double* K, double ws, const GaussianRBFloat& g,
                           uint8_t* lines) {
  GaussianRBRow<8, lanes::Lanes8>(f, rowStart, K, ws, g, lines);
}
#if defined(__x86_64__) || defined(__i386__)
FILTER_LANES_AVX2 void GaussianRBRowAvx2(FilterFrame& f, size_t rowStart, const double* K, double ws,
                                         const GaussianRBFloat& g, uint8_t* lines) {
  GaussianRBRow<8, lanes::Lanes16>(f, rowStart, K, ws, g, lines);
}
FILTER_LANES_AVX512 void GaussianRBRowAvx512(FilterFrame& f, size_t rowStart, const double* K, double ws,
                                             const GaussianRBFloat& g, uint8_t* lines) {
  GaussianRBRow<16, lanes::Lanes16>(f, rowStart, K, ws, g, lines);
}
#endif

double KernelSum(const std::vector<double>& K) {
  double ws = 0;
  for (double k : K) ws += k;
  return ws;
}

}  // namespace

void SmoothGaussianRBReference(IPContext& ctx) {
  FilterFrame f(ctx);
  const std::vector<double> K = GaussianKernel(1, ctx.PH_SmoothSigma);
  if (f.w < 3 || f.h < 3) return;
  const double ws = KernelSum(K);  // the same sum every pixel
  for (int32_t y = 1; y + 1 < f.h; ++y) {
    for (int32_t x = 1; x + 1 < f.w; ++x) {
      const size_t c = static_cast<size_t>(y) * f.w + x;
      uint8_t* px = f.rgb + 3 * c;
      px[0] = GaussianMeanAt(f.blue, c, f.w, K.data(), ws);
      px[2] = GaussianMeanAt(f.red, c, f.w, K.data(), ws);
    }
  }
}

void SmoothGaussianRB(IPContext& ctx) {
  FilterFrame f(ctx, false);
  SplitRows(f);
  const std::vector<double> K = GaussianKernel(1, ctx.PH_SmoothSigma);
  if (f.w < 3 || f.h < 3) return;
  const double ws = KernelSum(K);
  const GaussianRBFloat g = FloatFormOf(K, ws);
  GaussianRowFn row = nullptr;
  if (g.usable) {
#if defined(__x86_64__) || defined(__i386__)
    if (HasAvx512Bw() && f.w - 2 >= 16)
      row = GaussianRBRowAvx512;
    else if (HasAvx2() && f.w - 2 >= 16)
      row = GaussianRBRowAvx2;
    else
#endif
        if (f.w - 2 >= 8)
      row = GaussianRBRowBaseline;
  }
  std::vector<uint8_t> lines(row ? 2 * static_cast<size_t>(f.w) : 0);
  for (int32_t y = 1; y + 1 < f.h; ++y) {
    const size_t rowStart = static_cast<size_t>(y) * f.w;
    if (row) {
      row(f, rowStart, K.data(), ws, g, lines.data());
      continue;
    }
    for (int32_t x = 1; x + 1 < f.w; ++x) {
      const size_t c = rowStart + x;
      uint8_t* px = f.rgb + 3 * c;
      px[0] = GaussianMeanAt(f.blue, c, f.w, K.data(), ws);
      px[2] = GaussianMeanAt(f.red, c, f.w, K.data(), ws);
    }
  }
}

void SmoothGreenBinomial(IPContext& ctx) {
  FilterFrame f(ctx, false);
  SplitRows(f);
  if (f.w < 3 || f.h < 3) return;
  for (int32_t y = 1; y + 1 < f.h; ++y) {
    const uint8_t* a = f.green + static_cast<size_t>(y - 1) * f.w;
    const uint8_t* b = a + f.w;
    const uint8_t* c = b + f.w;
    uint8_t* out = f.rgb + static_cast<size_t>(y) * f.w * 3 + 1;
    for (int32_t x = 1; x + 1 < f.w; ++x)
      out[3 * x] = static_cast<uint8_t>(
          (a[x - 1] + 2 * a[x] + a[x + 1] + 2 * b[x - 1] + 4 * b[x] + 2 * b[x + 1] + c[x - 1] + 2 * c[x] + c[x + 1]) >>
          4);
  }
}
