// Smoothing along the direction in which the luma changes least, so edges stay sharp.
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/isp/DirectionalRows.h"
#include "engine/isp/IspSettings.h"
#include "engine/isp/IspStages.h"

namespace {

struct Limits : DirectionalLimits {
  bool paint;
};

// trunc(factor x limit), kept inside the integer range for any INI factor.
int ScaleLimit(double factor, int limit) {
  const double v = factor * limit;
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(v);
}

Limits ReadLimits(const std::string& prefix, const char* paintKey, int flatDefault, int busyDefault,
                  bool byQuality, int quality) {
  Limits l;
  l.flatV = ReadStageInt((prefix + "_A").c_str(), flatDefault);
  l.busyV = ReadStageInt((prefix + "_B").c_str(), busyDefault);
  l.flatH = ReadStageInt((prefix + "_C").c_str(), l.flatV);
  l.busyH = ReadStageInt((prefix + "_D").c_str(), l.busyV);
  l.paint = ReadCommonInt(paintKey, 0) != 0;
  if (byQuality && (quality & 255) < ReadStageInt("HQ", 0)) {
    const double factor = ReadStageReal("HG", 4.0);
    l.flatV = ScaleLimit(factor, l.flatV);
    l.flatH = ScaleLimit(factor, l.flatH);
  }
  return l;
}

// Activities of the first-difference stages on the 3 x 3 luma neighbourhood.
inline void FirstDifferences(const uint8_t* L, ptrdiff_t s, int& H, int& V) {
  auto at = [&](int dy, int dx) { return static_cast<int>(L[dy * s + dx]); };
  const int nw = at(-1, -1), n = at(-1, 0), ne = at(-1, 1), w = at(0, -1), c = at(0, 0), e = at(0, 1);
  const int sw = at(1, -1), so = at(1, 0), se = at(1, 1);
  H = std::abs(n - nw) + std::abs(n - ne) + std::abs(c - w) + std::abs(c - e) + std::abs(so - sw) + std::abs(so - se);
  V = std::abs(w - nw) + std::abs(w - sw) + std::abs(c - n) + std::abs(c - so) + std::abs(e - ne) + std::abs(e - se);
}

// Activities of the wide stage: second differences of three rows (columns) around each of the
// nine positions of the 3 x 3 centre, so inner second differences count several times.
inline void SecondDifferences(const uint8_t* L, ptrdiff_t s, int& H, int& V) {
  auto at = [&](int dy, int dx) { return static_cast<int>(L[dy * s + dx]); };
  auto horizontal = [&](int dy, int dx) { return std::abs(2 * at(dy, dx) - at(dy, dx - 1) - at(dy, dx + 1)); };
  auto vertical = [&](int dy, int dx) { return std::abs(2 * at(dy, dx) - at(dy - 1, dx) - at(dy + 1, dx)); };
  H = V = 0;
  for (int v = -1; v <= 1; ++v)
    for (int u = -1; u <= 1; ++u)
      for (int k = -1; k <= 1; ++k) {
        H += horizontal(v + k, u);
        V += vertical(v, u + k);
      }
}

// The per-pixel definition, kept as the reference of the row form and for the paint switch.
template <bool kWide>
void SmoothDirectionalReference(ISPContext& ctx, const Limits& limits) {
  const int border = kWide ? 2 : 1;
  const int w = ctx.Width, h = ctx.Height;
  if (ctx.Rgb == nullptr || w <= 2 * border || h <= 2 * border) return;
  const size_t pixels = static_cast<size_t>(w) * h, stride = static_cast<size_t>(w) * 3;
  const std::vector<uint8_t> copy(ctx.Rgb, ctx.Rgb + pixels * 3);
  std::vector<uint8_t> luma(pixels);
  for (size_t i = 0; i < pixels; ++i) luma[i] = static_cast<uint8_t>((copy[3 * i] + 2 * copy[3 * i + 1] + copy[3 * i + 2]) >> 2);

  for (int y = border; y < h - border; ++y) {
    const uint8_t* mid = copy.data() + static_cast<size_t>(y) * stride;
    const uint8_t* up = mid - stride;
    const uint8_t* down = mid + stride;
    uint8_t* out = ctx.Rgb + static_cast<size_t>(y) * stride;
    for (int x = border; x < w - border; ++x) {
      const uint8_t* L = &luma[static_cast<size_t>(y) * w + x];
      int H, V;
      if (kWide)
        SecondDifferences(L, w, H, V);
      else
        FirstDifferences(L, w, H, V);
      const DirectionalChoice choice = DecideDirection(limits, H, V);
      uint8_t* o = out + static_cast<size_t>(x) * 3;
      if (limits.paint) {
        o[0] = 0;
        o[1] = choice == DirectionalChoice::AlongRow ? 255 : 0;
        o[2] = choice == DirectionalChoice::AlongColumn ? 255 : 0;
        continue;
      }
      SmoothPixelAlong(choice, up, mid, down, static_cast<size_t>(x) * 3, o);
    }
  }
}

template <bool kWide>
void SmoothDirectional(ISPContext& ctx, const Limits& limits) {
  if (limits.paint)
    SmoothDirectionalReference<kWide>(ctx, limits);
  else
    SmoothDirectionalRows(ctx.Rgb, ctx.Width, ctx.Height, kWide, limits);
}

}  // namespace

// Stage 58.
void DirectionalSmoothH0(ISPContext& ctx, int quality) {
  SmoothDirectional<false>(ctx, ReadLimits("H0", "H", 32, 512, true, quality));
}

// Stage 76: the same with its own keys and paint switch.
void DirectionalSmoothH1(ISPContext& ctx, int quality) {
  SmoothDirectional<false>(ctx, ReadLimits("H1", "H1", 32, 512, true, quality));
}

// Stage 59: wider second-difference activities and higher limits, no quality.
void DirectionalSmoothWide(ISPContext& ctx) {
  SmoothDirectional<true>(ctx, ReadLimits("H0", "H", 64, 1024, false, 0));
}
