// The saturation step in the HSV and HSL spaces, eight pixels to a register of doubles (AVX-512).
// Each lane runs the per-pixel conversions' double operations in their order (no fused
// multiply-adds); their branches become selections of values all lanes compute, and each
// maximum and minimum is the same value the comparisons pick. For finite saturation factors
// only: with any other factor the per-pixel form runs.
#include "engine/ip/colour/SaturationLanes.h"

#include <immintrin.h>

#include <cmath>

#include "engine/common/TargetRegions.h"
#include "engine/ip/colour/BgrLanes.h"
#include "platform/cpu/CpuLimit.h"

namespace {

constexpr double kByteScale = 0.00392156862745098;  // 1 / 255, as the per-pixel conversions

#if defined(__x86_64__) || defined(__i386__)
VYN_AVX512_BEGIN

using D = __m512d;
using Mask = __mmask8;

__attribute__((always_inline)) inline D Set(double v) { return _mm512_set1_pd(v); }
__attribute__((always_inline)) inline D Pick(Mask m, D no, D yes) { return _mm512_mask_blend_pd(m, no, yes); }

// The byte of v x 255 as the per-pixel store gives it: 0 when not above 0 (NaN too), 255 from 255.
__attribute__((always_inline)) inline __m256i StoreByte(D v) {
  const D scaled = _mm512_mul_pd(v, Set(255));
  return _mm512_cvttpd_epi32(_mm512_min_pd(_mm512_max_pd(scaled, _mm512_setzero_pd()), Set(255)));
}

// The saturation scaled and capped below 1, as the step does it.
__attribute__((always_inline)) inline D Scaled(D saturation, D factor) {
  const D v = _mm512_mul_pd(saturation, factor);
  return Pick(_mm512_cmp_pd_mask(v, Set(0.99999), _CMP_GT_OQ), v, Set(0.99999));
}

// Channels whole numbers 0..255 in; output bytes in.
void HsvPixels8(__m256i red, __m256i green, __m256i blue, D factor, __m256i out[3]) {
  const D r = _mm512_mul_pd(_mm512_cvtepi32_pd(red), Set(kByteScale));
  const D g = _mm512_mul_pd(_mm512_cvtepi32_pd(green), Set(kByteScale));
  const D b = _mm512_mul_pd(_mm512_cvtepi32_pd(blue), Set(kByteScale));
  const D v = _mm512_max_pd(_mm512_max_pd(r, g), b);
  const D d = _mm512_sub_pd(v, _mm512_min_pd(_mm512_min_pd(r, g), b));
  const Mask gray = _mm512_cmp_pd_mask(v, _mm512_setzero_pd(), _CMP_EQ_OQ) |
                    _mm512_cmp_pd_mask(d, _mm512_setzero_pd(), _CMP_EQ_OQ);
  const Mask redMax = _mm512_cmp_pd_mask(r, v, _CMP_EQ_OQ);
  const Mask greenMax = Mask(~redMax & _mm512_cmp_pd_mask(g, v, _CMP_EQ_OQ));
  const D num = Pick(redMax, Pick(greenMax, _mm512_sub_pd(r, g), _mm512_sub_pd(b, r)), _mm512_sub_pd(g, b));
  D y = _mm512_div_pd(num, d);
  y = _mm512_mask_add_pd(y, Mask(~redMax), y, Pick(greenMax, Set(4), Set(2)));
  D h = _mm512_mul_pd(Set(60), y);
  h = _mm512_mask_add_pd(h, _mm512_cmp_pd_mask(h, _mm512_setzero_pd(), _CMP_LT_OQ), h, Set(360));
  h = Pick(gray, h, _mm512_setzero_pd());
  const D s = Pick(gray, _mm512_div_pd(d, v), _mm512_setzero_pd());
  const D sat = Scaled(s, factor);
  // Back from (h, sat, v).
  const D x = _mm512_div_pd(h, Set(60));
  const D i = _mm512_roundscale_pd(x, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
  const D f = _mm512_sub_pd(x, i);
  const D one = Set(1);
  const D p = _mm512_mul_pd(v, _mm512_sub_pd(one, sat));
  const D q = _mm512_mul_pd(v, _mm512_sub_pd(one, _mm512_mul_pd(sat, f)));
  const D t = _mm512_mul_pd(v, _mm512_sub_pd(one, _mm512_mul_pd(sat, _mm512_sub_pd(one, f))));
  Mask is[5];
  for (int k = 0; k < 5; ++k) is[k] = _mm512_cmp_pd_mask(i, Set(k), _CMP_EQ_OQ);
  // Sectors 0..4 and the rest, as the per-pixel switch.
  const auto sector = [&is](D s0, D s1, D s2, D s3, D s4, D rest) {
    D c = rest;
    c = Pick(is[4], c, s4);
    c = Pick(is[3], c, s3);
    c = Pick(is[2], c, s2);
    c = Pick(is[1], c, s1);
    return Pick(is[0], c, s0);
  };
  const Mask flat = _mm512_cmp_pd_mask(sat, _mm512_setzero_pd(), _CMP_EQ_OQ);
  out[0] = StoreByte(Pick(flat, sector(v, q, p, p, t, v), v));
  out[1] = StoreByte(Pick(flat, sector(t, v, v, q, p, p), v));
  out[2] = StoreByte(Pick(flat, sector(p, p, t, v, v, q), v));
}

void HslPixels8(__m256i red, __m256i green, __m256i blue, D factor, __m256i out[3]) {
  const D r = _mm512_mul_pd(_mm512_cvtepi32_pd(red), Set(kByteScale));
  const D g = _mm512_mul_pd(_mm512_cvtepi32_pd(green), Set(kByteScale));
  const D b = _mm512_mul_pd(_mm512_cvtepi32_pd(blue), Set(kByteScale));
  const D mx = _mm512_max_pd(_mm512_max_pd(r, g), b), mn = _mm512_min_pd(_mm512_min_pd(r, g), b);
  const D l = _mm512_div_pd(_mm512_add_pd(mx, mn), Set(2));
  const D d = _mm512_sub_pd(mx, mn);
  const Mask gray = _mm512_cmp_pd_mask(l, _mm512_setzero_pd(), _CMP_EQ_OQ) |
                    _mm512_cmp_pd_mask(d, _mm512_setzero_pd(), _CMP_EQ_OQ);
  const Mask low = _mm512_cmp_pd_mask(l, Set(0.5), _CMP_LE_OQ);
  const D den = Pick(low, _mm512_sub_pd(_mm512_sub_pd(Set(2), mx), mn), _mm512_add_pd(mx, mn));
  const D s = Pick(gray, _mm512_div_pd(d, den), _mm512_setzero_pd());
  // The hue: k - (mx - c) / d or k + (mx - c) / d, c and k by which channel is the maximum and
  // whether the next one is the minimum.
  const Mask redMax = _mm512_cmp_pd_mask(r, mx, _CMP_EQ_OQ);
  const Mask greenMax = Mask(~redMax & _mm512_cmp_pd_mask(g, mx, _CMP_EQ_OQ));
  const Mask blueMax = Mask(~redMax & ~greenMax);
  const Mask gAbove = _mm512_cmp_pd_mask(g, mn, _CMP_NEQ_UQ), bAbove = _mm512_cmp_pd_mask(b, mn, _CMP_NEQ_UQ),
             rAbove = _mm512_cmp_pd_mask(r, mn, _CMP_NEQ_UQ);
  const Mask minus = Mask((redMax & gAbove) | (greenMax & bAbove) | (blueMax & rAbove));
  // c: g (red max, g above), b (red max, g minimum; green max, b above), r (green max, b minimum;
  // blue max, r above), g (blue max, r minimum).
  const Mask useB = Mask((redMax & ~gAbove) | (greenMax & bAbove));
  const Mask useR = Mask((greenMax & ~bAbove) | (blueMax & rAbove));
  const D c = Pick(useR, Pick(useB, g, b), r);
  // k: 1 (red max minus, green max plus), 5 (red max plus, blue max minus), 3 (the other two).
  const Mask kOne = Mask((redMax & gAbove) | (greenMax & ~bAbove));
  const Mask kFive = Mask((redMax & ~gAbove) | (blueMax & rAbove));
  const D k = Pick(kFive, Pick(kOne, Set(3), Set(1)), Set(5));
  const D hc = _mm512_div_pd(_mm512_sub_pd(mx, c), d);
  const D m6 = Pick(minus, _mm512_add_pd(k, hc), _mm512_sub_pd(k, hc));
  const D hue = Pick(gray, _mm512_div_pd(m6, Set(6)), _mm512_setzero_pd());
  const D sat = Scaled(s, factor);
  // Back from (hue, sat, l).
  const D q = Pick(_mm512_cmp_pd_mask(l, Set(0.5), _CMP_LE_OQ),
                   _mm512_sub_pd(_mm512_add_pd(l, sat), _mm512_mul_pd(l, sat)), _mm512_mul_pd(l, _mm512_add_pd(Set(1), sat)));
  const Mask lit = _mm512_cmp_pd_mask(q, _mm512_setzero_pd(), _CMP_GT_OQ);
  const D p = _mm512_sub_pd(_mm512_mul_pd(Set(2), l), q);
  const D m = _mm512_mul_pd(Set(6), hue);
  const D i = _mm512_roundscale_pd(m, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  const D f = _mm512_sub_pd(m, i);
  const D qp = _mm512_sub_pd(q, p);
  const D rise = _mm512_add_pd(p, _mm512_mul_pd(qp, f)), fall = _mm512_sub_pd(q, _mm512_mul_pd(qp, f));
  Mask is[6];
  for (int n = 1; n < 6; ++n) is[n] = _mm512_cmp_pd_mask(i, Set(n), _CMP_EQ_OQ);
  // Sectors 1..5 and the rest (0 and 6), as the per-pixel switch; not lit: black.
  const auto sector = [&is, lit](D s1, D s2, D s3, D s4, D s5, D rest) {
    D c = rest;
    c = Pick(is[5], c, s5);
    c = Pick(is[4], c, s4);
    c = Pick(is[3], c, s3);
    c = Pick(is[2], c, s2);
    c = Pick(is[1], c, s1);
    return _mm512_maskz_mov_pd(lit, c);
  };
  out[0] = StoreByte(sector(fall, p, p, rise, q, q));
  out[1] = StoreByte(sector(q, q, fall, p, p, rise));
  out[2] = StoreByte(sector(p, rise, q, q, fall, p));
}

template <void (*pixels)(__m256i, __m256i, __m256i, D, __m256i[3])>
void Rows(uint8_t* px, size_t n, double factor) {
  const D f = Set(factor);
  ForBgrBlocks<16>(px, n, [f](uint8_t* q) {
    __m512i ch[3], out[3];
    LoadBgr16(q, ch);
    __m256i lo[3], hi[3];
    pixels(_mm512_castsi512_si256(ch[0]), _mm512_castsi512_si256(ch[1]), _mm512_castsi512_si256(ch[2]), f, lo);
    pixels(_mm512_extracti64x4_epi64(ch[0], 1), _mm512_extracti64x4_epi64(ch[1], 1), _mm512_extracti64x4_epi64(ch[2], 1),
           f, hi);
    for (int c = 0; c < 3; ++c) out[c] = _mm512_inserti64x4(_mm512_castsi256_si512(lo[c]), hi[c], 1);
    StoreBgr16(out, q);
  });
}

VYN_AVX512_END
#endif

using Form = void (*)(uint8_t*, size_t, double);
#if defined(__x86_64__) || defined(__i386__)
const Form kHsvRows = Rows<HsvPixels8>, kHslRows = Rows<HslPixels8>;
#else
const Form kHsvRows = nullptr, kHslRows = nullptr;
#endif

bool Run(const IPContext& ctx, double factor, Form form) {
  if (!form || !std::isfinite(factor) || !HasAvx512Bw()) return false;
  form(ctx.Rgb, static_cast<size_t>(ctx.Info->Width) * static_cast<size_t>(ctx.Info->Height), factor);
  return true;
}

}  // namespace

bool ScaleSaturationHsvLanes(IPContext& ctx, double factor) { return Run(ctx, factor, kHsvRows); }
bool ScaleSaturationHslLanes(IPContext& ctx, double factor) { return Run(ctx, factor, kHslRows); }
