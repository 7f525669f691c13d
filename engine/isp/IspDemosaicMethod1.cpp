// Gradient-corrected linear interpolation (Malvar, He and Cutler) with fixed 5 x 5 integer kernels.
#include <cstddef>

#include "engine/common/BayerSites.h"
#include "engine/common/DemosaicRows.h"
#include "engine/isp/BilinearSites.h"
#include "engine/isp/DemosaicStage.h"
#include "engine/isp/EdgeLanes.h"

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

#pragma GCC push_options
#pragma GCC target("avx2")
#ifdef __clang__  // clang takes the target per function only
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#endif
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"  // nothing of this section crosses a library boundary

// Sums in 16-bit lanes divided by 8 toward zero and clamped to 0..255.
inline __m256i EighthClamped(__m256i sum) {
  const __m256i negativeBias = _mm256_and_si256(_mm256_srai_epi16(sum, 15), _mm256_set1_epi16(7));
  const __m256i q = _mm256_srai_epi16(_mm256_add_epi16(sum, negativeBias), 3);
  return _mm256_min_epi16(_mm256_max_epi16(q, _mm256_setzero_si256()), _mm256_set1_epi16(255));
}

// The terms of one column parity: in every 16-bit lane of a row load, the low byte is the
// sample of an even column and the high byte that of the odd column after it.
inline __m256i Low(__m256i v) { return _mm256_and_si256(v, _mm256_set1_epi16(0x00FF)); }
inline __m256i High(__m256i v) { return _mm256_srli_epi16(v, 8); }
inline __m256i Add(__m256i a, __m256i b) { return _mm256_add_epi16(a, b); }
inline __m256i Sub(__m256i a, __m256i b) { return _mm256_sub_epi16(a, b); }
inline __m256i Times2(__m256i a) { return _mm256_slli_epi16(a, 1); }
inline __m256i Times4(__m256i a) { return _mm256_slli_epi16(a, 2); }

// B, G and R of the pixels of site S, from the samples around them: c the pixel, l1/r1 and
// l2/r2 one and two columns away, u1/d1 and u2/d2 one and two rows away, the diagonals' sum.
template <int S>
inline void SiteChannels(__m256i c, __m256i l1, __m256i r1, __m256i l2, __m256i r2, __m256i u1, __m256i d1,
                         __m256i u2, __m256i d2, __m256i diagonal, __m256i& b, __m256i& g, __m256i& r) {
  if (S == kSiteR || S == kSiteB) {
    const __m256i axial1 = Add(Add(u1, d1), Add(l1, r1));
    const __m256i axial2 = Add(Add(u2, d2), Add(l2, r2));
    const __m256i green = Sub(Add(Times4(c), Times2(axial1)), axial2);
    const __m256i six = Add(Times4(c), Times2(c));
    const __m256i threeHalves = _mm256_srai_epi16(Add(Times2(axial2), axial2), 1);
    const __m256i opposite = Sub(Add(six, Times2(diagonal)), threeHalves);
    g = EighthClamped(green);
    b = S == kSiteR ? EighthClamped(opposite) : c;
    r = S == kSiteR ? c : EighthClamped(opposite);
  } else {
    const __m256i base = Sub(Add(Times4(c), c), diagonal);
    const __m256i v = _mm256_srli_epi16(Add(u2, d2), 1);
    const __m256i vPrime = _mm256_srli_epi16(Add(l2, r2), 1);
    const __m256i sideways = Add(Sub(Add(base, Times4(Add(l1, r1))), Add(l2, r2)), v);
    const __m256i upright = Add(Sub(Add(base, Times4(Add(u1, d1))), Add(u2, d2)), vPrime);
    g = c;
    b = EighthClamped(S == kSiteGr ? upright : sideways);
    r = EighthClamped(S == kSiteGr ? sideways : upright);
  }
}

