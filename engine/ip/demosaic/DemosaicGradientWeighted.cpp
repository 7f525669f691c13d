#include "engine/ip/demosaic/DemosaicGradientWeighted.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "engine/common/BayerSites.h"
#include "engine/common/DemosaicRows.h"
#include "engine/ip/demosaic/DemosaicRoutine.h"
#include "engine/ip/demosaic/DemosaicBilinear.h"

namespace {

// The weights are quotients of a constant by small divisors: tables give the same quotients.
// Sized for any 16-bit sample and byte difference, so that no divisor falls outside a table.
template <int32_t Numerator, int32_t Count>
struct QuotientTable {
  QuotientTable() {
    for (int32_t k = 1; k < Count; ++k) q[k] = static_cast<uint16_t>(Numerator / k);
  }
  uint16_t q[Count] = {};
};
const QuotientTable<16384, 16384 + 32768 + 2> kQuot16384;
const QuotientTable<4096, 400> kQuot4096;

inline int32_t W16(int32_t a, int32_t b) { return kQuot16384.q[(std::abs(a) >> 2) + b + 1]; }
inline int32_t W4(int32_t a, int32_t b) { return kQuot4096.q[(std::abs(a) >> 2) + (b >> 1) + 1]; }
inline int32_t V4(int32_t a, int32_t b) { return kQuot4096.q[(a >> 1) + (b >> 1) + 1]; }

// With 14-bit samples a green weight is at least 1 (no division by zero) and the sums stay in
// the ranges the row passes divide exactly; wider samples take the reference passes.
constexpr uint16_t kWideSampleBits = 0xC000;


class GradientWeighted {
 public:
  // Row r of the output is written at out + r x rowStep bytes (negative for bottom-up output).
  GradientWeighted(const uint16_t* plane, int32_t width, int32_t height, int phase, uint8_t* out, ptrdiff_t rowStep)
      : x_(plane), w_(width), h_(height), phase_(phase), o_(out), step_(rowStep) {}

  void RunReference() {
    BorderFrame();
    GreenPass();
    ChromaPass();
  }

  // The border frame and the row passes of one instruction set's row functions; false for frames
  // too narrow for them or samples wider than 14 bits, where the reference then writes every byte.
  template <class Rows>
  bool RunRows();

 private:
  int32_t X(int32_t r, int32_t c) const { return x_[static_cast<size_t>(r) * w_ + c]; }
  // Mirrored without repeating the edge row or column, so that a neighbour beyond the edge
  // always has the colour of the site it stands for.
  int32_t XM(int32_t r, int32_t c) const { return X(MirrorIndex(r, h_), MirrorIndex(c, w_)); }
  uint8_t* O(int32_t r, int32_t c) const { return o_ + r * step_ + ptrdiff_t(c) * 3; }
  int32_t G(int32_t r, int32_t c) const { return O(r, c)[1]; }

  void BorderPixel(int32_t r, int32_t c) {
    uint8_t* o = O(r, c);
    const int32_t v = X(r, c);
    const BayerSite site = SiteAt(phase_, r, c);
    if (site == kSiteR || site == kSiteB) {
      const int own = v >> 6;
      const int g = (XM(r - 1, c) + XM(r + 1, c) + XM(r, c - 1) + XM(r, c + 1)) >> 8;
      const int opp = (XM(r - 1, c - 1) + XM(r - 1, c + 1) + XM(r + 1, c - 1) + XM(r + 1, c + 1)) >> 8;
      o[0] = static_cast<uint8_t>(site == kSiteB ? own : opp);
      o[1] = static_cast<uint8_t>(g);
      o[2] = static_cast<uint8_t>(site == kSiteR ? own : opp);
    } else {
      const int horizontal = (XM(r, c - 1) + XM(r, c + 1)) >> 7;
      const int vertical = (XM(r - 1, c) + XM(r + 1, c)) >> 7;
      o[1] = static_cast<uint8_t>(v >> 6);
      o[2] = static_cast<uint8_t>(site == kSiteGr ? horizontal : vertical);
      o[0] = static_cast<uint8_t>(site == kSiteGr ? vertical : horizontal);
    }
  }

  void BorderFrame() {
    for (int32_t r = 0; r < h_; ++r) {
      if (r >= 4 && r <= h_ - 5) {
        for (int32_t c = 0; c < w_ && c < 4; ++c) BorderPixel(r, c);
        for (int32_t c = w_ - 4 < 4 ? 4 : w_ - 4; c < w_; ++c) BorderPixel(r, c);
      } else {
        for (int32_t c = 0; c < w_; ++c) BorderPixel(r, c);
      }
    }
  }

  // The reference green pass: pixel by pixel, the site looked up for each.
  void GreenPass() {
    for (int32_t r = 4; r <= h_ - 5; ++r)
      for (int32_t c = 4; c <= w_ - 5; ++c) GreenAt(r, c);
  }

