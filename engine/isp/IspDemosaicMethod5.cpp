// Method 5: variable number of gradients. Eight directional gradients of the 5 x 5 raw window;
// the directions below a threshold drawn from the smallest and largest gradient each add their
// colour differences to the pixel's own sample.
#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "engine/isp/Avx512Section.h"
#include "engine/isp/BgrBytesAvx512.h"
#include "engine/isp/BilinearSites.h"
#include "engine/isp/DemosaicStage.h"
#include "platform/cpu/CpuLimit.h"

namespace {

// 256 / n truncated: the mean over n selected directions is a multiply and a shift.
const int kReciprocal[10] = {0, 256, 128, 85, 64, 51, 42, 36, 32, 28};
// A window whose largest gradient is below 30 counts as flat: the threshold is then put just above
// that gradient, so all eight directions join the mean.
constexpr int kFlatLimit = 30;
// The values index the gradient and mask arrays, and kDirections, standing last, sizes them, so a
// new direction has to go before it.
enum Direction { kN, kE, kS, kW, kNE, kSE, kSW, kNW, kDirections };

// Estimates of the form a + b - c on byte samples run from -255 to 510, so they must be clamped
// before they are narrowed to a byte.
inline int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// p points at the centre pixel and s is the bytes per row. Offsets reach two samples each way with
// no bounds check, so the caller must keep the centre at least two rows and columns from the frame
// edge.
struct Window {
  const uint8_t* p;
  ptrdiff_t s;
  int operator()(int dy, int dx) const { return p[dy * s + dx]; }
  int F(int ay, int ax, int by, int bx) const { return std::abs((*this)(ay, ax) - (*this)(by, bx)); }
  // Each difference is halved and truncated on its own: two differences of 7 give 3 + 3 = 6, not
  // 14 >> 1 = 7. VngWindow::H truncates at the same point, which keeps both forms equal.
  int H(int ay, int ax, int by, int bx) const { return F(ay, ax, by, bx) >> 1; }
  int Avg(int ay, int ax, int by, int bx) const { return ((*this)(ay, ax) + (*this)(by, bx)) >> 1; }
  int Avg4(int a, int b, int c, int d, int e, int f, int g, int h) const {
    return ((*this)(a, b) + (*this)(c, d) + (*this)(e, f) + (*this)(g, h)) >> 2;
  }
};

// Works out one pixel: gradients, then the threshold, then for each selected direction a sum of
// the pixel's own colour (sx) and of the two missing ones (s1, s2). The mean differences s1 - sx
// and s2 - sx are added to the raw sample. InterpolateVngLanes repeats the same arithmetic, so a
// change here must be made there too, or pixels of one row would follow different rules.
template <BayerSite kKind>
void InterpolateVng(const Window& P, uint8_t* out) {
  constexpr bool kGreen = kKind == kSiteGr || kKind == kSiteGb;
  int g[kDirections];
  // Every pair compared lies two rows apart, so it holds one colour. The two pairs in the centre
  // column count in full and the four in the side columns count half, for a largest sum of 2 x 255
  // + 4 x 127 = 1018.
  g[kN] = P.F(-1, 0, 1, 0) + P.F(-2, 0, 0, 0) + P.H(-2, -1, 0, -1) + P.H(-2, 1, 0, 1) + P.H(-1, -1, 1, -1) + P.H(-1, 1, 1, 1);
  g[kE] = P.F(0, 1, 0, -1) + P.F(0, 2, 0, 0) + P.H(-1, 2, -1, 0) + P.H(1, 2, 1, 0) + P.H(-1, 1, -1, -1) + P.H(1, 1, 1, -1);
  g[kS] = P.F(1, 0, -1, 0) + P.F(2, 0, 0, 0) + P.H(2, -1, 0, -1) + P.H(2, 1, 0, 1) + P.H(1, -1, -1, -1) + P.H(1, 1, -1, 1);
  g[kW] = P.F(0, -1, 0, 1) + P.F(0, -2, 0, 0) + P.H(-1, -2, -1, 0) + P.H(1, -2, 1, 0) + P.H(-1, -1, -1, 1) + P.H(1, -1, 1, 1);
  if (kGreen) {
    // At a green site the diagonal neighbours are green too, so the centre can be compared with
    // them directly. All four pairs count in full, up to 4 x 255 = 1020, about the same scale as
    // the other gradients.
    g[kNE] = P.F(-1, 1, 0, 0) + P.F(-2, 2, -1, 1) + P.F(-2, 1, 0, -1) + P.F(-1, 2, 1, 0);
    g[kSE] = P.F(1, 1, 0, 0) + P.F(2, 2, 1, 1) + P.F(2, 1, 0, -1) + P.F(1, 2, -1, 0);
    g[kSW] = P.F(1, -1, 0, 0) + P.F(2, -2, 1, -1) + P.F(2, -1, 0, 1) + P.F(1, -2, -1, 0);
    g[kNW] = P.F(-1, -1, 0, 0) + P.F(-2, -2, -1, -1) + P.F(-2, -1, 0, 1) + P.F(-1, -2, 1, 0);
  } else {
    // At a red or blue site the full-weight pairs are the opposite colour across the centre and
    // the centre's own colour two steps out. The four half-weight pairs are greens one diagonal
    // step apart.
    g[kNE] = P.F(-1, 1, 1, -1) + P.F(-2, 2, 0, 0) + P.H(-1, 0, 0, -1) + P.H(0, 1, 1, 0) + P.H(-2, 1, -1, 0) + P.H(-1, 2, 0, 1);
    g[kSE] = P.F(1, 1, -1, -1) + P.F(2, 2, 0, 0) + P.H(2, 1, 1, 0) + P.H(1, 0, 0, -1) + P.H(0, 1, -1, 0) + P.H(1, 2, 0, 1);
    g[kSW] = P.F(1, -1, -1, 1) + P.F(2, -2, 0, 0) + P.H(0, -1, -1, 0) + P.H(1, 0, 0, 1) + P.H(2, -1, 1, 0) + P.H(1, -2, 0, -1);
    g[kNW] = P.F(-1, -1, 1, 1) + P.F(-2, -2, 0, 0) + P.H(0, -1, 1, 0) + P.H(-1, 0, 0, 1) + P.H(-1, -2, 0, -1) + P.H(-2, -1, -1, 0);
  }
  // Only the two values are used, so it does not matter which direction wins a tie.
  const auto mm = std::minmax_element(g, g + kDirections);
  const int mn = *mm.first, mx = *mm.second;
  // This amounts to a quarter of the largest gradient plus 1.25 times the smallest. With mn = 20
  // and mx = 100 it is (320 + 480) >> 4 = 50, so directions with gradients up to 49 are selected.
  int t = (4 * (mx - mn) + 24 * mn) >> 4;
  if (t <= mn) t = mn + 1;
  int q = 4 * mn;
  // The flat case comes after the general rule because it replaces both q and t. Either way t ends
  // above mn, so at least one direction is selected and n is never 0 at the division.
  if (mx < kFlatLimit) {
    q = 0;
    t = mx + 1;
  }
  // True where the gradients differ strongly: mn = 20 and mx = 100 give 80 < 100 and plain
  // averages, while mn = 40 gives 160 and the choice between flanking diagonals. A flat window has
  // q = 0, so it takes the plain averages unless all its gradients are 0.
  const bool simple = q < mx;
  // The flanking diagonal with the smaller gradient, the second-named on a tie.
  auto pick = [&](Direction first, Direction second) { return g[first] < g[second] ? first : second; };

  const int C = P(0, 0);
  int sx = 0, s1 = 0, s2 = 0, n = 0;
  // Own, one and two must be estimates for the same direction, since only their differences are
  // used. At red and blue sites one is green and two the opposite colour; at green sites one is
  // the colour of the pixel's row and two that of its column.
  auto add = [&](Direction d, int own, int one, int two) {
    if (g[d] >= t) return;
    sx += own;
    s1 += one;
    s2 += two;
    ++n;
  };
  if (!kGreen) {
    // The opposite colour at an adjacent green position (ay, ax), from the chosen diagonal side
    // (sy, sx); `vertical` says the direction runs along a column.
    auto opposite = [&](Direction d, int ay, int ax, int sy, int sx2, bool vertical) {
      const int side = P(sy, sx2);
      // A diagonal that is itself below the threshold is smooth enough for its sample to be taken
      // unchanged.
      if (g[d] < t) return side;
      // Otherwise the sample is corrected by green: the green at the adjacent position minus the
      // mean of the two greens beside the diagonal sample. A side of 100, a green of 80 and a mean
      // of 70 give 110.
      const int beside = vertical ? P.Avg(sy - 1, sx2, sy + 1, sx2) : P.Avg(sy, sx2 - 1, sy, sx2 + 1);
      return Clamp255(side + P(ay, ax) - beside);
    };
    int dN, dE, dS, dW;
    if (simple) {
      dN = P.Avg(-1, -1, -1, 1);
      dE = P.Avg(-1, 1, 1, 1);
      dS = P.Avg(1, -1, 1, 1);
      dW = P.Avg(-1, -1, 1, -1);
    } else {
      // Each of the four straight directions chooses between the two diagonals next to it, north
      // between north-west and north-east.
      const Direction n1 = pick(kNW, kNE), e1 = pick(kNE, kSE), s1d = pick(kSW, kSE), w1 = pick(kNW, kSW);
      dN = opposite(n1, -1, 0, -1, n1 == kNW ? -1 : 1, true);
      dE = opposite(e1, 0, 1, e1 == kNE ? -1 : 1, 1, false);
      dS = opposite(s1d, 1, 0, 1, s1d == kSW ? -1 : 1, true);
      dW = opposite(w1, 0, -1, w1 == kNW ? -1 : 1, -1, false);
    }
    add(kN, P(-2, 0), P(-1, 0), dN);
    add(kE, P(0, 2), P(0, 1), dE);
    add(kS, P(2, 0), P(1, 0), dS);
    add(kW, P(0, -2), P(0, -1), dW);
    // On a diagonal the opposite colour is sampled directly, while green is the mean of the four
    // greens around that diagonal sample.
    add(kNE, P(-2, 2), P.Avg4(-2, 1, -1, 0, -1, 2, 0, 1), P(-1, 1));
    add(kSE, P(2, 2), P.Avg4(0, 1, 1, 0, 1, 2, 2, 1), P(1, 1));
    add(kSW, P(2, -2), P.Avg4(0, -1, 1, -2, 1, 0, 2, -1), P(1, -1));
    add(kNW, P(-2, -2), P.Avg4(-2, -1, -1, -2, -1, 0, 0, -1), P(-1, -1));
  } else {
    // The colour of the pixel's row is missing directly above and below it, and the colour of its
    // column directly left and right, so these four values need estimating.
    int aN, aS, vE, vW;
    if (simple) {
      aN = P.Avg4(-2, -1, -2, 1, 0, -1, 0, 1);
      aS = P.Avg4(2, -1, 2, 1, 0, -1, 0, 1);
      vE = P.Avg4(-1, 2, -1, 0, 1, 2, 1, 0);
      vW = P.Avg4(-1, 0, 1, 0, 1, -2, -1, -2);
    } else {
      // Along a column: row `far` (-2 or 2), the side column; along a row likewise.
      auto acrossRow = [&](Direction d, int far, int near, int side) {
        if (g[d] < t) return P.Avg(0, side, far, side);
        // The two greens of the centre column are averaged to stand for row `near`, then the
        // colour difference found in the side column is added: mean colour there minus the green
        // at (near, side).
        return Clamp255(P.Avg(0, 0, far, 0) + P.Avg(far, side, 0, side) - P(near, side));
      };
      auto acrossColumn = [&](Direction d, int far, int near, int side) {
        if (g[d] < t) return P.Avg(side, far, side, 0);
        return Clamp255(P.Avg(0, far, 0, 0) + P.Avg(side, far, side, 0) - P(side, near));
      };
      const Direction a1 = pick(kNW, kNE), a2 = pick(kSW, kSE), v1 = pick(kNE, kSE), v2 = pick(kNW, kSW);
      aN = acrossRow(a1, -2, -1, a1 == kNW ? -1 : 1);
      aS = acrossRow(a2, 2, 1, a2 == kSW ? -1 : 1);
      vE = acrossColumn(v1, 2, 1, v1 == kNE ? -1 : 1);
      vW = acrossColumn(v2, -2, -1, v2 == kNW ? -1 : 1);
    }
    add(kN, P(-2, 0), aN, P(-1, 0));
    add(kS, P(2, 0), aS, P(1, 0));
    add(kE, P(0, 2), P(0, 1), vE);
    add(kW, P(0, -2), P(0, -1), vW);
    // The diagonal neighbour is green like the centre, so both other colours are averages of the
    // two samples on either side of it.
    add(kNE, P(-1, 1), P.Avg(0, 1, -2, 1), P.Avg(-1, 0, -1, 2));
    add(kSE, P(1, 1), P.Avg(0, 1, 2, 1), P.Avg(1, 0, 1, 2));
    add(kSW, P(1, -1), P.Avg(0, -1, 2, -1), P.Avg(1, 0, 1, -2));
    add(kNW, P(-1, -1), P.Avg(0, -1, -2, -1), P.Avg(-1, 0, -1, -2));
  }
  // n is 1 to 8 here, and the truncated reciprocal can leave the mean slightly short: three
  // directions use 85 / 256 rather than a third.
  const int r = kReciprocal[n];
  // The shift rounds down, also for negative sums. With n = 3 and C = 120, a difference of 30
  // gives 2550 >> 8 = 9 and 129, while -30 gives -10 and 110.
  const uint8_t one = static_cast<uint8_t>(Clamp255(C + (((s1 - sx) * r) >> 8)));
  const uint8_t two = static_cast<uint8_t>(Clamp255(C + (((s2 - sx) * r) >> 8)));
  // Bytes go out as blue, green, red. The two green cases differ because red lies along the row at
  // kSiteGr and along the column at kSiteGb.
  switch (kKind) {
    case kSiteR: out[0] = two; out[1] = one; out[2] = static_cast<uint8_t>(C); break;
    case kSiteB: out[0] = static_cast<uint8_t>(C); out[1] = one; out[2] = two; break;
    case kSiteGr: out[0] = two; out[1] = static_cast<uint8_t>(C); out[2] = one; break;
    case kSiteGb: out[0] = one; out[1] = static_cast<uint8_t>(C); out[2] = two; break;
  }
}

#if defined(__x86_64__) || defined(__i386__)
AVX512_SECTION_BEGIN

// The pixel rule above in 32 lanes of 16 bits, every choice a lane mask: lanes of one column
// parity, 64 columns of a row at a time. Every value stays inside 16 bits but the product of
// the mean, which is taken as its high and low halves.
using Words = __m512i;
using Lanes = __mmask32;

inline Words Add(Words a, Words b) { return _mm512_add_epi16(a, b); }
inline Words Sub(Words a, Words b) { return _mm512_sub_epi16(a, b); }
// A logical shift, so the input must not be negative; it is given absolute differences and sums of
// samples.
inline Words Half(Words a) { return _mm512_srli_epi16(a, 1); }
inline Words Const(int v) { return _mm512_set1_epi16(static_cast<short>(v)); }
// The value for set mask bits comes first, the reverse of the intrinsic's own argument order.
inline Words Pick(Lanes m, Words yes, Words no) { return _mm512_mask_mov_epi16(no, m, yes); }
// The comparison is signed, which is sound because gradients stay at 1020 or less and q at 4080 or
// less.
inline Lanes Less(Words a, Words b) { return _mm512_cmplt_epi16_mask(a, b); }
inline Words ClampByte(Words v) { return _mm512_min_epi16(_mm512_max_epi16(v, _mm512_setzero_si512()), Const(255)); }

// (v x r) >> 8 for |v| <= 2040 and r <= 256, from the 32-bit product's halves.
inline Words ScaledMean(Words v, Words r) {
  // For v = -300 and r = 85 the product -25500 has halves 0xFFFF and 0x9C64. They join as 0xFF00 |
  // 0x009C = 0xFF9C, which is -100, the same rounding down as the scalar shift.
  return _mm512_or_si512(_mm512_slli_epi16(_mm512_mulhi_epi16(v, r), 8),
                         _mm512_srli_epi16(_mm512_mullo_epi16(v, r), 8));
}

// The 5 x 5 window of the lanes of one parity, from three loads a row: in each 16-bit lane of a
// load at column c0 + 2k the low byte is column c0 + 2k + 2i and the high byte the one after.
struct VngWindow {
  Words w[5][5];
  VngWindow(const Words (&loads)[5][3], bool odd) {
    for (int dy = 0; dy < 5; ++dy)
      for (int dx = -2; dx <= 2; ++dx) {
        const int s = odd ? dx + 1 : dx;  // the sample's column from c0 + 2i
        // The shift must round down for negative s. In an odd lane dx = -2 gives s = -1, hence
        // load 0 and its high byte: column c0 + 2i - 1, two left of the pixel at c0 + 2i + 1.
        const Words v = loads[dy][(s >> 1) + 1];
        w[dy][dx + 2] = (s & 1) ? _mm512_srli_epi16(v, 8) : _mm512_and_si512(v, Const(0x00FF));
      }
  }
  Words operator()(int dy, int dx) const { return w[dy + 2][dx + 2]; }
  Words F(int ay, int ax, int by, int bx) const { return _mm512_abs_epi16(Sub((*this)(ay, ax), (*this)(by, bx))); }
  Words H(int ay, int ax, int by, int bx) const { return Half(F(ay, ax, by, bx)); }
  Words Avg(int ay, int ax, int by, int bx) const { return Half(Add((*this)(ay, ax), (*this)(by, bx))); }
  Words Avg4(int a, int b, int c, int d, int e, int f, int g, int h) const {
    return _mm512_srli_epi16(Add(Add((*this)(a, b), (*this)(c, d)), Add((*this)(e, f), (*this)(g, h))), 2);
  }
};

// Both outcomes of each choice are computed for all lanes and the masks then pick one, so lanes
// may take different paths. Results are words from 0 to 255, which the caller relies on when it
// packs two into one lane.
template <BayerSite kKind>
inline void InterpolateVngLanes(const VngWindow& P, Words& ob, Words& og, Words& orr) {
  constexpr bool kGreen = kKind == kSiteGr || kKind == kSiteGb;
  Words g[kDirections];
  g[kN] = Add(Add(P.F(-1, 0, 1, 0), P.F(-2, 0, 0, 0)),
              Add(Add(P.H(-2, -1, 0, -1), P.H(-2, 1, 0, 1)), Add(P.H(-1, -1, 1, -1), P.H(-1, 1, 1, 1))));
  g[kE] = Add(Add(P.F(0, 1, 0, -1), P.F(0, 2, 0, 0)),
              Add(Add(P.H(-1, 2, -1, 0), P.H(1, 2, 1, 0)), Add(P.H(-1, 1, -1, -1), P.H(1, 1, 1, -1))));
  g[kS] = Add(Add(P.F(1, 0, -1, 0), P.F(2, 0, 0, 0)),
              Add(Add(P.H(2, -1, 0, -1), P.H(2, 1, 0, 1)), Add(P.H(1, -1, -1, -1), P.H(1, 1, -1, 1))));
  g[kW] = Add(Add(P.F(0, -1, 0, 1), P.F(0, -2, 0, 0)),
              Add(Add(P.H(-1, -2, -1, 0), P.H(1, -2, 1, 0)), Add(P.H(-1, -1, -1, 1), P.H(1, -1, 1, 1))));
  if (kGreen) {
    g[kNE] = Add(Add(P.F(-1, 1, 0, 0), P.F(-2, 2, -1, 1)), Add(P.F(-2, 1, 0, -1), P.F(-1, 2, 1, 0)));
    g[kSE] = Add(Add(P.F(1, 1, 0, 0), P.F(2, 2, 1, 1)), Add(P.F(2, 1, 0, -1), P.F(1, 2, -1, 0)));
    g[kSW] = Add(Add(P.F(1, -1, 0, 0), P.F(2, -2, 1, -1)), Add(P.F(2, -1, 0, 1), P.F(1, -2, -1, 0)));
    g[kNW] = Add(Add(P.F(-1, -1, 0, 0), P.F(-2, -2, -1, -1)), Add(P.F(-2, -1, 0, 1), P.F(-1, -2, 1, 0)));
  } else {
    g[kNE] = Add(Add(P.F(-1, 1, 1, -1), P.F(-2, 2, 0, 0)),
                 Add(Add(P.H(-1, 0, 0, -1), P.H(0, 1, 1, 0)), Add(P.H(-2, 1, -1, 0), P.H(-1, 2, 0, 1))));
    g[kSE] = Add(Add(P.F(1, 1, -1, -1), P.F(2, 2, 0, 0)),
                 Add(Add(P.H(2, 1, 1, 0), P.H(1, 0, 0, -1)), Add(P.H(0, 1, -1, 0), P.H(1, 2, 0, 1))));
    g[kSW] = Add(Add(P.F(1, -1, -1, 1), P.F(2, -2, 0, 0)),
                 Add(Add(P.H(0, -1, -1, 0), P.H(1, 0, 0, 1)), Add(P.H(2, -1, 1, 0), P.H(1, -2, 0, -1))));
    g[kNW] = Add(Add(P.F(-1, -1, 1, 1), P.F(-2, -2, 0, 0)),
                 Add(Add(P.H(0, -1, 1, 0), P.H(-1, 0, 0, 1)), Add(P.H(-1, -2, 0, -1), P.H(-2, -1, -1, 0))));
  }
  Words mn = g[0], mx = g[0];
  for (int d = 1; d < kDirections; ++d) {
    mn = _mm512_min_epi16(mn, g[d]);
    mx = _mm512_max_epi16(mx, g[d]);
  }
  // t = (4 (mx - mn) + 24 mn) >> 4, at least mn + 1; flat windows: q = 0 and t = mx + 1.
  Words t = _mm512_srli_epi16(Add(_mm512_slli_epi16(Sub(mx, mn), 2), _mm512_mullo_epi16(mn, Const(24))), 4);
  // The sum shifted above is at most 24 x 1020 = 24480, so it does not overflow a signed word.
  t = _mm512_max_epi16(t, Add(mn, Const(1)));
  const Lanes flat = Less(mx, Const(kFlatLimit));
  // The flat lanes are overwritten last, as in the scalar code; the masks in `below` must be taken
  // after this step.
  t = Pick(flat, Add(mx, Const(1)), t);
  const Words q = Pick(flat, _mm512_setzero_si512(), _mm512_slli_epi16(mn, 2));
  const Lanes simple = Less(q, mx);
  Lanes below[kDirections];
  for (int d = 0; d < kDirections; ++d) below[d] = Less(g[d], t);
  // The flanking diagonal with the smaller gradient: the first-named where it is strictly smaller.
  auto firstSmaller = [&](Direction first, Direction second) { return Less(g[first], g[second]); };

  const Words C = P(0, 0);
  Words sx = _mm512_setzero_si512(), s1 = sx, s2 = sx, n = sx;
  auto add = [&](Direction d, Words own, Words one, Words two) {
    // Lanes whose bit is clear keep their sums and count, which stands in for the scalar early
    // return.
    const Lanes m = below[d];
    sx = _mm512_mask_add_epi16(sx, m, sx, own);
    s1 = _mm512_mask_add_epi16(s1, m, s1, one);
    s2 = _mm512_mask_add_epi16(s2, m, s2, two);
    n = _mm512_mask_add_epi16(n, m, n, Const(1));
  };
  if (!kGreen) {
    auto opposite = [&](Direction d, int ay, int ax, int sy, int sx2, bool vertical) {
      const Words side = P(sy, sx2);
      const Words beside = vertical ? P.Avg(sy - 1, sx2, sy + 1, sx2) : P.Avg(sy, sx2 - 1, sy, sx2 + 1);
      // The mask belongs to the diagonal passed in, so each candidate is corrected or left alone
      // by its own gradient before the smaller one is picked.
      return Pick(below[d], side, ClampByte(Sub(Add(side, P(ay, ax)), beside)));
    };
    const Lanes n1 = firstSmaller(kNW, kNE), e1 = firstSmaller(kNE, kSE), s1d = firstSmaller(kSW, kSE),
                w1 = firstSmaller(kNW, kSW);
    const Words dN = Pick(simple, P.Avg(-1, -1, -1, 1),
                          Pick(n1, opposite(kNW, -1, 0, -1, -1, true), opposite(kNE, -1, 0, -1, 1, true)));
    const Words dE =
        Pick(simple, P.Avg(-1, 1, 1, 1), Pick(e1, opposite(kNE, 0, 1, -1, 1, false), opposite(kSE, 0, 1, 1, 1, false)));
    const Words dS =
        Pick(simple, P.Avg(1, -1, 1, 1), Pick(s1d, opposite(kSW, 1, 0, 1, -1, true), opposite(kSE, 1, 0, 1, 1, true)));
    const Words dW = Pick(simple, P.Avg(-1, -1, 1, -1),
                          Pick(w1, opposite(kNW, 0, -1, -1, -1, false), opposite(kSW, 0, -1, 1, -1, false)));
    add(kN, P(-2, 0), P(-1, 0), dN);
    add(kE, P(0, 2), P(0, 1), dE);
    add(kS, P(2, 0), P(1, 0), dS);
    add(kW, P(0, -2), P(0, -1), dW);
    add(kNE, P(-2, 2), P.Avg4(-2, 1, -1, 0, -1, 2, 0, 1), P(-1, 1));
    add(kSE, P(2, 2), P.Avg4(0, 1, 1, 0, 1, 2, 2, 1), P(1, 1));
    add(kSW, P(2, -2), P.Avg4(0, -1, 1, -2, 1, 0, 2, -1), P(1, -1));
    add(kNW, P(-2, -2), P.Avg4(-2, -1, -1, -2, -1, 0, 0, -1), P(-1, -1));
  } else {
    auto acrossRow = [&](Direction d, int far, int near, int side) {
      return Pick(below[d], P.Avg(0, side, far, side),
                  ClampByte(Sub(Add(P.Avg(0, 0, far, 0), P.Avg(far, side, 0, side)), P(near, side))));
    };
    auto acrossColumn = [&](Direction d, int far, int near, int side) {
      return Pick(below[d], P.Avg(side, far, side, 0),
                  ClampByte(Sub(Add(P.Avg(0, far, 0, 0), P.Avg(side, far, side, 0)), P(side, near))));
    };
    const Lanes a1 = firstSmaller(kNW, kNE), a2 = firstSmaller(kSW, kSE), v1 = firstSmaller(kNE, kSE),
                v2 = firstSmaller(kNW, kSW);
    // The plain average overrides the diagonal choice where `simple` is set. A tie leaves the a1
    // bit clear and falls to north-east, as `pick` does.
    const Words aN = Pick(simple, P.Avg4(-2, -1, -2, 1, 0, -1, 0, 1),
                          Pick(a1, acrossRow(kNW, -2, -1, -1), acrossRow(kNE, -2, -1, 1)));
    const Words aS =
        Pick(simple, P.Avg4(2, -1, 2, 1, 0, -1, 0, 1), Pick(a2, acrossRow(kSW, 2, 1, -1), acrossRow(kSE, 2, 1, 1)));
    const Words vE = Pick(simple, P.Avg4(-1, 2, -1, 0, 1, 2, 1, 0),
                          Pick(v1, acrossColumn(kNE, 2, 1, -1), acrossColumn(kSE, 2, 1, 1)));
    const Words vW = Pick(simple, P.Avg4(-1, 0, 1, 0, 1, -2, -1, -2),
                          Pick(v2, acrossColumn(kNW, -2, -1, -1), acrossColumn(kSW, -2, -1, 1)));
    add(kN, P(-2, 0), aN, P(-1, 0));
    add(kS, P(2, 0), aS, P(1, 0));
    add(kE, P(0, 2), P(0, 1), vE);
    add(kW, P(0, -2), P(0, -1), vW);
    add(kNE, P(-1, 1), P.Avg(0, 1, -2, 1), P.Avg(-1, 0, -1, 2));
    add(kSE, P(1, 1), P.Avg(0, 1, 2, 1), P.Avg(1, 0, 1, 2));
    add(kSW, P(1, -1), P.Avg(0, -1, 2, -1), P.Avg(1, 0, 1, -2));
    add(kNW, P(-1, -1), P.Avg(0, -1, -2, -1), P.Avg(-1, 0, -1, -2));
  }
  // A table lookup with n as the index. The set intrinsic lists the highest lane first, so the
  // entry for 0 stands last.
  const Words r = _mm512_permutexvar_epi16(
      n, _mm512_set_epi16(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kReciprocal[9],
                          kReciprocal[8], kReciprocal[7], kReciprocal[6], kReciprocal[5], kReciprocal[4],
                          kReciprocal[3], kReciprocal[2], kReciprocal[1], kReciprocal[0]));
  const Words one = ClampByte(Add(C, ScaledMean(Sub(s1, sx), r)));
  const Words two = ClampByte(Add(C, ScaledMean(Sub(s2, sx), r)));
  switch (kKind) {
    case kSiteR:
      ob = two;
      og = one;
      orr = C;
      break;
    case kSiteB:
      ob = C;
      og = one;
      orr = two;
      break;
    case kSiteGr:
      ob = two;
      og = C;
      orr = one;
      break;
    case kSiteGb:
      ob = one;
      og = C;
      orr = two;
      break;
  }
}

template <BayerSite kEven, BayerSite kOdd>
inline int VngRowBlocks(const uint8_t* raw, ptrdiff_t s, uint8_t* out, int c, int end) {
  // The third load covers columns c + 2 to c + 65, hence the 66. With c = 2 and end = 100 one
  // block writes columns 2 to 65, and the return value is 66 because 132 exceeds 100.
  for (; c + 66 <= end; c += 64) {
    Words loads[5][3];
    for (int dy = 0; dy < 5; ++dy)
      for (int k = 0; k < 3; ++k) loads[dy][k] = _mm512_loadu_si512(raw + (dy - 2) * s + c + 2 * (k - 1));
    Words eb, eg, er, ob, og, orr;
    // The same fifteen loads serve both parities; only the byte taken from each lane differs.
    InterpolateVngLanes<kEven>(VngWindow(loads, false), eb, eg, er);
    InterpolateVngLanes<kOdd>(VngWindow(loads, true), ob, og, orr);
    // Even columns fill the low bytes and odd ones the high bytes, restoring column order. A value
    // above 255 would spill into its neighbour.
    auto bytes = [](Words even, Words odd) { return _mm512_or_si512(even, _mm512_slli_epi16(odd, 8)); };
    StoreBgr64(out + static_cast<size_t>(c) * 3, bytes(eb, ob), bytes(eg, og), bytes(er, orr));
  }
  return c;
}

// Pixels c (even) .. of a row 64 at a time while the window and the pixels written stay inside
// `end` columns (the row's interior ends 2 before it); returns the first column left.
int VngRowAvx512(BayerSite even, BayerSite odd, const uint8_t* raw, ptrdiff_t s, uint8_t* out, int c, int end) {
  // The even column's site settles the odd one, since red shares its row with kSiteGr and blue
  // with kSiteGb. An unlisted site returns c unchanged and leaves the whole row to the per-pixel
  // code.
  switch (even) {
    case kSiteR:
      return VngRowBlocks<kSiteR, kSiteGr>(raw, s, out, c, end);
    case kSiteGr:
      return VngRowBlocks<kSiteGr, kSiteR>(raw, s, out, c, end);
    case kSiteGb:
      return VngRowBlocks<kSiteGb, kSiteB>(raw, s, out, c, end);
    case kSiteB:
      return VngRowBlocks<kSiteB, kSiteGb>(raw, s, out, c, end);
  }
  (void)odd;
  return c;
}

AVX512_SECTION_END
#endif

}  // namespace

