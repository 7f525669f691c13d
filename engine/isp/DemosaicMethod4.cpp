// Method 4: green at R and B sites from a 7 x 7 raw window with weights falling with the square
// of the local gradients, then R and B from colour differences to the new greens, in place.
#include <immintrin.h>

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <vector>

#include "engine/common/DemosaicRows.h"
#include "engine/isp/Avx512Section.h"
#include "engine/isp/BgrBytesAvx512.h"
#include "engine/isp/BilinearSites.h"
#include "engine/isp/DemosaicStage.h"
#include "engine/isp/ParityLanes512.h"
#include "platform/cpu/CpuLimit.h"

namespace {

constexpr int kBand = 4;

inline uint8_t Store(double v) {
  if (!(v > 0)) return 0;  // clamp first, then truncate
  if (v >= 255) return 255;
  return static_cast<uint8_t>(v);
}

inline int Sq(int v) { return v * v; }

// 1 / sqrt(m / 16 + 1): every weight of the method is this of a whole m (m / 16 + 1 is exact in
// a double, so the value is the same however m came about). The small m that smooth regions give
// come from a table, made of the same operations.
constexpr int kTabled = 8192;

const double* SixteenthsTable() {
  struct Table {
    double w[kTabled];
    Table() {
      for (int i = 0; i < kTabled; ++i) w[i] = 1.0 / std::sqrt(i * 0.0625 + 1);
    }
  };
  static const Table table;
  return table.w;
}

inline double WeightOfSixteenths(int m) {
  static const double* const table = SixteenthsTable();
  return m < kTabled ? table[m] : 1.0 / std::sqrt(m * 0.0625 + 1);
}

template <BayerSite kKind>
void GreenPixel(const uint8_t* raw, ptrdiff_t s, uint8_t* o) {
  auto P = [&](int dy, int dx) { return static_cast<int>(raw[dy * s + dx]); };
  const int C = P(0, 0);
  if (kKind == kSiteGr || kKind == kSiteGb) {
    o[1] = static_cast<uint8_t>(C);
    return;
  }
  const int N = P(-1, 0), S = P(1, 0), W = P(0, -1), E = P(0, 1);
  const int hN = (C + P(-2, 0)) >> 1, hS = (C + P(2, 0)) >> 1, hW = (C + P(0, -2)) >> 1, hE = (C + P(0, 2)) >> 1;
  const int dh = W - E, dv = N - S;
  const int eh = dh + hE - hW, ev = dv + hS - hN;
  // 1 / sqrt(dv^2 / 4 + (far - near)^2 / 16 + 1)
  const double wN = WeightOfSixteenths(4 * Sq(dv) + Sq(P(-3, 0) - S));
  const double wS = WeightOfSixteenths(4 * Sq(dv) + Sq(P(3, 0) - N));
  const double wW = WeightOfSixteenths(4 * Sq(dh) + Sq(P(0, -3) - E));
  const double wE = WeightOfSixteenths(4 * Sq(dh) + Sq(P(0, 3) - W));
  const double total = wN + wS + wW + wE;
  double green;
  if (dh * dh + dv * dv < eh * eh + ev * ev && std::abs(dv) <= 2 && std::abs(dh) <= 2)
    green = (wN * N + wS * S + wW * W + wE * E) / total;
  else
    green = C + (wN * (N - hN) + wS * (S - hS) + wW * (W - hW) + wE * (E - hE)) / total;
  o[1] = Store(green);
  o[kKind == kSiteR ? 2 : 0] = static_cast<uint8_t>(C);
}

// 1 / sqrt((across^2 + along^2) / 4 + 1)
inline double PairWeight(int across, int along) { return WeightOfSixteenths(4 * (Sq(across) + Sq(along))); }

template <BayerSite kKind>
void ChromaPixel(uint8_t* o, ptrdiff_t s) {
  auto G = [&](int dy, int dx) { return static_cast<int>(o[dy * s + dx * 3 + 1]); };
  auto X = [&](int byte, int dy, int dx) { return static_cast<int>(o[dy * s + dx * 3 + byte]); };
  const int C = G(0, 0);
  if (kKind == kSiteR || kKind == kSiteB) {
    const int other = kKind == kSiteR ? 0 : 2;
    const int main = G(-1, -1) - G(1, 1), anti = G(-1, 1) - G(1, -1);
    const double wNW = PairWeight(main, G(-2, -2) - C), wSE = PairWeight(main, G(2, 2) - C);
    const double wNE = PairWeight(anti, G(-2, 2) - C), wSW = PairWeight(anti, G(2, -2) - C);
    const double sum = wNW * (G(-1, -1) - X(other, -1, -1)) + wSE * (G(1, 1) - X(other, 1, 1)) +
                       wNE * (G(-1, 1) - X(other, -1, 1)) + wSW * (G(1, -1) - X(other, 1, -1));
    o[other] = Store(C - sum / (wNW + wSE + wNE + wSW));
    return;
  }
  const int ns = G(-1, 0) - G(1, 0), we = G(0, -1) - G(0, 1);
  const double wN = PairWeight(ns, G(-2, 0) - C), wS = PairWeight(ns, G(2, 0) - C);
  const double wW = PairWeight(we, G(0, -2) - C), wE = PairWeight(we, G(0, 2) - C);
  const int side = kKind == kSiteGr ? 2 : 0, upright = 2 - side;
  const uint8_t vertical = Store(C - (wN * (G(-1, 0) - X(upright, -1, 0)) + wS * (G(1, 0) - X(upright, 1, 0))) / (wN + wS));
  const uint8_t sideways = Store(C - (wW * (G(0, -1) - X(side, 0, -1)) + wE * (G(0, 1) - X(side, 0, 1))) / (wW + wE));
  o[upright] = vertical;
  o[side] = sideways;
}

#if defined(__x86_64__) || defined(__i386__)
AVX512_SECTION_BEGIN

// The pixel rules above, eight pixels of one column parity (of 16 columns) in double lanes, with
// the same operations in the same order.
using namespace parity_lanes;

// WeightOfSixteenths in eight lanes: the table where it holds m, the same operations elsewhere.
inline __m512d Weights8(Ints m, const double* table) {
  const __m256i inTable = _mm256_cmpgt_epi32(_mm256_set1_epi32(kTabled), m);
  const __mmask8 tabled = static_cast<__mmask8>(_mm256_movemask_ps(_mm256_castsi256_ps(inTable)));
  __m512d w = _mm512_mask_i32gather_pd(_mm512_setzero_pd(), tabled, m, table, 8);
  if (tabled != 0xFF) {
    const __m512d one = _mm512_set1_pd(1.0);
    const __m512d computed = _mm512_div_pd(one, _mm512_sqrt_pd(Sum(Times(Real(m), _mm512_set1_pd(0.0625)), one)));
    w = _mm512_mask_mov_pd(w, static_cast<__mmask8>(~tabled), computed);
  }
  return w;
}

// GreenPixel at the R or B lanes (`odd` parity) of the 16 columns from raw pointer p.
inline __m128i GreenLanes(const uint8_t* p, ptrdiff_t s, bool odd, const double* table) {
  auto P = [&](int dy, int dx) { return Lanes8(p + dy * s + dx, odd); };
  auto half = [](Ints a, Ints b) { return _mm256_srli_epi32(Plus(a, b), 1); };
  const Ints C = P(0, 0), N = P(-1, 0), S = P(1, 0), W = P(0, -1), E = P(0, 1);
  const Ints hN = half(C, P(-2, 0)), hS = half(C, P(2, 0)), hW = half(C, P(0, -2)), hE = half(C, P(0, 2));
  const Ints dh = Minus(W, E), dv = Minus(N, S);
  const Ints eh = Minus(Plus(dh, hE), hW), ev = Minus(Plus(dv, hS), hN);
  const Ints dv4 = _mm256_slli_epi32(Squared(dv), 2), dh4 = _mm256_slli_epi32(Squared(dh), 2);
  const __m512d wN = Weights8(Plus(dv4, Squared(Minus(P(-3, 0), S))), table);
  const __m512d wS = Weights8(Plus(dv4, Squared(Minus(P(3, 0), N))), table);
  const __m512d wW = Weights8(Plus(dh4, Squared(Minus(P(0, -3), E))), table);
  const __m512d wE = Weights8(Plus(dh4, Squared(Minus(P(0, 3), W))), table);
  const __m512d total = Sum(Sum(Sum(wN, wS), wW), wE);
  const __m512d plain = _mm512_div_pd(
      Sum(Sum(Sum(Times(wN, Real(N)), Times(wS, Real(S))), Times(wW, Real(W))), Times(wE, Real(E))), total);
  const __m512d fromDifferences =
      Sum(Real(C), _mm512_div_pd(Sum(Sum(Sum(Times(wN, Real(Minus(N, hN))), Times(wS, Real(Minus(S, hS)))),
                                         Times(wW, Real(Minus(W, hW)))),
                                     Times(wE, Real(Minus(E, hE)))),
                                 total));
  const Ints two = _mm256_set1_epi32(2);
  const __m256i smooth = _mm256_and_si256(
      _mm256_cmpgt_epi32(Plus(Squared(eh), Squared(ev)), Plus(Squared(dh), Squared(dv))),
      _mm256_andnot_si256(
          _mm256_or_si256(_mm256_cmpgt_epi32(_mm256_abs_epi32(dv), two), _mm256_cmpgt_epi32(_mm256_abs_epi32(dh), two)),
          _mm256_set1_epi32(-1)));
  const __mmask8 usePlain = static_cast<__mmask8>(_mm256_movemask_ps(_mm256_castsi256_ps(smooth)));
  return StoreWords8(_mm512_mask_mov_pd(fromDifferences, usePlain, plain));
}

// PairWeight's weights: 4 (across^2 + along^2) sixteenths.
inline __m512d PairWeights8(Ints across, Ints along, const double* table) {
  return Weights8(_mm256_slli_epi32(Plus(Squared(across), Squared(along)), 2), table);
}

// Pass 0 over columns c .. while 16 fit before `end`; returns the first column left. `odd`: the R
// or B sites are the odd columns, whose own channel is `own`.
int GreenRowBlocks(const uint8_t* raw, ptrdiff_t s, uint8_t* out, bool odd, int own, int c, int end) {
  const double* table = SixteenthsTable();
  for (; c + 16 <= end; c += 16) {
    const __m128i green = GreenLanes(raw + c, s, odd, table);
    const __m128i samples = _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw + c));
    __m128i bgr[3];
    uint8_t* q = out + static_cast<size_t>(c) * 3;
    LoadBgr16(q, bgr[0], bgr[1], bgr[2]);
    bgr[1] = _mm_or_si128(KeepParity(samples, !odd), odd ? _mm_slli_epi16(green, 8) : green);
    bgr[own] = _mm_or_si128(KeepParity(samples, odd), KeepParity(bgr[own], !odd));
    StoreBgr16(q, bgr[0], bgr[1], bgr[2]);
  }
  return c;
}