  void GreenAt(int32_t r, int32_t c) {
    uint8_t* o = O(r, c);
    const int32_t cv = X(r, c);
    const BayerSite site = SiteAt(phase_, r, c);
    if (site == kSiteGr || site == kSiteGb) {
      o[1] = static_cast<uint8_t>(cv >> 6);
      return;
    }
    const int32_t n = X(r - 1, c), s = X(r + 1, c), wg = X(r, c - 1), eg = X(r, c + 1);
    const int32_t dN = n - ((cv + X(r - 2, c)) >> 1);
    const int32_t dS = s - ((cv + X(r + 2, c)) >> 1);
    const int32_t dW = wg - ((cv + X(r, c - 2)) >> 1);
    const int32_t dE = eg - ((cv + X(r, c + 2)) >> 1);
    const int32_t qV = std::abs(n - s) >> 1, qH = std::abs(wg - eg) >> 1;
    const int32_t wN = W16(X(r - 3, c) - s, qV);
    const int32_t wS = W16(X(r + 3, c) - n, qV);
    const int32_t wW = W16(X(r, c - 3) - eg, qH);
    const int32_t wE = W16(X(r, c + 3) - wg, qH);
    const int64_t sum = int64_t(wE) * dE + int64_t(wS) * dS + int64_t(wW) * dW + int64_t(wN) * dN;
    const int32_t den = wE + wS + wW + wN;
    // Samples wider than 14 bits can leave every direction without weight: then all weigh alike.
    const int64_t g = cv + (den != 0 ? sum / den : (int64_t(dE) + dS + dW + dN) / 4);
    o[1] = ClampToByte(static_cast<int32_t>(g >> 6));
    o[site == kSiteR ? 2 : 0] = static_cast<uint8_t>(cv >> 6);
  }

  // Colour difference G - channel, weighted from the two sides of one axis.
  int32_t AxisValue(int32_t r, int32_t c, int32_t dr, int32_t dc, int ch) const {
    const int32_t g = G(r, c);
    const int32_t gAxis = std::abs(G(r - dr, c - dc) - G(r + dr, c + dc));
    const int32_t t1 = V4(std::abs(g - G(r - 2 * dr, c - 2 * dc)), gAxis);
    const int32_t t2 = V4(std::abs(g - G(r + 2 * dr, c + 2 * dc)), gAxis);
    const int32_t d1 = G(r - dr, c - dc) - O(r - dr, c - dc)[ch];
    const int32_t d2 = G(r + dr, c + dc) - O(r + dr, c + dc)[ch];
    return g - (t1 * d1 + t2 * d2) / (t1 + t2);
  }

  int32_t DiagonalValue(int32_t r, int32_t c, int ch) const {
    const int32_t g = G(r, c);
    const int32_t gD = std::abs(G(r - 1, c - 1) - G(r + 1, c + 1));
    const int32_t gA = std::abs(G(r - 1, c + 1) - G(r + 1, c - 1));
    const int32_t tNW = W4(g - G(r - 2, c - 2), gD), tSE = W4(g - G(r + 2, c + 2), gD);
    const int32_t tNE = W4(g - G(r - 2, c + 2), gA), tSW = W4(g - G(r + 2, c - 2), gA);
    auto diff = [&](int32_t rr, int32_t cc) { return G(rr, cc) - O(rr, cc)[ch]; };
    return g - (tSW * diff(r + 1, c - 1) + tSE * diff(r + 1, c + 1) + tNE * diff(r - 1, c + 1) +
                tNW * diff(r - 1, c - 1)) /
                   (tSW + tSE + tNE + tNW);
  }

  // The reference colour pass.
  void ChromaPass() {
    for (int32_t r = 4; r <= h_ - 5; ++r)
      for (int32_t c = 4; c <= w_ - 5; ++c) ChromaAt(r, c);
  }

  void ChromaAt(int32_t r, int32_t c) {
    uint8_t* o = O(r, c);
    switch (SiteAt(phase_, r, c)) {
      case kSiteGr:
        o[0] = ClampToByte(AxisValue(r, c, 1, 0, 0));
        o[2] = ClampToByte(AxisValue(r, c, 0, 1, 2));
        break;
      case kSiteGb:
        o[2] = ClampToByte(AxisValue(r, c, 1, 0, 2));
        o[0] = ClampToByte(AxisValue(r, c, 0, 1, 0));
        break;
      case kSiteR: o[0] = ClampToByte(DiagonalValue(r, c, 0)); break;
      case kSiteB: o[2] = ClampToByte(DiagonalValue(r, c, 2)); break;
    }
  }

  const uint16_t* x_;
  int32_t w_, h_;
  int phase_;
  uint8_t* o_;
  ptrdiff_t step_;
};

// The row passes: pixels of one Bayer site per vector, the other site of the row in a second
// vector, so every lane runs the same arithmetic. A 16-bit row load holds, in each 32-bit lane, a
// sample of an even column (low half) and of the odd column after it. The SSE2 baseline's form
// (4 lanes) is written in the compilers' vector types, forced inline and free of lambdas, so that
// it takes the instruction set of the row function it lands in; the AVX2 form (8 lanes) further
// down is the same arithmetic in intrinsics, which GCC compiles to faster code than these types.
#define ROWS_INLINE inline __attribute__((always_inline))
// Nothing of this file passes a vector across a library boundary.
#pragma GCC diagnostic ignored "-Wpsabi"

template <int N>
struct Lanes32;
template <>
struct Lanes32<4> {
  typedef int32_t I __attribute__((vector_size(16)));
  typedef uint32_t U __attribute__((vector_size(16)));
  typedef float F __attribute__((vector_size(16)));
  typedef double D __attribute__((vector_size(32)));
  typedef uint16_t W __attribute__((vector_size(16)));
  typedef uint8_t B __attribute__((vector_size(8)));
};
template <int N>
struct RowLanes {
  using I = typename Lanes32<N>::I;
  using U = typename Lanes32<N>::U;
  using F = typename Lanes32<N>::F;
  using D = typename Lanes32<N>::D;
  using W = typename Lanes32<N>::W;
  using B = typename Lanes32<N>::B;
  // Columns a block covers: a sample pair per lane.
  static constexpr int32_t kColumns = 2 * N;