void IspDemosaicMethod5(ISPContext& ctx) {
  if (ctx.Raw == nullptr || ctx.Rgb == nullptr || ctx.Info == nullptr) return;
  const int w = ctx.Width, h = ctx.Height;
  // Below five rows or columns no pixel has a full window, and the output is left as it was.
  if (!IsBayerPhase(ctx.Info->BayerPhase) || w < 5 || h < 5) return;
  const int phase = ctx.Info->BayerPhase;
#if defined(__x86_64__) || defined(__i386__)
  const bool avx512 = HasAvx512Vbmi();
#else
  const bool avx512 = false;
#endif
  // Rows 0, 1, h - 2 and h - 1 and the two outer columns on each side are not written here,
  // because their windows would leave the frame.
  for (int r = 2; r <= h - 3; ++r) {
    // Rows are packed without padding, so the width is also the raw stride. The row index is
    // widened first so that the product is not formed in int.
    const uint8_t* raw = ctx.Raw + static_cast<size_t>(r) * w;
    uint8_t* out = ctx.Rgb + static_cast<size_t>(r) * w * 3;
    // The pattern repeats every two columns, so the sites of columns 0 and 1 describe the whole
    // row.
    const BayerSite even = SiteAt(phase, r, 0), odd = SiteAt(phase, r, 1);
    int first = 2;
#if defined(__x86_64__) || defined(__i386__)
    // Starting at 2 and moving by 64 keeps `first` even, as the even and odd sites require; the
    // remaining columns go to the per-pixel loop.
    if (avx512) first = VngRowAvx512(even, odd, raw, w, out, first, w);
#endif
    (void)avx512;
    // The site arrives as a compile-time constant, so each pixel runs the InterpolateVng instance
    // for its own kind.
    ForRowSites(even, odd, first, w - 3, [&](auto kind, int c) {
      InterpolateVng<decltype(kind)::value>(Window{raw + c, w}, out + static_cast<size_t>(c) * 3);
    });
  }
}