// Bilinear B, G and R of the pixels of site S (as the border fill gives them), from the same terms.
template <int S>
inline void BilinearChannels(__m256i c, __m256i l1, __m256i r1, __m256i u1, __m256i d1, __m256i diagonal,
                             __m256i& b, __m256i& g, __m256i& r) {
  if (S == kSiteR || S == kSiteB) {
    const __m256i cross = _mm256_srli_epi16(Add(Add(u1, d1), Add(l1, r1)), 2);
    const __m256i opposite = _mm256_srli_epi16(diagonal, 2);
    g = cross;
    b = S == kSiteR ? opposite : c;
    r = S == kSiteR ? c : opposite;
  } else {
    const __m256i sideways = _mm256_srli_epi16(Add(l1, r1), 1), upright = _mm256_srli_epi16(Add(u1, d1), 1);
    g = c;
    b = S == kSiteGr ? upright : sideways;
    r = S == kSiteGr ? sideways : upright;
  }
}

// The bilinear blocks of the first and last two rows at the first column read column -1 as column 1,
// those ending at the last column of an even width column w as w - 2.
using edge_lanes::Edge;

// v with the edge's 16-bit lane (lane 0 for kFirst, 15 for kLast) taken from e.
template <Edge kEdge>
inline __m256i WithEdgeLane(__m256i v, __m256i e) {
  if (kEdge == Edge::kFirst) return _mm256_blend_epi32(v, _mm256_blend_epi16(v, e, 0x01), 0x01);
  return _mm256_blend_epi32(v, _mm256_blend_epi16(v, e, 0x80), 0x80);
}

// v's bytes moved two columns out, as a load two bytes before (kFirst) or after (kLast) the block
// would give them, the two from beyond the block zero.
template <Edge kEdge>
inline __m256i TwoColumnsOut(__m256i v) {
  if (kEdge == Edge::kFirst) return _mm256_alignr_epi8(v, _mm256_permute2x128_si256(v, v, 0x08), 14);
  return _mm256_alignr_epi8(_mm256_permute2x128_si256(v, v, 0x81), v, 2);
}

// One block of 32 pixels from p, sites E in the even and O in the odd columns; it reads two
// columns beyond its 32 on each side and two rows above and below. kBilinear: all of them as the
// border fill gives them, for the frame's first and last two rows, reading only the rows `up` and
// `down` bytes away (those reflected at the frame's edge); a block at the frame's edge (kEdge)
// reads nothing beyond it, the bytes outside the frame taken reflected from its own.
template <int E, int O, bool kBilinear, Edge kEdge = Edge::kNone>
inline __attribute__((always_inline)) void Linear5x5Block(const uint8_t* p, ptrdiff_t up, ptrdiff_t down,
                                                          uint8_t* o) {
  static_assert(kBilinear || kEdge == Edge::kNone, "the 5 x 5 blocks leave the side columns to their row");
  auto load = [](const uint8_t* q) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q)); };
  const __m256i m0 = load(p), a0 = load(p + up), b0 = load(p + down);
  auto left = [&](const uint8_t* q, __m256i own) {
    return kEdge == Edge::kFirst ? WithEdgeLane<kEdge>(TwoColumnsOut<kEdge>(own), own) : load(q - 2);
  };
  auto right = [&](const uint8_t* q, __m256i own) {
    return kEdge == Edge::kLast ? WithEdgeLane<kEdge>(TwoColumnsOut<kEdge>(own), own) : load(q + 2);
  };
  const __m256i mL = left(p, m0), mR = right(p, m0);
  const __m256i aL = left(p + up, a0), aR = right(p + up, a0);
  const __m256i bL = left(p + down, b0), bR = right(p + down, b0);
  // Even columns: the pixel itself is a low byte; its odd neighbours are high bytes.
  const __m256i ce = Low(m0), co = High(m0);
  const __m256i diagonalE = Add(Add(High(aL), High(a0)), Add(High(bL), High(b0)));
  const __m256i diagonalO = Add(Add(Low(a0), Low(aR)), Add(Low(b0), Low(bR)));
  __m256i be, ge, re, bo, go, ro;
  if (kBilinear) {
    BilinearChannels<E>(ce, High(mL), co, Low(a0), Low(b0), diagonalE, be, ge, re);
    BilinearChannels<O>(co, ce, Low(mR), High(a0), High(b0), diagonalO, bo, go, ro);
  } else {
    const __m256i a2 = load(p + 2 * up), b2 = load(p + 2 * down);
    SiteChannels<E>(ce, High(mL), co, Low(mL), Low(mR), Low(a0), Low(b0), Low(a2), Low(b2), diagonalE, be, ge, re);
    SiteChannels<O>(co, ce, Low(mR), High(mL), High(mR), High(a0), High(b0), High(a2), High(b2), diagonalO, bo, go,
                    ro);
  }
  const __m256i b = _mm256_or_si256(be, _mm256_slli_epi16(bo, 8));
  const __m256i g = _mm256_or_si256(ge, _mm256_slli_epi16(go, 8));
  const __m256i r = _mm256_or_si256(re, _mm256_slli_epi16(ro, 8));
  StoreBgr16(o, _mm256_castsi256_si128(b), _mm256_castsi256_si128(g), _mm256_castsi256_si128(r));
  StoreBgr16(o + 48, _mm256_extracti128_si256(b, 1), _mm256_extracti128_si256(g, 1), _mm256_extracti128_si256(r, 1));
}

