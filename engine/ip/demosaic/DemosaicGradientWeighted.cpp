#include "engine/ip/demosaic/DemosaicGradientWeighted.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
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
  friend class GradientRows;


 public:
  // Row r of the output is written at out + r x rowStep bytes (negative for bottom-up output).
  GradientWeighted(const uint16_t* plane, int32_t width, int32_t height, int phase, uint8_t* out, ptrdiff_t rowStep)
      : x_(plane), w_(width), h_(height), phase_(phase), o_(out), step_(rowStep) {}

  void RunReference() {
    BorderFrame();
    GreenPass();
    ChromaPass();
  }

  // The border frame and the row passes; false for frames too narrow for them or samples wider
  // than 14 bits, where the reference then writes every byte.
  bool RunAvx2();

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

// The row passes: eight pixels of one Bayer site per vector, the other site of the row in a
// second vector, so every lane runs the same arithmetic. A 16-bit row load holds, in each
// 32-bit lane, a sample of an even column (low half) and of the odd column after it.
// Lambdas do not take a target attribute: the whole section is compiled for AVX2 and runs only
// where the processor has it.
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

// The green rows two above to two below a chroma row.
struct GreenWindow {
  const uint8_t* row[5];
};

class GradientRows {
 public:
  explicit GradientRows(const GradientWeighted& g) : g_(g) {}

  // Column c (of site Colour) and the 15 after it: green at the colour sites from the weighted
  // colour differences, green sites their own sample.
  void GreenBlock(const uint16_t* p, ptrdiff_t w, uint8_t* greenRow) const {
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
  void ChromaLanes(const GreenWindow& gw, ptrdiff_t c, const uint16_t* rp, ptrdiff_t w, __m256i& b, __m256i& g,
                   __m256i& r) const {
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
  void ChromaBlock(const GreenWindow& gw, ptrdiff_t c, const uint16_t* rp, ptrdiff_t w, uint8_t* out) const {
    __m256i be, ge, re, bo, go, ro;
    ChromaLanes<Even, 0>(gw, c, rp, w, be, ge, re);
    ChromaLanes<Odd, 1>(gw, c, rp, w, bo, go, ro);
    StoreBgr16(out, JoinBytes(be, bo), JoinBytes(ge, go), JoinBytes(re, ro));
  }

  // Blocks of 16 columns from `first` on, each starting at a column of first's parity; the last
  // block is moved back toward the last interior column, repeating a few columns (a block reads
  // only the planes). It ends there unless the parities differ: the column left over is then
  // the reference's.
  template <typename Block>
  static void Blocks(int32_t first, int32_t width, Block block) {
    const int32_t last = width - 5 - 15;
    int32_t c = first;
    for (; c < last; c += 16) block(c);
    block(last - ((last - first) & 1));
  }
  static bool LastColumnCovered(int32_t first, int32_t width) { return ((width - 5 - 15 - first) & 1) == 0; }

  template <int Even, int Odd>
  void Rows(int32_t r, const GreenWindow& gw) const {
    const ptrdiff_t w = g_.w_;
    const uint16_t* rp = g_.x_ + r * w;
    uint8_t* out = g_.O(r, 0);
    Blocks(4, g_.w_, [&](int32_t c) { ChromaBlock<Even, Odd>(gw, c, rp + c, w, out + 3 * ptrdiff_t(c)); });
  }

 private:
  const GradientWeighted& g_;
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

bool GradientWeighted::RunAvx2() {
  // Each block reads two columns beyond its 16 and the last one ends at column w - 5.
  constexpr int32_t kNarrowest = 4 + 16 + 4 + 2;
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
      seen = static_cast<uint16_t>(seen | RowBits(x_ + checked * w, w_));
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
  GradientRows rows(*this);
  const bool leftoverChromaColumn = !GradientRows::LastColumnCovered(4, w_);
  auto greenRow = [&](int32_t r) {
    const uint16_t* p = x_ + r * w;
    uint8_t* gr = slot(r);
    // The row's colour sites are at the even or the odd columns; green sites keep their sample.
    const BayerSite atFour = SiteAt(phase_, r, 4);
    const bool colourFirst = atFour == kSiteR || atFour == kSiteB;
    const int32_t first = colourFirst ? 4 : 5;
    if (!colourFirst) gr[4] = static_cast<uint8_t>(p[4] >> 6);
    GradientRows::Blocks(first, w_, [&](int32_t c) { rows.GreenBlock(p + c, w, gr + c); });
    if (!GradientRows::LastColumnCovered(first, w_)) {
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
    switch (SiteAt(phase_, r, 0)) {
      case kSiteR: rows.Rows<kSiteR, kSiteGr>(r, gw); break;
      case kSiteGr: rows.Rows<kSiteGr, kSiteR>(r, gw); break;
      case kSiteGb: rows.Rows<kSiteGb, kSiteB>(r, gw); break;
      case kSiteB: rows.Rows<kSiteB, kSiteGb>(r, gw); break;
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

#ifdef __clang__
#pragma clang attribute pop
#endif
#pragma GCC diagnostic pop
#pragma GCC pop_options

void Demosaic(const uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int phase, uint8_t* out,
              bool reference = false) {
  if (width <= 0 || height <= 0) return;
  // Bottom-up output: plane row r lands in output row height - 1 - r.
  const ptrdiff_t rowBytes = ptrdiff_t(width) * 3;
  uint8_t* first = topDown ? out : out + (height - 1) * rowBytes;
  GradientWeighted pass(plane, width, height, phase, first, topDown ? rowBytes : -rowBytes);
  if (reference || !HasAvx2() || !pass.RunAvx2()) pass.RunReference();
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