  static ROWS_INLINE I Samples(const uint16_t* p) {
    I v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  static ROWS_INLINE I Bytes(const uint8_t* p) {
    B b;
    std::memcpy(&b, p, sizeof b);
    return reinterpret_cast<I>(__builtin_convertvector(b, W));
  }
  static ROWS_INLINE I Low(I v) { return v & 0xFFFF; }
  static ROWS_INLINE I High(I v) { return reinterpret_cast<I>(reinterpret_cast<U>(v) >> 16); }
  // A shift of values known to be non-negative.
  static ROWS_INLINE I Shr(I v, int k) { return reinterpret_cast<I>(reinterpret_cast<U>(v) >> k); }
  static ROWS_INLINE I Abs(I v) { return v < 0 ? -v : v; }
  // a x b for a weight 0 <= a < 2^15 and a difference |b| < 2^15: the 16-bit multiply-add, whose
  // high halves (0 for a) add nothing, where SSE2 has no 32-bit multiply.
  static ROWS_INLINE I Mul(I a, I b) {
    return reinterpret_cast<I>(_mm_madd_epi16(reinterpret_cast<__m128i>(a), reinterpret_cast<__m128i>(b)));
  }
  // Sums wrap as the 32-bit lanes do.
  static ROWS_INLINE I Add(I a, I b) { return reinterpret_cast<I>(reinterpret_cast<U>(a) + reinterpret_cast<U>(b)); }
  static ROWS_INLINE I AbsDiff(I a, I b) { return Abs(a - b); }
  // 0..255 from |v| < 2^15: a 16-bit min and max on the low half, which set the high half (the
  // sign) to 0.
  static ROWS_INLINE I ClampByte(I v) {
    const __m128i low = _mm_max_epi16(reinterpret_cast<__m128i>(v), _mm_setzero_si128());
    return reinterpret_cast<I>(_mm_min_epi16(low, _mm_set1_epi32(255)));
  }
  // floor(Num / k) for 1 <= k < 2^24 (see Quotient in DemosaicRows.h).
  template <int Num>
  static ROWS_INLINE I Quotient(I k) {
    const F num = F{} + float(Num);
    return __builtin_convertvector(num / __builtin_convertvector(k, F), I);
  }
  // n / d truncated toward zero, |n| < 2^22 and 1 <= d < 2^24 (single precision).
  static ROWS_INLINE I DivideSmall(I n, I d) {
    return __builtin_convertvector(__builtin_convertvector(n, F) / __builtin_convertvector(d, F), I);
  }
  // n / d truncated toward zero for any 32-bit n and 1 <= d < 2^21 (double precision).
  static ROWS_INLINE I DivideWide(I n, I d) {
    return __builtin_convertvector(__builtin_convertvector(n, D) / __builtin_convertvector(d, D), I);
  }
  // Values of 0..255 of the even (low halves) and odd columns as 2N bytes.
  static ROWS_INLINE B JoinBytes(I even, I odd) {
    return __builtin_convertvector(reinterpret_cast<W>(even | (odd << 16)), B);
  }
};

// The green rows two above to two below a chroma row.
struct GreenWindow {
  const uint8_t* row[5];
};

// Column c (of site Colour) and the 2N - 1 after it: green at the colour sites from the weighted
// colour differences, green sites their own sample.
template <int N>
ROWS_INLINE void GreenBlock(const uint16_t* p, ptrdiff_t w, uint8_t* greenRow) {
  using L = RowLanes<N>;
  using I = typename L::I;
  const I l0 = L::Samples(p), lm2 = L::Samples(p - 2), lp2 = L::Samples(p + 2);
  const I cv = L::Low(l0), eg = L::High(l0), wg = L::High(lm2);
  const I e2 = L::Low(lp2), w2 = L::Low(lm2), e3 = L::High(lp2), w3 = L::High(L::Samples(p - 4));
  const I n = L::Low(L::Samples(p - w)), s = L::Low(L::Samples(p + w));
  const I n2 = L::Low(L::Samples(p - 2 * w)), s2 = L::Low(L::Samples(p + 2 * w));
  const I n3 = L::Low(L::Samples(p - 3 * w)), s3 = L::Low(L::Samples(p + 3 * w));
  const I dN = n - L::Shr(cv + n2, 1), dS = s - L::Shr(cv + s2, 1);
  const I dW = wg - L::Shr(cv + w2, 1), dE = eg - L::Shr(cv + e2, 1);
  const I qV = L::Shr(L::AbsDiff(n, s), 1) + 1, qH = L::Shr(L::AbsDiff(wg, eg), 1) + 1;
  const I wN = L::template Quotient<16384>(L::Shr(L::AbsDiff(n3, s), 2) + qV);
  const I wS = L::template Quotient<16384>(L::Shr(L::AbsDiff(s3, n), 2) + qV);
  const I wW = L::template Quotient<16384>(L::Shr(L::AbsDiff(w3, eg), 2) + qH);
  const I wE = L::template Quotient<16384>(L::Shr(L::AbsDiff(e3, wg), 2) + qH);
  const I sum = L::Add(L::Add(L::Mul(wE, dE), L::Mul(wS, dS)), L::Add(L::Mul(wW, dW), L::Mul(wN, dN)));
  const I den = (wE + wS) + (wW + wN);
  const I g = L::Add(cv, L::DivideWide(sum, den));
  const typename L::B bytes = L::JoinBytes(L::ClampByte(g >> 6), L::Shr(eg, 6));
  std::memcpy(greenRow, &bytes, sizeof bytes);
}

// The colour values of one site in N lanes: column offset Lane (0 even, 1 odd) from the block
// start c, the green rows around the row, sample row rp at the block start, w its stride.
template <int N, int Lane>
struct ChromaSite {
  using L = RowLanes<N>;
  using I = typename L::I;
  const GreenWindow& gw;
  ptrdiff_t c;
  const uint16_t* rp;
  ptrdiff_t w;

