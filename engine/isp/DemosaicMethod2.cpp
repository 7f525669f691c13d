// Method 2: five passes of gradient-weighted colour differences over a working image: green at
// R and B sites, R and B at G sites, green again, R and B again, then the diagonal chroma.
#include <immintrin.h>

#include <cstddef>
#include <cstdlib>
#include <vector>

#include "engine/common/DemosaicRows.h"
#include "engine/isp/Avx512Section.h"
#include "engine/isp/BgrBytesAvx512.h"
#include "engine/isp/BilinearSites.h"
#include "engine/isp/DemosaicStage.h"
#include "engine/isp/ParityLanes512.h"
#include "engine/isp/PixelOps.h"
#include "platform/cpu/CpuLimit.h"

namespace {

constexpr int kBand = 4;

inline uint8_t Store(double v) {
  const int t = static_cast<int>(v);  // truncation toward zero first, then the clamp
  return static_cast<uint8_t>(t < 0 ? 0 : (t > 255 ? 255 : t));
}

// The working image's B, G and R samples at an offset from a pixel, each colour a plane of its own.
struct Plane {
  uint8_t* p[3];  // the pixel's samples
  ptrdiff_t s;    // samples per row
  int X(int byte, int dy, int dx) const { return p[byte][dy * s + dx]; }
  int G(int dy, int dx) const { return X(1, dy, dx); }
  void Set(int byte, uint8_t v) const { *p[byte] = v; }
};

inline double Weight(int denominator) { return 1.0 / denominator; }

// Green from the four axial colour differences, weighted by the gradients of pass A's form on
// greens g(dy, dx); `diff(dy, dx)` is the colour difference that direction shows.
template <typename Green, typename Diff>
inline double AxialGreen(int c, const Green& g, const Diff& diff) {
  const int ns = std::abs(g(-1, 0) - g(1, 0)) >> 1, we = std::abs(g(0, -1) - g(0, 1)) >> 1;
  const double wN = Weight((std::abs(g(-3, 0) - g(1, 0)) >> 2) + ns + 1);
  const double wS = Weight((std::abs(g(3, 0) - g(-1, 0)) >> 2) + ns + 1);
  const double wW = Weight((std::abs(g(0, -3) - g(0, 1)) >> 2) + we + 1);
  const double wE = Weight((std::abs(g(0, 3) - g(0, -1)) >> 2) + we + 1);
  return c + (wN * diff(-1, 0) + wS * diff(1, 0) + wW * diff(0, -1) + wE * diff(0, 1)) / (wN + wS + wW + wE);
}

// Passes B and D at a G site: the colour of the left and right neighbours from those two, the
// other from the upper and lower ones.
template <BayerSite kKind>
inline void GreenSiteChroma(Plane p) {
  const int c = p.G(0, 0);
  const int ns = std::abs(p.G(-1, 0) - p.G(1, 0)) >> 1, we = std::abs(p.G(0, -1) - p.G(0, 1)) >> 1;
  const double wN = Weight((std::abs(c - p.G(-2, 0)) >> 1) + ns + 1);
  const double wS = Weight((std::abs(c - p.G(2, 0)) >> 1) + ns + 1);
  const double wW = Weight((std::abs(c - p.G(0, -2)) >> 1) + we + 1);
  const double wE = Weight((std::abs(c - p.G(0, 2)) >> 1) + we + 1);
  const int side = kKind == kSiteGr ? 2 : 0, upright = 2 - side;
  auto X = [&](int byte, int dy, int dx) { return p.X(byte, dy, dx); };
  const uint8_t sideways = Store(c - (wW * (p.G(0, -1) - X(side, 0, -1)) + wE * (p.G(0, 1) - X(side, 0, 1))) / (wW + wE));
  const uint8_t vertical = Store(c - (wN * (p.G(-1, 0) - X(upright, -1, 0)) + wS * (p.G(1, 0) - X(upright, 1, 0))) / (wN + wS));
  p.Set(side, sideways);
  p.Set(upright, vertical);
}

// The rows of the interior, each handed first to `blocks` (which returns the first column it
// left) and the rest pixel by pixel.
template <typename Blocks, typename Fn>
void ForInterior(const ISPContext& ctx, int phase, Blocks&& blocks, Fn&& fn) {
  const int w = ctx.Width, h = ctx.Height;
  for (int r = kBand; r <= h - 1 - kBand; ++r) {
    const BayerSite even = SiteAt(phase, r, 0), odd = SiteAt(phase, r, 1);
    const int first = blocks(r, even, odd);
    ForRowSites(even, odd, first, w - 1 - kBand, [&](auto kind, int c) { fn(kind, r, c); });
  }
}

#if defined(__x86_64__) || defined(__i386__)
AVX512_SECTION_BEGIN

// The passes eight pixels of one column parity at a time (16 columns from c while they fit
// before `end`), the same operations in the same order; each returns the first column left.
using namespace parity_lanes;

// One row of the planes: the lanes of a parity at an offset from column c.
struct RowLanes {
  const uint8_t* row;
  ptrdiff_t s;
  int c;
  bool odd;
  Ints operator()(int dy, int dx) const { return Lanes8(row + c + dy * s + dx, odd); }
};

inline __m512d Weights8(Ints d) { return _mm512_div_pd(_mm512_set1_pd(1.0), Real(d)); }
inline Ints AbsShifted(Ints a, int n) { return _mm256_srli_epi32(_mm256_abs_epi32(a), n); }
inline Ints PlusOne(Ints a, Ints b) { return Plus(Plus(a, b), _mm256_set1_epi32(1)); }

// The 16 bytes of a plane at c with the lanes of parity `odd` taken from `words`.
inline void StoreParity(uint8_t* p, __m128i words, bool odd) {
  __m128i* q = reinterpret_cast<__m128i*>(p);
  const __m128i placed = odd ? _mm_slli_epi16(words, 8) : words;
  _mm_storeu_si128(q, _mm_or_si128(KeepParity(_mm_loadu_si128(q), !odd), placed));
}

template <typename Green, typename Diff>
inline __m512d AxialGreen8(Ints c, const Green& g, const Diff& diff) {
  const Ints ns = AbsShifted(Minus(g(-1, 0), g(1, 0)), 1), we = AbsShifted(Minus(g(0, -1), g(0, 1)), 1);
  const __m512d wN = Weights8(PlusOne(AbsShifted(Minus(g(-3, 0), g(1, 0)), 2), ns));
  const __m512d wS = Weights8(PlusOne(AbsShifted(Minus(g(3, 0), g(-1, 0)), 2), ns));
  const __m512d wW = Weights8(PlusOne(AbsShifted(Minus(g(0, -3), g(0, 1)), 2), we));
  const __m512d wE = Weights8(PlusOne(AbsShifted(Minus(g(0, 3), g(0, -1)), 2), we));
  const __m512d sum =
      Sum(Sum(Sum(Times(wN, Real(diff(-1, 0))), Times(wS, Real(diff(1, 0)))), Times(wW, Real(diff(0, -1)))),
          Times(wE, Real(diff(0, 1))));
  return Sum(Real(c), _mm512_div_pd(sum, Sum(Sum(Sum(wN, wS), wW), wE)));
}

// Pass A: green (and the own sample `own`) at the R or B lanes, parity `odd`; the G lanes' sample.
int GreenFromRawBlocks(const uint8_t* raw, uint8_t* const* plane, ptrdiff_t s, bool odd, int own, int c, int end) {
  for (; c + 16 <= end; c += 16) {
    const RowLanes P{raw, s, c, odd};
    const Ints C = P(0, 0);
    auto diff = [&](int dy, int dx) { return Minus(P(dy, dx), _mm256_srli_epi32(Plus(C, P(2 * dy, 2 * dx)), 1)); };
    const __m128i green = StoreWords8(AxialGreen8(C, P, diff));
    const __m128i samples = _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw + c));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(plane[1] + c),
                     _mm_or_si128(KeepParity(samples, !odd), odd ? _mm_slli_epi16(green, 8) : green));
    StoreParity(plane[own] + c, odd ? _mm_srli_epi16(samples, 8) : KeepParity(samples, false), odd);
  }
  return c;
}

