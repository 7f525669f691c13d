// Gradient-corrected linear interpolation (Malvar, He and Cutler) with fixed 5 x 5 integer kernels.
#include <cstddef>

#include "engine/common/BayerSites.h"
#include "engine/common/DemosaicRows.h"
#include "engine/isp/DemosaicStage.h"

namespace {

// Integer sums divided by 8 truncate toward zero, as C++ integer division does.
inline uint8_t Eighth(int32_t sum) { return ClampToByte(sum / 8); }

// The reference: one pixel from its 5 x 5 neighbourhood.
inline void InterpolateLinear5x5(BayerSite kind, const uint8_t* p, ptrdiff_t stride, uint8_t* out) {
  auto P = [&](int dy, int dx) { return static_cast<int32_t>(p[dy * stride + dx]); };
  const int32_t c = P(0, 0);
  const int32_t diagonal = P(-1, -1) + P(-1, 1) + P(1, -1) + P(1, 1);
  if (kind == kSiteR || kind == kSiteB) {
    const int32_t axial1 = P(-1, 0) + P(1, 0) + P(0, -1) + P(0, 1);
    const int32_t axial2 = P(-2, 0) + P(2, 0) + P(0, -2) + P(0, 2);
    const uint8_t green = Eighth(4 * c + 2 * axial1 - axial2);
    const uint8_t opposite = Eighth(6 * c + 2 * diagonal - ((3 * axial2) >> 1));
    out[1] = green;
    if (kind == kSiteR) {
      out[0] = opposite;
      out[2] = static_cast<uint8_t>(c);
    } else {
      out[0] = static_cast<uint8_t>(c);
      out[2] = opposite;
    }
    return;
  }
  // Colour of the left and right neighbours, then of the upper and lower ones.
  const int32_t v = (P(-2, 0) + P(2, 0)) >> 1;
  const int32_t vPrime = (P(0, -2) + P(0, 2)) >> 1;
  const uint8_t sideways = Eighth(5 * c + 4 * (P(0, -1) + P(0, 1)) - P(0, -2) - P(0, 2) - diagonal + v);
  const uint8_t upright = Eighth(5 * c + 4 * (P(-1, 0) + P(1, 0)) - P(-2, 0) - P(2, 0) - diagonal + vPrime);
  out[1] = static_cast<uint8_t>(c);
  if (kind == kSiteGr) {
    out[0] = upright;
    out[2] = sideways;
  } else {
    out[0] = sideways;
    out[2] = upright;
  }
}

void ReferenceColumns(BayerSite even, BayerSite odd, const uint8_t* raw, ptrdiff_t stride, int from, int to,
                      uint8_t* out) {
  for (int c = from; c < to; ++c) InterpolateLinear5x5((c & 1) ? odd : even, raw + c, stride, out + size_t(c) * 3);
}

// Eight sums in 16-bit lanes divided by 8 toward zero and clamped to 0..255.
inline __m128i EighthClamped(__m128i sum) {
  const __m128i negativeBias = _mm_and_si128(_mm_srai_epi16(sum, 15), _mm_set1_epi16(7));
  const __m128i q = _mm_srai_epi16(_mm_add_epi16(sum, negativeBias), 3);
  return _mm_min_epi16(_mm_max_epi16(q, _mm_setzero_si128()), _mm_set1_epi16(255));
}

// The terms of one column parity: in every 16-bit lane of a row load, the low byte is the
// sample of an even column and the high byte that of the odd column after it.
inline __m128i Low(__m128i v) { return _mm_and_si128(v, _mm_set1_epi16(0x00FF)); }
inline __m128i High(__m128i v) { return _mm_srli_epi16(v, 8); }

// B, G and R of eight pixels of site S, from the samples around them: c the pixel, l1/r1 and
// l2/r2 one and two columns away, u1/d1 and u2/d2 one and two rows away, the diagonals' sum.
template <int S>
inline void SiteChannels(__m128i c, __m128i l1, __m128i r1, __m128i l2, __m128i r2, __m128i u1, __m128i d1,
                         __m128i u2, __m128i d2, __m128i diagonal, __m128i& b, __m128i& g, __m128i& r) {
  if (S == kSiteR || S == kSiteB) {
    const __m128i axial1 = _mm_add_epi16(_mm_add_epi16(u1, d1), _mm_add_epi16(l1, r1));
    const __m128i axial2 = _mm_add_epi16(_mm_add_epi16(u2, d2), _mm_add_epi16(l2, r2));
    const __m128i green =
        _mm_sub_epi16(_mm_add_epi16(_mm_slli_epi16(c, 2), _mm_slli_epi16(axial1, 1)), axial2);
    const __m128i six = _mm_add_epi16(_mm_slli_epi16(c, 2), _mm_slli_epi16(c, 1));
    const __m128i threeHalves = _mm_srai_epi16(_mm_add_epi16(_mm_slli_epi16(axial2, 1), axial2), 1);
    const __m128i opposite = _mm_sub_epi16(_mm_add_epi16(six, _mm_slli_epi16(diagonal, 1)), threeHalves);
    g = EighthClamped(green);
    b = S == kSiteR ? EighthClamped(opposite) : c;
    r = S == kSiteR ? c : EighthClamped(opposite);
  } else {
    const __m128i five = _mm_add_epi16(_mm_slli_epi16(c, 2), c);
    const __m128i base = _mm_sub_epi16(five, diagonal);
    const __m128i v = _mm_srli_epi16(_mm_add_epi16(u2, d2), 1);
    const __m128i vPrime = _mm_srli_epi16(_mm_add_epi16(l2, r2), 1);
    const __m128i sideways = _mm_add_epi16(
        _mm_sub_epi16(_mm_add_epi16(base, _mm_slli_epi16(_mm_add_epi16(l1, r1), 2)), _mm_add_epi16(l2, r2)), v);
    const __m128i upright = _mm_add_epi16(
        _mm_sub_epi16(_mm_add_epi16(base, _mm_slli_epi16(_mm_add_epi16(u1, d1), 2)), _mm_add_epi16(u2, d2)), vPrime);
    g = c;
    b = EighthClamped(S == kSiteGr ? upright : sideways);
    r = EighthClamped(S == kSiteGr ? sideways : upright);
  }
}

// One frame row, sites E in the even and O in the odd columns: the interior in blocks of 16
// pixels, the last columns by the reference.
template <int E, int O>
__attribute__((target("ssse3"))) void Linear5x5Row(const uint8_t* raw, ptrdiff_t stride, int width, uint8_t* out) {
  auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  int x = 2;
  for (; x + 18 <= width; x += 16) {
    const uint8_t* p = raw + x;
    const __m128i m0 = load(p), mL = load(p - 2), mR = load(p + 2);
    const __m128i a0 = load(p - stride), aL = load(p - stride - 2), aR = load(p - stride + 2);
    const __m128i b0 = load(p + stride), bL = load(p + stride - 2), bR = load(p + stride + 2);
    const __m128i a2 = load(p - 2 * stride), b2 = load(p + 2 * stride);
    // Even columns: the pixel itself is a low byte; its odd neighbours are high bytes.
    const __m128i ce = Low(m0), co = High(m0);
    __m128i be, ge, re, bo, go, ro;
    {
      const __m128i left1 = High(mL), right1 = co;
      const __m128i diagonal = _mm_add_epi16(_mm_add_epi16(High(aL), High(a0)), _mm_add_epi16(High(bL), High(b0)));
      SiteChannels<E>(ce, left1, right1, Low(mL), Low(mR), Low(a0), Low(b0), Low(a2), Low(b2), diagonal, be, ge, re);
    }
    {
      const __m128i left1 = ce, right1 = Low(mR);
      const __m128i diagonal = _mm_add_epi16(_mm_add_epi16(Low(a0), Low(aR)), _mm_add_epi16(Low(b0), Low(bR)));
      SiteChannels<O>(co, left1, right1, High(mL), High(mR), High(a0), High(b0), High(a2), High(b2), diagonal, bo,
                      go, ro);
    }
    auto join = [](__m128i even, __m128i odd) { return _mm_or_si128(even, _mm_slli_epi16(odd, 8)); };
    StoreBgr16(out + size_t(x) * 3, join(be, bo), join(ge, go), join(re, ro));
  }
  ReferenceColumns(static_cast<BayerSite>(E), static_cast<BayerSite>(O), raw, stride, x, width - 2, out);
}

template <int Phase>
__attribute__((target("ssse3"))) void Linear5x5Ssse3(const uint8_t* raw, uint8_t* rgb, int w, int h) {
  constexpr BayerSite e0 = kPhaseSites[Phase][0], o0 = kPhaseSites[Phase][1];
  constexpr BayerSite e1 = kPhaseSites[Phase][2], o1 = kPhaseSites[Phase][3];
  for (int r = 2; r <= h - 3; ++r) {
    const uint8_t* row = raw + size_t(r) * w;
    uint8_t* out = rgb + size_t(r) * w * 3;
    if (r & 1) Linear5x5Row<e1, o1>(row, w, w, out);
    else Linear5x5Row<e0, o0>(row, w, w, out);
  }
}

void Linear5x5Reference(const uint8_t* raw, uint8_t* rgb, int w, int h, int phase) {
  for (int r = 2; r <= h - 3; ++r)
    ReferenceColumns(SiteAt(phase, r, 0), SiteAt(phase, r, 1), raw + size_t(r) * w, w, 2, w - 2,
                     rgb + size_t(r) * w * 3);
}

}  // namespace

void IspDemosaicMethod1(ISPContext& ctx) {
  const int w = ctx.Width, h = ctx.Height;
  if (ctx.Raw == nullptr || ctx.Rgb == nullptr || ctx.Info == nullptr || w < 5 || h < 5) return;
  if (!IsBayerPhase(ctx.Info->BayerPhase)) return;
  const int phase = ctx.Info->BayerPhase;
  if (!HasSsse3()) return Linear5x5Reference(ctx.Raw, ctx.Rgb, w, h, phase);
  switch (phase) {
    case 0: Linear5x5Ssse3<0>(ctx.Raw, ctx.Rgb, w, h); break;
    case 1: Linear5x5Ssse3<1>(ctx.Raw, ctx.Rgb, w, h); break;
    case 2: Linear5x5Ssse3<2>(ctx.Raw, ctx.Rgb, w, h); break;
    default: Linear5x5Ssse3<3>(ctx.Raw, ctx.Rgb, w, h); break;
  }
}