  static ROWS_INLINE I Pick(I v, int x) { return (x & 1) ? L::High(v) : L::Low(v); }
  ROWS_INLINE I G(ptrdiff_t dr, int x) const { return Pick(L::Bytes(gw.row[dr + 2] + c + (x & ~1)), x); }
  ROWS_INLINE I Own(ptrdiff_t dr, int x) const { return L::Shr(Pick(L::Samples(rp + dr * w + (x & ~1)), x), 6); }

  // Colour difference along one axis: neighbours one and two steps away on each side.
  ROWS_INLINE I Axis(I gc, ptrdiff_t dr, int dx) const {
    const I g1 = G(-dr, Lane - dx), g2 = G(dr, Lane + dx);
    const I gAxis = L::Shr(L::AbsDiff(g1, g2), 1) + 1;
    const I t1 = L::template Quotient<4096>(L::Shr(L::AbsDiff(gc, G(-2 * dr, Lane - 2 * dx)), 1) + gAxis);
    const I t2 = L::template Quotient<4096>(L::Shr(L::AbsDiff(gc, G(2 * dr, Lane + 2 * dx)), 1) + gAxis);
    const I d1 = g1 - Own(-dr, Lane - dx), d2 = g2 - Own(dr, Lane + dx);
    const I sum = L::Add(L::Mul(t1, d1), L::Mul(t2, d2));
    return L::ClampByte(gc - L::DivideSmall(sum, t1 + t2));
  }
  ROWS_INLINE I DiagonalWeight(I gc, ptrdiff_t dr, int dx, I q) const {
    return L::template Quotient<4096>(L::Shr(L::AbsDiff(gc, G(dr, Lane + dx)), 2) + q);
  }
  ROWS_INLINE I Difference(ptrdiff_t dr, int dx) const { return G(dr, Lane + dx) - Own(dr, Lane + dx); }
  ROWS_INLINE I Diagonal(I gc) const {
    const I gD = L::Shr(L::AbsDiff(G(-1, Lane - 1), G(1, Lane + 1)), 1) + 1;
    const I gA = L::Shr(L::AbsDiff(G(-1, Lane + 1), G(1, Lane - 1)), 1) + 1;
    const I tNW = DiagonalWeight(gc, -2, -2, gD), tSE = DiagonalWeight(gc, 2, 2, gD);
    const I tNE = DiagonalWeight(gc, -2, 2, gA), tSW = DiagonalWeight(gc, 2, -2, gA);
    const I sum = L::Add(L::Add(L::Mul(tSW, Difference(1, -1)), L::Mul(tSE, Difference(1, 1))),
                         L::Add(L::Mul(tNE, Difference(-1, 1)), L::Mul(tNW, Difference(-1, -1))));
    const I den = (tSW + tSE) + (tNE + tNW);
    return L::ClampByte(gc - L::DivideSmall(sum, den));
  }
  template <int Site>
  ROWS_INLINE void Values(I& b, I& g, I& r) const {
    const I gc = G(0, Lane);
    g = gc;
    if (Site == kSiteGr) {
      b = Axis(gc, 1, 0);
      r = Axis(gc, 0, 1);
    } else if (Site == kSiteGb) {
      r = Axis(gc, 1, 0);
      b = Axis(gc, 0, 1);
    } else if (Site == kSiteR) {
      b = Diagonal(gc);
      r = Own(0, Lane);
    } else {
      r = Diagonal(gc);
      b = Own(0, Lane);
    }
  }
};

template <int N, int Even, int Odd>
ROWS_INLINE void ChromaBlock(const GreenWindow& gw, ptrdiff_t c, const uint16_t* rp, ptrdiff_t w, uint8_t* out) {
  using L = RowLanes<N>;
  typename L::I be, ge, re, bo, go, ro;
  ChromaSite<N, 0>{gw, c, rp, w}.template Values<Even>(be, ge, re);
  ChromaSite<N, 1>{gw, c, rp, w}.template Values<Odd>(bo, go, ro);
  static_assert(N == 4, "the interleave takes one SSE2 register a channel");
  // The block's last column may be the last interior one, beside the border already written.
  StoreBgrPairs8<false, true>(out, reinterpret_cast<__m128i>(be), reinterpret_cast<__m128i>(ge),
                              reinterpret_cast<__m128i>(re), reinterpret_cast<__m128i>(bo),
                              reinterpret_cast<__m128i>(go), reinterpret_cast<__m128i>(ro));
}

// Blocks of 2N columns from `first` on, each starting at a column of first's parity; the last
// block is moved back toward the last interior column, repeating a few columns (a block reads
// only the planes). It ends there unless the parities differ: the column left over is then
// the reference's.
template <int N>
ROWS_INLINE int32_t LastBlockStart(int32_t first, int32_t width) {
  const int32_t last = width - 5 - (2 * N - 1);
  return last - ((last - first) & 1);
}
inline bool LastColumnCovered(int32_t first, int32_t width) { return ((width - 5 - first) & 1) == 1; }

template <int N>
ROWS_INLINE void GreenBlocks(const uint16_t* p, ptrdiff_t w, uint8_t* greenRow, int32_t first, int32_t width) {
  const int32_t lastStart = LastBlockStart<N>(first, width);
  for (int32_t c = first; c < lastStart; c += 2 * N) GreenBlock<N>(p + c, w, greenRow + c);
  GreenBlock<N>(p + lastStart, w, greenRow + lastStart);
}

template <int N, int Even, int Odd>
ROWS_INLINE void ChromaBlocks(const GreenWindow& gw, const uint16_t* rp, ptrdiff_t w, uint8_t* out, int32_t width) {
  const int32_t lastStart = LastBlockStart<N>(4, width);
  for (int32_t c = 4; c < lastStart; c += 2 * N) ChromaBlock<N, Even, Odd>(gw, c, rp + c, w, out + 3 * ptrdiff_t(c));
  ChromaBlock<N, Even, Odd>(gw, lastStart, rp + lastStart, w, out + 3 * ptrdiff_t(lastStart));
}

// OR of a row's samples.
template <int N>
ROWS_INLINE uint16_t RowBitsInLanes(const uint16_t* p, int32_t n) {
  using I = typename RowLanes<N>::I;
  I seen = I{};
  int32_t i = 0;
  for (; i + 2 * N <= n; i += 2 * N) seen |= RowLanes<N>::Samples(p + i);
  uint32_t bits = 0;
  for (int k = 0; k < N; ++k) bits |= static_cast<uint32_t>(seen[k]);
  bits |= bits >> 16;
  for (; i < n; ++i) bits |= p[i];
  return static_cast<uint16_t>(bits);
}

// The row functions of each instruction set.
struct Sse2Rows {
  static constexpr int kLanes = 4;
  static uint16_t Bits(const uint16_t* p, int32_t n) { return RowBitsInLanes<4>(p, n); }
  static void Green(const uint16_t* p, ptrdiff_t w, uint8_t* greenRow, int32_t first, int32_t width) {
    GreenBlocks<4>(p, w, greenRow, first, width);
  }
  template <int Even, int Odd>
  static void Chroma(const GreenWindow& gw, const uint16_t* rp, ptrdiff_t w, uint8_t* out, int32_t width) {
    ChromaBlocks<4, Even, Odd>(gw, rp, w, out, width);
  }
};
#pragma GCC push_options
#pragma GCC target("avx2")
#ifdef __clang__  // clang takes the target per function only
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#endif
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"  // nothing of this section crosses a library boundary

inline __m256i LowHalves(__m256i v) { return _mm256_and_si256(v, _mm256_set1_epi32(0xFFFF)); }
inline __m256i HighHalves(__m256i v) { return _mm256_srli_epi32(v, 16); }
inline __m256i LoadSamples(const uint16_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
inline __m256i LoadBytes(const uint8_t* p) {
  return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}
// Sixteen values of 0..255 in 32-bit lane pairs (even column low, odd column high) as 16 bytes.
inline __m128i JoinBytes(__m256i even, __m256i odd) {
  const __m256i words = _mm256_or_si256(even, _mm256_slli_epi32(odd, 16));
  return _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
}
inline __m256i ClampByte(__m256i v) {
  return _mm256_min_epi32(_mm256_max_epi32(v, _mm256_setzero_si256()), _mm256_set1_epi32(255));
}

// The AVX2 blocks, in intrinsics: in the vector types above the compiler made them slower.
class GradientRows {
 public:
  // Column c (of site Colour) and the 15 after it: green at the colour sites from the weighted
  // colour differences, green sites their own sample.
  static void GreenBlock(const uint16_t* p, ptrdiff_t w, uint8_t* greenRow) {
    auto even = [&](ptrdiff_t at) { return LowHalves(LoadSamples(p + at)); };
    const __m256i l0 = LoadSamples(p), lm2 = LoadSamples(p - 2), lp2 = LoadSamples(p + 2);
    const __m256i cv = LowHalves(l0), eg = HighHalves(l0), wg = HighHalves(lm2);
    const __m256i e2 = LowHalves(lp2), w2 = LowHalves(lm2), e3 = HighHalves(lp2), w3 = HighHalves(LoadSamples(p - 4));
    const __m256i n = even(-w), s = even(w), n2 = even(-2 * w), s2 = even(2 * w), n3 = even(-3 * w), s3 = even(3 * w);
    auto half = [&](__m256i a, __m256i b) { return _mm256_srli_epi32(_mm256_add_epi32(a, b), 1); };
    const __m256i dN = _mm256_sub_epi32(n, half(cv, n2)), dS = _mm256_sub_epi32(s, half(cv, s2));
    const __m256i dW = _mm256_sub_epi32(wg, half(cv, w2)), dE = _mm256_sub_epi32(eg, half(cv, e2));
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i qV = _mm256_add_epi32(_mm256_srli_epi32(_mm256_abs_epi32(_mm256_sub_epi32(n, s)), 1), one);
    const __m256i qH = _mm256_add_epi32(_mm256_srli_epi32(_mm256_abs_epi32(_mm256_sub_epi32(wg, eg)), 1), one);
    auto weight = [&](__m256i a, __m256i b, __m256i q) {
      return Quotient<16384>(_mm256_add_epi32(_mm256_srli_epi32(_mm256_abs_epi32(_mm256_sub_epi32(a, b)), 2), q));
    };
    const __m256i wN = weight(n3, s, qV), wS = weight(s3, n, qV), wW = weight(w3, eg, qH), wE = weight(e3, wg, qH);
    const __m256i sum = _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(wE, dE), _mm256_mullo_epi32(wS, dS)),
                                         _mm256_add_epi32(_mm256_mullo_epi32(wW, dW), _mm256_mullo_epi32(wN, dN)));
    const __m256i den = _mm256_add_epi32(_mm256_add_epi32(wE, wS), _mm256_add_epi32(wW, wN));
    const __m256i g = _mm256_add_epi32(cv, DivideTruncatedWide(sum, den));
    const __m256i greenAtColour = ClampByte(_mm256_srai_epi32(g, 6));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(greenRow), JoinBytes(greenAtColour, _mm256_srli_epi32(eg, 6)));
  }