// Passes B and D at the G lanes, parity `odd`: the colour `side` from left and right, the other
// one from above and below.
int GreenSiteChromaBlocks(uint8_t* const* plane, ptrdiff_t s, bool odd, int side, int c, int end) {
  const int upright = 2 - side;
  for (; c + 16 <= end; c += 16) {
    const RowLanes G{plane[1], s, c, odd}, Xs{plane[side], s, c, odd}, Xu{plane[upright], s, c, odd};
    const Ints C = G(0, 0);
    const Ints ns = AbsShifted(Minus(G(-1, 0), G(1, 0)), 1), we = AbsShifted(Minus(G(0, -1), G(0, 1)), 1);
    const __m512d wN = Weights8(PlusOne(AbsShifted(Minus(C, G(-2, 0)), 1), ns));
    const __m512d wS = Weights8(PlusOne(AbsShifted(Minus(C, G(2, 0)), 1), ns));
    const __m512d wW = Weights8(PlusOne(AbsShifted(Minus(C, G(0, -2)), 1), we));
    const __m512d wE = Weights8(PlusOne(AbsShifted(Minus(C, G(0, 2)), 1), we));
    const __m128i sideways = ChromaOfTwo(C, wW, Minus(G(0, -1), Xs(0, -1)), wE, Minus(G(0, 1), Xs(0, 1)));
    const __m128i vertical = ChromaOfTwo(C, wN, Minus(G(-1, 0), Xu(-1, 0)), wS, Minus(G(1, 0), Xu(1, 0)));
    StoreParity(plane[side] + c, sideways, odd);
    StoreParity(plane[upright] + c, vertical, odd);
  }
  return c;
}

