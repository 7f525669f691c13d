// Method 4: green at R and B sites from a 7 x 7 raw window with weights falling with the square
// of the local gradients, then R and B from colour differences to the new greens, in place.
#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "engine/isp/BilinearSites.h"
#include "engine/isp/DemosaicStage.h"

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
inline double WeightOfSixteenths(int m) {
  constexpr int kTabled = 8192;
  struct Table {
    double w[kTabled];
    Table() {
      for (int i = 0; i < kTabled; ++i) w[i] = 1.0 / std::sqrt(i * 0.0625 + 1);
    }
  };
  static const Table table;
  return m < kTabled ? table.w[m] : 1.0 / std::sqrt(m * 0.0625 + 1);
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

}  // namespace

void DemosaicMethod4(ISPContext& ctx) {
  if (ctx.Raw == nullptr || ctx.Rgb == nullptr || ctx.Info == nullptr) return;
  const int w = ctx.Width, h = ctx.Height;
  if (!IsBayerPhase(ctx.Info->BayerPhase) || w <= 2 * kBand || h <= 2 * kBand) return;
  const int phase = ctx.Info->BayerPhase;
  const ptrdiff_t stride = static_cast<ptrdiff_t>(w) * 3;
  for (int pass = 0; pass < 2; ++pass)
    for (int r = kBand; r <= h - 1 - kBand; ++r) {
      const uint8_t* raw = ctx.Raw + static_cast<size_t>(r) * w;
      uint8_t* out = ctx.Rgb + r * stride;
      ForRowSites(SiteAt(phase, r, 0), SiteAt(phase, r, 1), kBand, w - 1 - kBand, [&](auto kind, int c) {
        constexpr BayerSite K = decltype(kind)::value;
        if (pass == 0)
          GreenPixel<K>(raw + c, w, out + static_cast<ptrdiff_t>(c) * 3);
        else
          ChromaPixel<K>(out + static_cast<ptrdiff_t>(c) * 3, stride);
      });
    }
}