// Pass 1 likewise from the green plane `g` (the row's pixel at c) and the raw samples: at the R or B
// lanes the other chroma (`other`) from the diagonals; at the G lanes that one from above and
// below and the R or B lanes' own from left and right.
int ChromaRowBlocks(const uint8_t* raw, const uint8_t* g, ptrdiff_t s, uint8_t* out, bool odd, int other, int c,
                    int end) {
  const double* table = SixteenthsTable();
  const int own = 2 - other;
  for (; c + 16 <= end; c += 16) {
    __m128i lanes[2][2];  // [parity][0: `other`, 1: `own`]
    for (int parity = 0; parity < 2; ++parity) {
      const bool o = parity == 1;
      auto G = [&](int dy, int dx) { return Lanes8(g + c + dy * s + dx, o); };
      auto X = [&](int dy, int dx) { return Lanes8(raw + c + dy * s + dx, o); };
      const Ints C = G(0, 0);
      if (o == odd) {
        const Ints main = Minus(G(-1, -1), G(1, 1)), anti = Minus(G(-1, 1), G(1, -1));
        const __m512d wNW = PairWeights8(main, Minus(G(-2, -2), C), table);
        const __m512d wSE = PairWeights8(main, Minus(G(2, 2), C), table);
        const __m512d wNE = PairWeights8(anti, Minus(G(-2, 2), C), table);
        const __m512d wSW = PairWeights8(anti, Minus(G(2, -2), C), table);
        const __m512d sum =
            Sum(Sum(Sum(Times(wNW, Real(Minus(G(-1, -1), X(-1, -1)))), Times(wSE, Real(Minus(G(1, 1), X(1, 1))))),
                    Times(wNE, Real(Minus(G(-1, 1), X(-1, 1))))),
                Times(wSW, Real(Minus(G(1, -1), X(1, -1)))));
        lanes[parity][0] = StoreWords8(_mm512_sub_pd(Real(C), _mm512_div_pd(sum, Sum(Sum(Sum(wNW, wSE), wNE), wSW))));
        lanes[parity][1] = _mm_setzero_si128();
      } else {
        const Ints ns = Minus(G(-1, 0), G(1, 0)), we = Minus(G(0, -1), G(0, 1));
        const __m512d wN = PairWeights8(ns, Minus(G(-2, 0), C), table);
        const __m512d wS = PairWeights8(ns, Minus(G(2, 0), C), table);
        const __m512d wW = PairWeights8(we, Minus(G(0, -2), C), table);
        const __m512d wE = PairWeights8(we, Minus(G(0, 2), C), table);
        lanes[parity][0] = ChromaOfTwo(C, wN, Minus(G(-1, 0), X(-1, 0)), wS, Minus(G(1, 0), X(1, 0)));
        lanes[parity][1] = ChromaOfTwo(C, wW, Minus(G(0, -1), X(0, -1)), wE, Minus(G(0, 1), X(0, 1)));
      }
    }
    __m128i bgr[3];
    uint8_t* q = out + static_cast<size_t>(c) * 3;
    LoadBgr16(q, bgr[0], bgr[1], bgr[2]);
    bgr[other] = Interleave(lanes[0][0], lanes[1][0]);
    // The R or B lanes keep their own sample.
    const __m128i sideways = odd ? lanes[0][1] : _mm_slli_epi16(lanes[1][1], 8);
    bgr[own] = _mm_or_si128(KeepParity(bgr[own], odd), sideways);
    StoreBgr16(q, bgr[0], bgr[1], bgr[2]);
  }
  return c;
}

