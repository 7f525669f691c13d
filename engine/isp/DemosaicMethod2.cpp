// Method 2: five passes of gradient-weighted colour differences over a working image: green at
// R and B sites, R and B at G sites, green again, R and B again, then the diagonal chroma.
#include <cstddef>
#include <cstdlib>
#include <vector>

#include "engine/isp/BilinearSites.h"
#include "engine/isp/DemosaicStage.h"

namespace {

constexpr int kBand = 4;

inline uint8_t Store(double v) {
  const int t = static_cast<int>(v);  // truncation toward zero first, then the clamp
  return static_cast<uint8_t>(t < 0 ? 0 : (t > 255 ? 255 : t));
}

// Bytes of a B, G, R plane at an offset from a pixel.
struct Plane {
  uint8_t* px;
  ptrdiff_t s;  // bytes per row
  int G(int dy, int dx) const { return px[dy * s + dx * 3 + 1]; }
  int B(int dy, int dx) const { return px[dy * s + dx * 3]; }
  int R(int dy, int dx) const { return px[dy * s + dx * 3 + 2]; }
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
  auto X = [&](int byte, int dy, int dx) { return static_cast<int>(p.px[dy * p.s + dx * 3 + byte]); };
  const uint8_t sideways = Store(c - (wW * (p.G(0, -1) - X(side, 0, -1)) + wE * (p.G(0, 1) - X(side, 0, 1))) / (wW + wE));
  const uint8_t vertical = Store(c - (wN * (p.G(-1, 0) - X(upright, -1, 0)) + wS * (p.G(1, 0) - X(upright, 1, 0))) / (wN + wS));
  p.px[side] = sideways;
  p.px[upright] = vertical;
}

template <typename Fn>
void ForInterior(const ISPContext& ctx, int phase, Fn&& fn) {
  const int w = ctx.Width, h = ctx.Height;
  for (int r = kBand; r <= h - 1 - kBand; ++r)
    ForRowSites(SiteAt(phase, r, 0), SiteAt(phase, r, 1), kBand, w - 1 - kBand, [&](auto kind, int c) { fn(kind, r, c); });
}

}  // namespace

void DemosaicMethod2(ISPContext& ctx) {
  if (ctx.Raw == nullptr || ctx.Rgb == nullptr || ctx.Info == nullptr) return;
  const int w = ctx.Width, h = ctx.Height;
  if (!IsBayerPhase(ctx.Info->BayerPhase) || w <= 2 * kBand || h <= 2 * kBand) return;
  const int phase = ctx.Info->BayerPhase;
  const size_t stride = static_cast<size_t>(w) * 3;
  // Outside the interior the passes read the border fill's values.
  std::vector<uint8_t> work(ctx.Rgb, ctx.Rgb + stride * h);
  auto at = [&](int r, int c) { return Plane{work.data() + r * stride + static_cast<size_t>(c) * 3, static_cast<ptrdiff_t>(stride)}; };

  // Pass A: green at R and B sites from the raw frame.
  ForInterior(ctx, phase, [&](auto kind, int r, int c) {
    constexpr BayerSite K = decltype(kind)::value;
    const uint8_t* raw = ctx.Raw + static_cast<size_t>(r) * w + c;
    uint8_t* o = at(r, c).px;
    if (K == kSiteGr || K == kSiteGb) {
      o[1] = raw[0];
      return;
    }
    auto P = [&](int dy, int dx) { return static_cast<int>(raw[dy * w + dx]); };
    const int C = P(0, 0);
    o[1] = Store(AxialGreen(C, P, [&](int dy, int dx) { return P(dy, dx) - ((C + P(2 * dy, 2 * dx)) >> 1); }));
    o[K == kSiteR ? 2 : 0] = static_cast<uint8_t>(C);
  });
  auto chromaAtGreen = [&](auto kind, int r, int c) {
    constexpr BayerSite K = decltype(kind)::value;
    if (K == kSiteGr || K == kSiteGb) GreenSiteChroma<K>(at(r, c));
  };
  ForInterior(ctx, phase, chromaAtGreen);  // pass B
  // Pass C: green again at R and B sites from the new colour differences.
  ForInterior(ctx, phase, [&](auto kind, int r, int c) {
    constexpr BayerSite K = decltype(kind)::value;
    if (K == kSiteGr || K == kSiteGb) return;
    const Plane p = at(r, c);
    const int own = K == kSiteR ? 2 : 0;
    auto X = [&](int dy, int dx) { return static_cast<int>(p.px[dy * p.s + dx * 3 + own]); };
    auto G = [&](int dy, int dx) { return p.G(dy, dx); };
    p.px[1] = Store(AxialGreen(X(0, 0), G, [&](int dy, int dx) { return G(dy, dx) - X(dy, dx); }));
  });
  ForInterior(ctx, phase, chromaAtGreen);  // pass D
  // Pass E: the diagonal chroma at R and B sites, everything into the output.
  ForInterior(ctx, phase, [&](auto kind, int r, int c) {
    constexpr BayerSite K = decltype(kind)::value;
    const Plane p = at(r, c);
    uint8_t* o = ctx.Rgb + r * stride + static_cast<size_t>(c) * 3;
    o[0] = p.px[0];
    o[1] = p.px[1];
    o[2] = p.px[2];
    if (K == kSiteGr || K == kSiteGb) return;
    const int C = p.G(0, 0);
    const int other = K == kSiteR ? 0 : 2;
    auto X = [&](int dy, int dx) { return static_cast<int>(p.px[dy * p.s + dx * 3 + other]); };
    const int main = std::abs(p.G(-1, -1) - p.G(1, 1)) >> 1, anti = std::abs(p.G(-1, 1) - p.G(1, -1)) >> 1;
    const double wNW = Weight((std::abs(C - p.G(-2, -2)) >> 1) + main + 1);
    const double wSE = Weight((std::abs(C - p.G(2, 2)) >> 1) + main + 1);
    const double wNE = Weight((std::abs(C - p.G(-2, 2)) >> 1) + anti + 1);
    const double wSW = Weight((std::abs(C - p.G(2, -2)) >> 1) + anti + 1);
    const double sum = wNW * (p.G(-1, -1) - X(-1, -1)) + wSE * (p.G(1, 1) - X(1, 1)) + wNE * (p.G(-1, 1) - X(-1, 1)) +
                       wSW * (p.G(1, -1) - X(1, -1));
    o[other] = Store(C - sum / (wNW + wSE + wNE + wSW));
  });
}