// Pass C: green again at the R or B lanes from the colour differences of their own colour.
int GreenFromDifferencesBlocks(uint8_t* const* plane, ptrdiff_t s, bool odd, int own, int c, int end) {
  for (; c + 16 <= end; c += 16) {
    const RowLanes G{plane[1], s, c, odd}, X{plane[own], s, c, odd};
    auto diff = [&](int dy, int dx) { return Minus(G(dy, dx), X(dy, dx)); };
    StoreParity(plane[1] + c, StoreWords8(AxialGreen8(X(0, 0), G, diff)), odd);
  }
  return c;
}

// Pass E: the planes into the output, the other colour `other` of the R or B lanes from the diagonals.
int DiagonalChromaBlocks(uint8_t* const* plane, ptrdiff_t s, bool odd, int other, uint8_t* out, int c, int end) {
  for (; c + 16 <= end; c += 16) {
    const RowLanes G{plane[1], s, c, odd}, X{plane[other], s, c, odd};
    const Ints C = G(0, 0);
    const Ints main = AbsShifted(Minus(G(-1, -1), G(1, 1)), 1), anti = AbsShifted(Minus(G(-1, 1), G(1, -1)), 1);
    const __m512d wNW = Weights8(PlusOne(AbsShifted(Minus(C, G(-2, -2)), 1), main));
    const __m512d wSE = Weights8(PlusOne(AbsShifted(Minus(C, G(2, 2)), 1), main));
    const __m512d wNE = Weights8(PlusOne(AbsShifted(Minus(C, G(-2, 2)), 1), anti));
    const __m512d wSW = Weights8(PlusOne(AbsShifted(Minus(C, G(2, -2)), 1), anti));
    const __m512d sum =
        Sum(Sum(Sum(Times(wNW, Real(Minus(G(-1, -1), X(-1, -1)))), Times(wSE, Real(Minus(G(1, 1), X(1, 1))))),
                Times(wNE, Real(Minus(G(-1, 1), X(-1, 1))))),
            Times(wSW, Real(Minus(G(1, -1), X(1, -1)))));
    const __m128i v = StoreWords8(_mm512_sub_pd(Real(C), _mm512_div_pd(sum, Sum(Sum(Sum(wNW, wSE), wNE), wSW))));
    __m128i bgr[3];
    for (int k = 0; k < 3; ++k) bgr[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(plane[k] + c));
    bgr[other] = _mm_or_si128(KeepParity(bgr[other], !odd), odd ? _mm_slli_epi16(v, 8) : v);
    StoreBgr16(out + static_cast<size_t>(c) * 3, bgr[0], bgr[1], bgr[2]);
  }
  return c;
}