AVX512_SECTION_END
#endif

}  // namespace

void DemosaicMethod4(ISPContext& ctx) {
  if (ctx.Raw == nullptr || ctx.Rgb == nullptr || ctx.Info == nullptr) return;
  const int w = ctx.Width, h = ctx.Height;
  if (!IsBayerPhase(ctx.Info->BayerPhase) || w <= 2 * kBand || h <= 2 * kBand) return;
  const int phase = ctx.Info->BayerPhase;
  const ptrdiff_t stride = static_cast<ptrdiff_t>(w) * 3;
#if defined(__x86_64__) || defined(__i386__)
  const bool avx512 = HasAvx512Vbmi();
#else
  const bool avx512 = false;
#endif
  // Pass 1 reads only greens and raw samples, which it never writes: the greens as pass 0 left them.
  std::vector<uint8_t> greens;
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1 && avx512) {
      greens.resize(static_cast<size_t>(w) * h);
      for (size_t i = 0; i < greens.size(); ++i) greens[i] = ctx.Rgb[3 * i + 1];
    }
    for (int r = kBand; r <= h - 1 - kBand; ++r) {
      const uint8_t* raw = ctx.Raw + static_cast<size_t>(r) * w;
      uint8_t* out = ctx.Rgb + r * stride;
      const BayerSite even = SiteAt(phase, r, 0), odd = SiteAt(phase, r, 1);
      int first = kBand;
#if defined(__x86_64__) || defined(__i386__)
      if (avx512) {
        // The R or B sites of the row, and which parity they take.
        const bool chromaOdd = even == kSiteGr || even == kSiteGb;
        const BayerSite chroma = chromaOdd ? odd : even;
        if (pass == 0)
          first = GreenRowBlocks(raw, w, out, chromaOdd, chroma == kSiteR ? 2 : 0, first, w - kBand);
        else
          first = ChromaRowBlocks(raw, greens.data() + static_cast<size_t>(r) * w, w, out, chromaOdd,
                                  chroma == kSiteR ? 0 : 2, first, w - kBand);
      }
#endif
      ForRowSites(even, odd, first, w - 1 - kBand, [&](auto kind, int c) {
        constexpr BayerSite K = decltype(kind)::value;
        if (pass == 0)
          GreenPixel<K>(raw + c, w, out + static_cast<ptrdiff_t>(c) * 3);
        else
          ChromaPixel<K>(out + static_cast<ptrdiff_t>(c) * 3, stride);
      });
    }
  }
}