  // The colour values of one site in eight lanes: column offset Lane (0 even, 1 odd) from the
  // block start c, the green rows around the row, sample row rp at the block start, w its stride.
  template <int Site, int Lane>
  static void ChromaLanes(const GreenWindow& gw, ptrdiff_t c, const uint16_t* rp, ptrdiff_t w, __m256i& b, __m256i& g,
                          __m256i& r) {
    auto pick = [](__m256i v, int x) { return (x & 1) ? HighHalves(v) : LowHalves(v); };
    auto G = [&](ptrdiff_t dr, int x) { return pick(LoadBytes(gw.row[dr + 2] + c + (x & ~1)), x); };
    auto own = [&](ptrdiff_t dr, int x) { return _mm256_srli_epi32(pick(LoadSamples(rp + dr * w + (x & ~1)), x), 6); };
    const __m256i one = _mm256_set1_epi32(1);
    auto absDiff = [](__m256i a, __m256i c) { return _mm256_abs_epi32(_mm256_sub_epi32(a, c)); };
    const __m256i gc = G(0, Lane);
    // Colour difference along one axis: neighbours one and two steps away on each side.
    auto axis = [&](ptrdiff_t dr, int dx) {
      const __m256i g1 = G(-dr, Lane - dx), g2 = G(dr, Lane + dx);
      const __m256i gAxis = _mm256_add_epi32(_mm256_srli_epi32(absDiff(g1, g2), 1), one);
      const __m256i t1 = Quotient<4096>(_mm256_add_epi32(_mm256_srli_epi32(absDiff(gc, G(-2 * dr, Lane - 2 * dx)), 1), gAxis));
      const __m256i t2 = Quotient<4096>(_mm256_add_epi32(_mm256_srli_epi32(absDiff(gc, G(2 * dr, Lane + 2 * dx)), 1), gAxis));
      const __m256i d1 = _mm256_sub_epi32(g1, own(-dr, Lane - dx)), d2 = _mm256_sub_epi32(g2, own(dr, Lane + dx));
      const __m256i sum = _mm256_add_epi32(_mm256_mullo_epi32(t1, d1), _mm256_mullo_epi32(t2, d2));
      return ClampByte(_mm256_sub_epi32(gc, DivideTruncatedSmall(sum, _mm256_add_epi32(t1, t2))));
    };
    auto diagonal = [&] {
      const __m256i gD = _mm256_add_epi32(_mm256_srli_epi32(absDiff(G(-1, Lane - 1), G(1, Lane + 1)), 1), one);
      const __m256i gA = _mm256_add_epi32(_mm256_srli_epi32(absDiff(G(-1, Lane + 1), G(1, Lane - 1)), 1), one);
      auto t = [&](ptrdiff_t dr, int dx, __m256i q) {
        return Quotient<4096>(_mm256_add_epi32(_mm256_srli_epi32(absDiff(gc, G(dr, Lane + dx)), 2), q));
      };
      const __m256i tNW = t(-2, -2, gD), tSE = t(2, 2, gD), tNE = t(-2, 2, gA), tSW = t(2, -2, gA);
      auto diff = [&](ptrdiff_t dr, int dx) { return _mm256_sub_epi32(G(dr, Lane + dx), own(dr, Lane + dx)); };
      const __m256i sum =
          _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(tSW, diff(1, -1)), _mm256_mullo_epi32(tSE, diff(1, 1))),
                           _mm256_add_epi32(_mm256_mullo_epi32(tNE, diff(-1, 1)), _mm256_mullo_epi32(tNW, diff(-1, -1))));
      const __m256i den = _mm256_add_epi32(_mm256_add_epi32(tSW, tSE), _mm256_add_epi32(tNE, tNW));
      return ClampByte(_mm256_sub_epi32(gc, DivideTruncatedSmall(sum, den)));
    };
    g = gc;
    if (Site == kSiteGr) {
      b = axis(1, 0);
      r = axis(0, 1);
    } else if (Site == kSiteGb) {
      r = axis(1, 0);
      b = axis(0, 1);
    } else if (Site == kSiteR) {
      b = diagonal();
      r = own(0, Lane);
    } else {
      r = diagonal();
      b = own(0, Lane);
    }
  }

  template <int Even, int Odd>
  static void ChromaBlock(const GreenWindow& gw, ptrdiff_t c, const uint16_t* rp, ptrdiff_t w, uint8_t* out) {
    __m256i be, ge, re, bo, go, ro;
    ChromaLanes<Even, 0>(gw, c, rp, w, be, ge, re);
    ChromaLanes<Odd, 1>(gw, c, rp, w, bo, go, ro);
    StoreBgr16(out, JoinBytes(be, bo), JoinBytes(ge, go), JoinBytes(re, ro));
  }

};

