/*
 * Estimates a Bayer site's two missing colours by adding mean colour differences, taken over the
 * directions with low gradients, to a smoothed value of the site's own colour. The kernel computes
 * one site without branching. The entry function first picks the loops built from it, then runs
 * them over the frame.
 */
#include "engine/ip/demosaic/ColourDifferenceRows.h"

#include "engine/ip/demosaic/DemosaicSiteWalk.h"
#include "engine/ip/demosaic/SignedGradients.h"
#include "engine/ip/demosaic/SiteLaneRows.h"

namespace {

using sitelanes::LaneWindow;
using sitelanes::Pick;

struct ColourDifferenceKernel {
  struct Params {};

  template <bool GreenSite>
  static LANE_INLINE void Site(const LaneWindow& p, const Params&, uint16_t& ownByte, uint16_t& aByte,
                               uint16_t& bByte) {
    int32_t g[kDirectionCount];
    signedgradients::SignedGradients<GreenSite>(p, g);
    int32_t lo = g[0], hi = g[0];
    for (int d = 1; d < kDirectionCount; ++d) lo = g[d] < lo ? g[d] : lo, hi = g[d] > hi ? g[d] : hi;
    // With gradients from 100 to 600 the threshold is 0.2 * 500 + 180 = 280. If all are zero it is
    // zero too, and the strict comparison below selects nothing.
    const int32_t limit = sitelanes::IntegerLimit(0.2 * (hi - lo) + 1.8 * lo);
    bool sel[kDirectionCount];
    int32_t n = 0;
    for (int d = 0; d < kDirectionCount; ++d) n += (sel[d] = g[d] < limit);
    const int32_t c = p.At(0, 0);
    int32_t sumS, sumA, sumB;
    sitelanes::LaneSums<GreenSite>(p, g, sel, true, false, sumS, sumA, sumB);
    // Numerators below 2^18 and counts up to 9: the single-precision quotient truncates to the
    // integer one.
    const float count = static_cast<float>(Pick(n == 0, 1, n));
    const int32_t own = static_cast<int32_t>(static_cast<float>(c + sumS) / static_cast<float>(n + 1));
    // With c = 1000, n = 3, sumS = 3200 and sumA = 3600, own is 4200 / 4 = 1050 and va is 1050 +
    // 133 = 1183.
    const int32_t va = Clamp14(own + static_cast<int32_t>(static_cast<float>(sumA - sumS) / count));
    const int32_t vb = Clamp14(own + static_cast<int32_t>(static_cast<float>(sumB - sumS) / count));
    // No direction selected (a flat window): bilinear.
    const int32_t la = GreenSite ? (p.At(-1, 0) + p.At(1, 0)) >> 1
                                 : (p.At(0, -1) + p.At(0, 1) + p.At(-1, 0) + p.At(1, 0)) >> 2;
    const int32_t lb = GreenSite ? (p.At(0, -1) + p.At(0, 1)) >> 1
                                 : (p.At(-1, -1) + p.At(1, -1) + p.At(-1, 1) + p.At(1, 1)) >> 2;
    // Both results exist by now, so n == 0 only selects. The shift takes 14 bits to 8: 1183 gives
    // 18.
    ownByte = static_cast<uint16_t>(Pick(n == 0, c, own) >> 6);
    aByte = static_cast<uint16_t>(Pick(n == 0, la, va) >> 6);
    bByte = static_cast<uint16_t>(Pick(n == 0, lb, vb) >> 6);
  }
};

}  // namespace

bool ColourDifferenceInteriorRows(const uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int phase,
                                  uint8_t* out) {
  sitelanes::SiteLaneLoop loops[2];
  if (!sitelanes::ChooseLoops<ColourDifferenceKernel>(loops)) return false;
  const ColourDifferenceKernel::Params none;
  sitelanes::RunSiteLanes(plane, width, height, topDown, phase, out, loops, &none);
  return true;
}