// A whole frame row of an even width of at least 34 in blocks from column 0 to the last column, the
// last block overlapping the one before where the width is no multiple of 32 (both give the same
// bytes for the columns they share). The first and last two rows (kBilinear) are bilinear
// throughout. In the others the edge blocks take the bytes before and after the row (the rows
// above and below) as their outer columns, and the two pixels at each edge are then made bilinear
// one at a time, as the border fill gives them: cheaper than blending them into the blocks' lanes.
template <int E, int O, bool kBilinear>
void WholeRow(const uint8_t* raw, ptrdiff_t up, ptrdiff_t down, int width, uint8_t* out) {
  if (kBilinear) {
    Linear5x5Block<E, O, true, Edge::kFirst>(raw, up, down, out);
    for (int x = 32; x < width - 32; x += 32) Linear5x5Block<E, O, true>(raw + x, up, down, out + size_t(x) * 3);
    Linear5x5Block<E, O, true, Edge::kLast>(raw + width - 32, up, down, out + size_t(width - 32) * 3);
    return;
  }
  for (int x = 0; x < width - 32; x += 32) Linear5x5Block<E, O, false>(raw + x, up, down, out + size_t(x) * 3);
  Linear5x5Block<E, O, false>(raw + width - 32, up, down, out + size_t(width - 32) * 3);
  constexpr BayerSite even = static_cast<BayerSite>(E), odd = static_cast<BayerSite>(O);
  BilinearPixel<even>(raw, up, down, 1, 1, out);
  BilinearPixel<odd>(raw + 1, up, down, -1, 1, out + 3);
  BilinearPixel<even>(raw + width - 2, up, down, -1, 1, out + size_t(width - 2) * 3);
  BilinearPixel<odd>(raw + width - 1, up, down, -1, -1, out + size_t(width - 1) * 3);
}

// One frame row, sites E in the even and O in the odd columns: the interior in blocks of 32
// pixels from column 2. The last block ends at the last interior column and may overlap the one
// before it (both give the same bytes for the columns they share), so that a row's tail costs one
// block rather than up to 31 pixels of the reference; only an odd width leaves one to it.
// kSides (even widths of at least 34): the whole row.
template <int E, int O, bool kSides>
void Linear5x5Row(const uint8_t* raw, ptrdiff_t stride, int width, uint8_t* out) {
  if (kSides) return WholeRow<E, O, false>(raw, -stride, stride, width, out);
  // Blocks start on even columns and read two columns beyond their 32.
  const int last = (width - 34) & ~1;
  int x = 2;
  for (; x <= last; x = x == last || x + 32 <= last ? x + 32 : last)
    Linear5x5Block<E, O, false>(raw + x, -stride, stride, out + size_t(x) * 3);
  ReferenceColumns(static_cast<BayerSite>(E), static_cast<BayerSite>(O), raw, stride, x, width - 2, out);
}

