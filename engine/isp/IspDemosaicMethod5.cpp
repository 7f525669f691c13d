// Method 5: variable number of gradients. Eight directional gradients of the 5 x 5 raw window;
// the directions below a threshold drawn from the smallest and largest gradient each add their
// colour differences to the pixel's own sample.
#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "engine/isp/BilinearSites.h"
#include "engine/isp/DemosaicStage.h"

namespace {

// 256 / n truncated: the mean over n selected directions is a multiply and a shift.
const int kReciprocal[10] = {0, 256, 128, 85, 64, 51, 42, 36, 32, 28};
constexpr int kFlatLimit = 30;
enum Direction { kN, kE, kS, kW, kNE, kSE, kSW, kNW, kDirections };

inline int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

struct Window {
  const uint8_t* p;
  ptrdiff_t s;
  int operator()(int dy, int dx) const { return p[dy * s + dx]; }
  int F(int ay, int ax, int by, int bx) const { return std::abs((*this)(ay, ax) - (*this)(by, bx)); }
  int H(int ay, int ax, int by, int bx) const { return F(ay, ax, by, bx) >> 1; }
  int Avg(int ay, int ax, int by, int bx) const { return ((*this)(ay, ax) + (*this)(by, bx)) >> 1; }
  int Avg4(int a, int b, int c, int d, int e, int f, int g, int h) const {
    return ((*this)(a, b) + (*this)(c, d) + (*this)(e, f) + (*this)(g, h)) >> 2;
  }
};

template <BayerSite kKind>
void InterpolateVng(const Window& P, uint8_t* out) {
  constexpr bool kGreen = kKind == kSiteGr || kKind == kSiteGb;
  int g[kDirections];
  g[kN] = P.F(-1, 0, 1, 0) + P.F(-2, 0, 0, 0) + P.H(-2, -1, 0, -1) + P.H(-2, 1, 0, 1) + P.H(-1, -1, 1, -1) + P.H(-1, 1, 1, 1);
  g[kE] = P.F(0, 1, 0, -1) + P.F(0, 2, 0, 0) + P.H(-1, 2, -1, 0) + P.H(1, 2, 1, 0) + P.H(-1, 1, -1, -1) + P.H(1, 1, 1, -1);
  g[kS] = P.F(1, 0, -1, 0) + P.F(2, 0, 0, 0) + P.H(2, -1, 0, -1) + P.H(2, 1, 0, 1) + P.H(1, -1, -1, -1) + P.H(1, 1, -1, 1);
  g[kW] = P.F(0, -1, 0, 1) + P.F(0, -2, 0, 0) + P.H(-1, -2, -1, 0) + P.H(1, -2, 1, 0) + P.H(-1, -1, -1, 1) + P.H(1, -1, 1, 1);
  if (kGreen) {
    g[kNE] = P.F(-1, 1, 0, 0) + P.F(-2, 2, -1, 1) + P.F(-2, 1, 0, -1) + P.F(-1, 2, 1, 0);
    g[kSE] = P.F(1, 1, 0, 0) + P.F(2, 2, 1, 1) + P.F(2, 1, 0, -1) + P.F(1, 2, -1, 0);
    g[kSW] = P.F(1, -1, 0, 0) + P.F(2, -2, 1, -1) + P.F(2, -1, 0, 1) + P.F(1, -2, -1, 0);
    g[kNW] = P.F(-1, -1, 0, 0) + P.F(-2, -2, -1, -1) + P.F(-2, -1, 0, 1) + P.F(-1, -2, 1, 0);
  } else {
    g[kNE] = P.F(-1, 1, 1, -1) + P.F(-2, 2, 0, 0) + P.H(-1, 0, 0, -1) + P.H(0, 1, 1, 0) + P.H(-2, 1, -1, 0) + P.H(-1, 2, 0, 1);
    g[kSE] = P.F(1, 1, -1, -1) + P.F(2, 2, 0, 0) + P.H(2, 1, 1, 0) + P.H(1, 0, 0, -1) + P.H(0, 1, -1, 0) + P.H(1, 2, 0, 1);
    g[kSW] = P.F(1, -1, -1, 1) + P.F(2, -2, 0, 0) + P.H(0, -1, -1, 0) + P.H(1, 0, 0, 1) + P.H(2, -1, 1, 0) + P.H(1, -2, 0, -1);
    g[kNW] = P.F(-1, -1, 1, 1) + P.F(-2, -2, 0, 0) + P.H(0, -1, 1, 0) + P.H(-1, 0, 0, 1) + P.H(-1, -2, 0, -1) + P.H(-2, -1, -1, 0);
  }
  const auto mm = std::minmax_element(g, g + kDirections);
  const int mn = *mm.first, mx = *mm.second;
  int t = (4 * (mx - mn) + 24 * mn) >> 4;
  if (t <= mn) t = mn + 1;
  int q = 4 * mn;
  if (mx < kFlatLimit) {
    q = 0;
    t = mx + 1;
  }
  const bool simple = q < mx;
  // The flanking diagonal with the smaller gradient, the second-named on a tie.
  auto pick = [&](Direction first, Direction second) { return g[first] < g[second] ? first : second; };

  const int C = P(0, 0);
  int sx = 0, s1 = 0, s2 = 0, n = 0;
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
      if (g[d] < t) return side;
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
    add(kNE, P(-2, 2), P.Avg4(-2, 1, -1, 0, -1, 2, 0, 1), P(-1, 1));
    add(kSE, P(2, 2), P.Avg4(0, 1, 1, 0, 1, 2, 2, 1), P(1, 1));
    add(kSW, P(2, -2), P.Avg4(0, -1, 1, -2, 1, 0, 2, -1), P(1, -1));
    add(kNW, P(-2, -2), P.Avg4(-2, -1, -1, -2, -1, 0, 0, -1), P(-1, -1));
  } else {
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
    add(kNE, P(-1, 1), P.Avg(0, 1, -2, 1), P.Avg(-1, 0, -1, 2));
    add(kSE, P(1, 1), P.Avg(0, 1, 2, 1), P.Avg(1, 0, 1, 2));
    add(kSW, P(1, -1), P.Avg(0, -1, 2, -1), P.Avg(1, 0, 1, -2));
    add(kNW, P(-1, -1), P.Avg(0, -1, -2, -1), P.Avg(-1, 0, -1, -2));
  }
  const int r = kReciprocal[n];
  const uint8_t one = static_cast<uint8_t>(Clamp255(C + (((s1 - sx) * r) >> 8)));
  const uint8_t two = static_cast<uint8_t>(Clamp255(C + (((s2 - sx) * r) >> 8)));
  switch (kKind) {
    case kSiteR: out[0] = two; out[1] = one; out[2] = static_cast<uint8_t>(C); break;
    case kSiteB: out[0] = static_cast<uint8_t>(C); out[1] = one; out[2] = two; break;
    case kSiteGr: out[0] = two; out[1] = static_cast<uint8_t>(C); out[2] = one; break;
    case kSiteGb: out[0] = one; out[1] = static_cast<uint8_t>(C); out[2] = two; break;
  }
}

}  // namespace

void IspDemosaicMethod5(ISPContext& ctx) {
  if (ctx.Raw == nullptr || ctx.Rgb == nullptr || ctx.Info == nullptr) return;
  const int w = ctx.Width, h = ctx.Height;
  if (!IsBayerPhase(ctx.Info->BayerPhase) || w < 5 || h < 5) return;
  const int phase = ctx.Info->BayerPhase;
  for (int r = 2; r <= h - 3; ++r) {
    const uint8_t* raw = ctx.Raw + static_cast<size_t>(r) * w;
    uint8_t* out = ctx.Rgb + static_cast<size_t>(r) * w * 3;
    ForRowSites(SiteAt(phase, r, 0), SiteAt(phase, r, 1), 2, w - 3, [&](auto kind, int c) {
      InterpolateVng<decltype(kind)::value>(Window{raw + c, w}, out + static_cast<size_t>(c) * 3);
    });
  }
}
