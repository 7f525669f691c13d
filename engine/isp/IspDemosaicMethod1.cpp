// Gradient-corrected linear interpolation (Malvar, He and Cutler) with fixed 5 x 5 integer kernels.
#include <cstddef>

#include "engine/common/BayerSites.h"
#include "engine/common/DemosaicRows.h"
#include "engine/isp/DemosaicStage.h"

namespace {

// Integer sums divided by 8 truncate toward zero, as C++ integer division does.
inline uint8_t Eighth(int32_t sum) { return ClampToByte(sum / 8); }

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

}  // namespace

void IspDemosaicMethod1(ISPContext& ctx) {
  const int w = ctx.Width, h = ctx.Height;
  if (ctx.Raw == nullptr || ctx.Rgb == nullptr || ctx.Info == nullptr || w < 5 || h < 5) return;
  if (!IsBayerPhase(ctx.Info->BayerPhase)) return;
  const int phase = ctx.Info->BayerPhase;
  const ptrdiff_t stride = w;
  for (int r = 2; r <= h - 3; ++r) {
    const uint8_t* raw = ctx.Raw + static_cast<size_t>(r) * w;
    uint8_t* out = ctx.Rgb + static_cast<size_t>(r) * w * 3;
    const BayerSite even = SiteAt(phase, r, 0), odd = SiteAt(phase, r, 1);
    for (int c = 2; c <= w - 3; ++c)
      InterpolateLinear5x5((c & 1) ? odd : even, raw + c, stride, out + static_cast<size_t>(c) * 3);
  }
}