// kSides: the whole frame, the first and last two rows bilinear as the border fill gives them
// (heights of at least 5, row -1 read as row 1 and row h as h - 2).
template <int Phase, bool kSides>
void Linear5x5Avx2(const uint8_t* raw, uint8_t* rgb, int w, int h) {
  constexpr BayerSite e0 = kPhaseSites[Phase][0], o0 = kPhaseSites[Phase][1];
  constexpr BayerSite e1 = kPhaseSites[Phase][2], o1 = kPhaseSites[Phase][3];
  const ptrdiff_t s = w;
  auto bilinearRow = [&](int r, ptrdiff_t up, ptrdiff_t down) {
    const uint8_t* row = raw + size_t(r) * w;
    uint8_t* out = rgb + size_t(r) * w * 3;
    if (r & 1) WholeRow<e1, o1, true>(row, up, down, w, out);
    else WholeRow<e0, o0, true>(row, up, down, w, out);
  };
  if (kSides) {
    bilinearRow(0, s, s);
    bilinearRow(1, -s, s);
  }
  for (int r = 2; r <= h - 3; ++r) {
    const uint8_t* row = raw + size_t(r) * w;
    uint8_t* out = rgb + size_t(r) * w * 3;
    if (r & 1) Linear5x5Row<e1, o1, kSides>(row, w, w, out);
    else Linear5x5Row<e0, o0, kSides>(row, w, w, out);
  }
  if (kSides) {
    bilinearRow(h - 2, -s, s);
    bilinearRow(h - 1, -s, -s);
  }
}

template <bool kSides>
void Linear5x5Avx2(const uint8_t* raw, uint8_t* rgb, int w, int h, int phase) {
  switch (phase) {
    case 0: return Linear5x5Avx2<0, kSides>(raw, rgb, w, h);
    case 1: return Linear5x5Avx2<1, kSides>(raw, rgb, w, h);
    case 2: return Linear5x5Avx2<2, kSides>(raw, rgb, w, h);
    default: return Linear5x5Avx2<3, kSides>(raw, rgb, w, h);
  }
}

#ifdef __clang__
#pragma clang attribute pop
#endif
#pragma GCC diagnostic pop
#pragma GCC pop_options

void Linear5x5Reference(const uint8_t* raw, uint8_t* rgb, int w, int h, int phase) {
  for (int r = 2; r <= h - 3; ++r)
    ReferenceColumns(SiteAt(phase, r, 0), SiteAt(phase, r, 1), raw + size_t(r) * w, w, 2, w - 2,
                     rgb + size_t(r) * w * 3);
}

}  // namespace

void IspDemosaicMethod1Interior(const uint8_t* raw, uint8_t* rgb, int w, int h, int phase, bool reference) {
  if (reference || !HasAvx2()) return Linear5x5Reference(raw, rgb, w, h, phase);
  Linear5x5Avx2<false>(raw, rgb, w, h, phase);
}

bool IspDemosaicMethod1FillsBorder(const ISPContext& ctx) {
  return HasAvx2() && ctx.Width % 2 == 0 && ctx.Width >= 34 && ctx.Height >= 5;
}

void IspDemosaicMethod1(ISPContext& ctx, bool border) {
  const int w = ctx.Width, h = ctx.Height;
  if (ctx.Raw == nullptr || ctx.Rgb == nullptr || ctx.Info == nullptr || w < 5 || h < 5) return;
  if (!IsBayerPhase(ctx.Info->BayerPhase)) return;
  if (border && IspDemosaicMethod1FillsBorder(ctx))
    return Linear5x5Avx2<true>(ctx.Raw, ctx.Rgb, w, h, ctx.Info->BayerPhase);
  IspDemosaicMethod1Interior(ctx.Raw, ctx.Rgb, w, h, ctx.Info->BayerPhase, false);
}

void IspDemosaicMethod1(ISPContext& ctx) { IspDemosaicMethod1(ctx, false); }