// OR of a row's samples.
inline uint16_t RowBits(const uint16_t* p, int32_t n) {
  __m256i seen = _mm256_setzero_si256();
  int32_t i = 0;
  for (; i + 16 <= n; i += 16) seen = _mm256_or_si256(seen, LoadSamples(p + i));
  __m128i half = _mm_or_si128(_mm256_castsi256_si128(seen), _mm256_extracti128_si256(seen, 1));
  half = _mm_or_si128(half, _mm_srli_si128(half, 8));
  half = _mm_or_si128(half, _mm_srli_si128(half, 4));
  half = _mm_or_si128(half, _mm_srli_si128(half, 2));
  uint16_t bits = static_cast<uint16_t>(_mm_cvtsi128_si32(half));
  for (; i < n; ++i) bits = static_cast<uint16_t>(bits | p[i]);
  return bits;
}

struct Avx2Rows {
  static constexpr int kLanes = 8;
  static uint16_t Bits(const uint16_t* p, int32_t n) { return RowBits(p, n); }
  static void Green(const uint16_t* p, ptrdiff_t w, uint8_t* greenRow, int32_t first, int32_t width) {
    const int32_t lastStart = LastBlockStart<8>(first, width);
    for (int32_t c = first; c < lastStart; c += 16) GradientRows::GreenBlock(p + c, w, greenRow + c);
    GradientRows::GreenBlock(p + lastStart, w, greenRow + lastStart);
  }
  template <int Even, int Odd>
  static void Chroma(const GreenWindow& gw, const uint16_t* rp, ptrdiff_t w, uint8_t* out, int32_t width) {
    const int32_t lastStart = LastBlockStart<8>(4, width);
    for (int32_t c = 4; c < lastStart; c += 16)
      GradientRows::ChromaBlock<Even, Odd>(gw, c, rp + c, w, out + 3 * ptrdiff_t(c));
    GradientRows::ChromaBlock<Even, Odd>(gw, lastStart, rp + lastStart, w, out + 3 * ptrdiff_t(lastStart));
  }
};