AVX512_SECTION_END
#else
int GreenFromRawBlocks(const uint8_t*, uint8_t* const*, ptrdiff_t, bool, int, int c, int) { return c; }
int GreenSiteChromaBlocks(uint8_t* const*, ptrdiff_t, bool, int, int c, int) { return c; }
int GreenFromDifferencesBlocks(uint8_t* const*, ptrdiff_t, bool, int, int c, int) { return c; }
int DiagonalChromaBlocks(uint8_t* const*, ptrdiff_t, bool, int, uint8_t*, int c, int) { return c; }
#endif

}  // namespace

void DemosaicMethod2(ISPContext& ctx) {
  if (ctx.Raw == nullptr || ctx.Rgb == nullptr || ctx.Info == nullptr) return;
  const int w = ctx.Width, h = ctx.Height;
  if (!IsBayerPhase(ctx.Info->BayerPhase) || w <= 2 * kBand || h <= 2 * kBand) return;
  const int phase = ctx.Info->BayerPhase;
  const size_t stride = static_cast<size_t>(w) * 3, n = static_cast<size_t>(w) * h;
  // Outside the interior the passes read the border fill's values.
  std::vector<uint8_t> work(3 * n);
  uint8_t* const planes[3] = {work.data(), work.data() + n, work.data() + 2 * n};
  const bool avx512 = HasAvx512Vbmi();
  SplitPlanes(ctx.Rgb, n, planes);
  auto at = [&](int r, int c) {
    const size_t i = static_cast<size_t>(r) * w + c;
    return Plane{{planes[0] + i, planes[1] + i, planes[2] + i}, static_cast<ptrdiff_t>(w)};
  };
  // Each row's R or B sites: whether they are the odd columns, and their own colour.
  struct RowSites {
    bool chromaOdd;
    int own, side;  // side: the colour the row's G sites take from left and right
  };
  auto sitesOf = [](BayerSite even, BayerSite odd) {
    const bool chromaOdd = even == kSiteGr || even == kSiteGb;
    const BayerSite chroma = chromaOdd ? odd : even, green = chromaOdd ? even : odd;
    return RowSites{chromaOdd, chroma == kSiteR ? 2 : 0, green == kSiteGr ? 2 : 0};
  };
  const int end = w - kBand;
  // A row goes to the pass's row form first where the processor runs it, the rest pixel by pixel.
  auto rowForm = [&](auto form) {
    return [&, form](int r, BayerSite even, BayerSite odd) {
      if (!avx512) return kBand;
      uint8_t* const row[3] = {planes[0] + static_cast<size_t>(r) * w, planes[1] + static_cast<size_t>(r) * w,
                               planes[2] + static_cast<size_t>(r) * w};
      return form(r, sitesOf(even, odd), row);
    };
  };

  // Pass A: green at R and B sites from the raw frame.
  ForInterior(
      ctx, phase, rowForm([&](int r, const RowSites& sites, uint8_t* const* row) {
        return GreenFromRawBlocks(ctx.Raw + static_cast<size_t>(r) * w, row, w, sites.chromaOdd, sites.own, kBand, end);
      }),
      [&](auto kind, int r, int c) {
        constexpr BayerSite K = decltype(kind)::value;
        const uint8_t* raw = ctx.Raw + static_cast<size_t>(r) * w + c;
        const Plane o = at(r, c);
        if (K == kSiteGr || K == kSiteGb) {
          o.Set(1, raw[0]);
          return;
        }
        auto P = [&](int dy, int dx) { return static_cast<int>(raw[dy * w + dx]); };
        const int C = P(0, 0);
        o.Set(1, Store(AxialGreen(C, P, [&](int dy, int dx) { return P(dy, dx) - ((C + P(2 * dy, 2 * dx)) >> 1); })));
        o.Set(K == kSiteR ? 2 : 0, static_cast<uint8_t>(C));
      });
  const auto chromaAtGreenBlocks = rowForm([&](int, const RowSites& sites, uint8_t* const* row) {
    return GreenSiteChromaBlocks(row, w, !sites.chromaOdd, sites.side, kBand, end);
  });
  auto chromaAtGreen = [&](auto kind, int r, int c) {
    constexpr BayerSite K = decltype(kind)::value;
    if (K == kSiteGr || K == kSiteGb) GreenSiteChroma<K>(at(r, c));
  };
  ForInterior(ctx, phase, chromaAtGreenBlocks, chromaAtGreen);  // pass B
  // Pass C: green again at R and B sites from the new colour differences.
  ForInterior(ctx, phase, rowForm([&](int, const RowSites& sites, uint8_t* const* row) {
                return GreenFromDifferencesBlocks(row, w, sites.chromaOdd, sites.own, kBand, end);
              }),
              [&](auto kind, int r, int c) {
                constexpr BayerSite K = decltype(kind)::value;
                if (K == kSiteGr || K == kSiteGb) return;
                const Plane p = at(r, c);
                const int own = K == kSiteR ? 2 : 0;
                auto X = [&](int dy, int dx) { return p.X(own, dy, dx); };
                auto G = [&](int dy, int dx) { return p.G(dy, dx); };
                p.Set(1, Store(AxialGreen(X(0, 0), G, [&](int dy, int dx) { return G(dy, dx) - X(dy, dx); })));
              });
  ForInterior(ctx, phase, chromaAtGreenBlocks, chromaAtGreen);  // pass D
  // Pass E: the diagonal chroma at R and B sites, everything into the output.
  ForInterior(ctx, phase, rowForm([&](int r, const RowSites& sites, uint8_t* const* row) {
                return DiagonalChromaBlocks(row, w, sites.chromaOdd, 2 - sites.own, ctx.Rgb + r * stride, kBand, end);
              }),
              [&](auto kind, int r, int c) {
                constexpr BayerSite K = decltype(kind)::value;
                const Plane p = at(r, c);
                uint8_t* o = ctx.Rgb + r * stride + static_cast<size_t>(c) * 3;
                o[0] = static_cast<uint8_t>(p.X(0, 0, 0));
                o[1] = static_cast<uint8_t>(p.X(1, 0, 0));
                o[2] = static_cast<uint8_t>(p.X(2, 0, 0));
                if (K == kSiteGr || K == kSiteGb) return;
                const int C = p.G(0, 0);
                const int other = K == kSiteR ? 0 : 2;
                auto X = [&](int dy, int dx) { return p.X(other, dy, dx); };
                const int main = std::abs(p.G(-1, -1) - p.G(1, 1)) >> 1, anti = std::abs(p.G(-1, 1) - p.G(1, -1)) >> 1;
                const double wNW = Weight((std::abs(C - p.G(-2, -2)) >> 1) + main + 1);
                const double wSE = Weight((std::abs(C - p.G(2, 2)) >> 1) + main + 1);
                const double wNE = Weight((std::abs(C - p.G(-2, 2)) >> 1) + anti + 1);
                const double wSW = Weight((std::abs(C - p.G(2, -2)) >> 1) + anti + 1);
                const double sum = wNW * (p.G(-1, -1) - X(-1, -1)) + wSE * (p.G(1, 1) - X(1, 1)) +
                                   wNE * (p.G(-1, 1) - X(-1, 1)) + wSW * (p.G(1, -1) - X(1, -1));
                o[other] = Store(C - sum / (wNW + wSE + wNE + wSW));
              });
}