#ifdef __clang__
#pragma clang attribute pop
#endif
#pragma GCC diagnostic pop
#pragma GCC pop_options

template <class Rows>
bool GradientWeighted::RunRows() {
  // Each block reads two columns beyond its own and the last one ends at column w - 5.
  constexpr int32_t kNarrowest = 4 + 2 * Rows::kLanes + 4 + 2;
  if (w_ < kNarrowest || h_ < 9) return false;
  const int32_t topDown = step_ > 0;
  uint8_t* out = topDown ? o_ : o_ + (h_ - 1) * step_;
  const ptrdiff_t w = w_;
  // Samples wider than 14 bits send the whole frame to the reference, which writes every byte
  // again. Each sample row is checked shortly before the first pass that reads it, so that the
  // frame is read once and the check's loads bring the row into cache for the passes.
  int32_t checked = 0;
  auto narrowBelow = [&](int32_t end) {
    uint16_t seen = 0;
    for (end = std::min(end, h_); checked < end; ++checked)
      seen = static_cast<uint16_t>(seen | Rows::Bits(x_ + checked * w, w_));
    return (seen & kWideSampleBits) == 0;
  };
  // Green rows in a ring of eight: a chroma row reads the five around it and runs two green rows
  // behind, so what a row step touches stays in cache however tall the frame is.
  const std::unique_ptr<uint8_t[]> ring(new (std::nothrow) uint8_t[8 * size_t(w_)]);
  if (!ring) return false;
  auto slot = [&](int32_t r) { return ring.get() + size_t(r & 7) * w; };
  auto greensFromOutput = [&](int32_t r, int32_t from, int32_t to) {
    uint8_t* gr = slot(r);
    for (int32_t c = from; c < to; ++c) gr[c] = O(r, c)[1];
  };
  // The border frame's pixels are the bilinear method's: its rows give them, a row at a time.
  auto border = [&](int32_t y0, int32_t y1, int32_t firstCol, int32_t lastCol) {
    DemosaicBilinearBand(x_, w_, h_, topDown, phase_, out, y0, y1, firstCol, lastCol);
  };
  const bool leftoverChromaColumn = !LastColumnCovered(4, w_);
  auto greenRow = [&](int32_t r) {
    const uint16_t* p = x_ + r * w;
    uint8_t* gr = slot(r);
    // The row's colour sites are at the even or the odd columns; green sites keep their sample.
    const BayerSite atFour = SiteAt(phase_, r, 4);
    const bool colourFirst = atFour == kSiteR || atFour == kSiteB;
    const int32_t first = colourFirst ? 4 : 5;
    if (!colourFirst) gr[4] = static_cast<uint8_t>(p[4] >> 6);
    Rows::Green(p, w, gr, first, w_);
    if (!LastColumnCovered(first, w_)) {
      GreenAt(r, w_ - 5);
      gr[w_ - 5] = O(r, w_ - 5)[1];
    } else if (leftoverChromaColumn) {
      // The reference reads that column's green and own colours from the output: put them there.
      const int32_t c = w_ - 5;
      uint8_t* o = O(r, c);
      o[1] = gr[c];
      const BayerSite site = SiteAt(phase_, r, c);
      if (site == kSiteR || site == kSiteB) o[site == kSiteR ? 2 : 0] = static_cast<uint8_t>(p[c] >> 6);
    }
  };
  auto chromaRow = [&](int32_t r) {
    const GreenWindow gw{{slot(r - 2), slot(r - 1), slot(r), slot(r + 1), slot(r + 2)}};
    const uint16_t* rp = x_ + r * w;
    uint8_t* o = O(r, 0);
    switch (SiteAt(phase_, r, 0)) {
      case kSiteR: Rows::template Chroma<kSiteR, kSiteGr>(gw, rp, w, o, w_); break;
      case kSiteGr: Rows::template Chroma<kSiteGr, kSiteR>(gw, rp, w, o, w_); break;
      case kSiteGb: Rows::template Chroma<kSiteGb, kSiteB>(gw, rp, w, o, w_); break;
      case kSiteB: Rows::template Chroma<kSiteB, kSiteGb>(gw, rp, w, o, w_); break;
    }
  };
  // The top band reads rows 0..4 and the first green row rows 1..7.
  if (!narrowBelow(8)) return false;
  border(0, 4, 1, 0);
  greensFromOutput(2, 0, w_);
  greensFromOutput(3, 0, w_);
  for (int32_t r = 4; r <= h_ - 5; ++r) {
    // Green row r reads the sample rows up to r + 3.
    if (!narrowBelow(r + 4)) return false;
    border(r, r + 1, 4, w_ - 5);
    greensFromOutput(r, 0, 4);
    greensFromOutput(r, w_ - 4, w_);
    greenRow(r);
    if (r - 2 >= 4) chromaRow(r - 2);
  }
  if (!narrowBelow(h_)) return false;
  border(h_ - 4, h_, 1, 0);
  greensFromOutput(h_ - 4, 0, w_);
  greensFromOutput(h_ - 3, 0, w_);
  for (int32_t r = std::max(4, h_ - 6); r <= h_ - 5; ++r) chromaRow(r);
  if (leftoverChromaColumn)
    for (int32_t r = 4; r <= h_ - 5; ++r) ChromaAt(r, w_ - 5);
  return true;
}

void Demosaic(const uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int phase, uint8_t* out,
              bool reference = false) {
  if (width <= 0 || height <= 0) return;
  // Bottom-up output: plane row r lands in output row height - 1 - r.
  const ptrdiff_t rowBytes = ptrdiff_t(width) * 3;
  uint8_t* first = topDown ? out : out + (height - 1) * rowBytes;
  GradientWeighted pass(plane, width, height, phase, first, topDown ? rowBytes : -rowBytes);
  if (reference) return pass.RunReference();
  const bool done = HasAvx2() ? pass.RunRows<Avx2Rows>() : pass.RunRows<Sse2Rows>();
  if (!done) pass.RunReference();
}

}  // namespace
void DemosaicGradientWeighted_RGGB(uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int32_t,
                                   uint8_t* out) {
  Demosaic(plane, width, height, topDown, 0, out);
}
void DemosaicGradientWeighted_GRBG(uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int32_t,
                                   uint8_t* out) {
  Demosaic(plane, width, height, topDown, 1, out);
}
void DemosaicGradientWeighted_BGGR(uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int32_t,
                                   uint8_t* out) {
  Demosaic(plane, width, height, topDown, 2, out);
}
void DemosaicGradientWeighted_GBRG(uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int32_t,
                                   uint8_t* out) {
  Demosaic(plane, width, height, topDown, 3, out);
}

void DemosaicGradientWeightedReference(const uint16_t* plane, int32_t width, int32_t height, int32_t topDown,
                                       int phase, uint8_t* out) {
  Demosaic(plane, width, height, topDown, phase, out, true);
}
