/*
 * Computes the output bytes of methods 8, 9 and 13 for one site at a time, in a form that can run
 * as lanes along a row. Each kernel is a stateless struct whose Site reads a window of the plane
 * and yields the own colour and two others; both outcomes of a choice that depends on samples are
 * computed and Pick keeps one. EightDirectionInteriorRows maps the method number to a kernel, and
 * RunKernel obtains the loops built from it and runs them over the plane.
 */
#include "engine/ip/demosaic/EightDirectionRows.h"

#include "engine/ip/demosaic/DemosaicSiteWalk.h"
#include "engine/ip/demosaic/EightDirectionFormulas.h"
#include "engine/ip/demosaic/SignedGradients.h"
#include "engine/ip/demosaic/SiteLaneRows.h"

namespace {

using sitelanes::Pick;

// Method 9: signed gradients, a fixed threshold, colour differences on a smoothed own colour.
struct ColourDifferenceKernel {
  // The method has no settings, but RunKernel creates a Params for every kernel and passes its
  // address on.
  struct Params {};

  // At a green site a is the row neighbours' colour and b the column neighbours'; at a red or blue
  // site a is green and b the opposite colour.
  template <bool GreenSite, class W>
  static LANE_INLINE void Site(const W& p, const Params&, uint16_t& ownByte, uint16_t& aByte,
                               uint16_t& bByte) {
    int32_t g[kDirectionCount];
    signedgradients::SignedGradients<GreenSite>(p, g);
    int32_t lo = g[0], hi = g[0];
    for (int d = 1; d < kDirectionCount; ++d) lo = g[d] < lo ? g[d] : lo, hi = g[d] > hi ? g[d] : hi;
    // With gradients from 100 to 600 the limit is 0.2 * 500 + 1.8 * 100 = 280, and only directions
    // below it are used.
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
    // The centre counts as one more sample, hence n + 1. With c 800, two directions and sumS 1640,
    // own is 2440 / 3 = 813.
    const int32_t own = static_cast<int32_t>(static_cast<float>(c + sumS) / static_cast<float>(n + 1));
    // Adds the mean difference between the other colour and the own colour to the smoothed own
    // value. With sumA 2000, sumS 1640 and n 2 the difference is 180, so 813 becomes 993.
    const int32_t va = Clamp14(own + static_cast<int32_t>(static_cast<float>(sumA - sumS) / count));
    const int32_t vb = Clamp14(own + static_cast<int32_t>(static_cast<float>(sumB - sumS) / count));
    // No direction selected (a flat window): bilinear.
    const int32_t la = GreenSite ? (p.At(-1, 0) + p.At(1, 0)) >> 1
                                 : (p.At(0, -1) + p.At(0, 1) + p.At(-1, 0) + p.At(1, 0)) >> 2;
    const int32_t lb = GreenSite ? (p.At(0, -1) + p.At(0, 1)) >> 1
                                 : (p.At(-1, -1) + p.At(1, -1) + p.At(-1, 1) + p.At(1, 1)) >> 2;
    // Both results exist by now, and a site without selected directions keeps the bilinear one.
    // Its count was set to 1 so that the unused quotient never divides by zero. The shift takes 14
    // bits to 8: 16383 >> 6 = 255.
    ownByte = static_cast<uint16_t>(Pick(n == 0, c, own) >> 6);
    aByte = static_cast<uint16_t>(Pick(n == 0, la, va) >> 6);
    bByte = static_cast<uint16_t>(Pick(n == 0, lb, vb) >> 6);
  }
};

// Method 8: the directions whose gradient does not exceed the one opposite the smoothest.
struct OppositeThresholdKernel {
  struct Params {};

  template <bool GreenSite, class W>
  static LANE_INLINE void Site(const W& p, const Params&, uint16_t& ownByte, uint16_t& aByte,
                               uint16_t& bByte) {
    using eightdirection::kOpposite;
    using eightdirection::kScanOrder;
    int32_t g[kDirectionCount];
    eightdirection::OppositeThresholdGradients<GreenSite>(p, g);
    // t follows the smoothest direction: whenever a new minimum is found, the gradient of its
    // kOpposite entry becomes the threshold.
    int32_t smoothest = g[kScanOrder[0]], t = g[kOpposite[kScanOrder[0]]];
    for (int i = 1; i < kDirectionCount; ++i) {
      // The strict comparison lets the earlier direction in scan order win a tie. The flag is
      // taken before smoothest changes, so both picks below act on the same decision.
      const bool smoother = g[kScanOrder[i]] < smoothest;
      smoothest = Pick(smoother, g[kScanOrder[i]], smoothest);
      t = Pick(smoother, g[kOpposite[kScanOrder[i]]], t);
    }
    bool sel[kDirectionCount];
    int32_t n = 0;
    // t is itself one of the gradients and so not below the minimum, which is why n is at least 1.
    // With a minimum of 40 and a partner of 90, every direction up to 90 is used.
    for (int d = 0; d < kDirectionCount; ++d) n += (sel[d] = g[d] <= t);
    // Holds, for each of the four straight directions, an estimate of the colour that its own line
    // of samples lacks; kN, kE, kS and kW must therefore index below 4.
    int32_t across[4];
    if (!GreenSite) {
      // The smoother diagonal neighbour where it lies below the threshold, else the mean of both.
      auto candidate = [&](int d1, int d2) __attribute__((always_inline)) {
        const int32_t p1 = p.At(kDiagonalDx[d1], kDiagonalDy[d1]), p2 = p.At(kDiagonalDx[d2], kDiagonalDy[d2]);
        const bool first = g[d1] < g[d2];
        // Gradients 30 and 80 with t 50 take the first neighbour; with t 30 the smoother one is
        // not below the threshold, so both are averaged. Equal gradients favour the second.
        return Pick(Pick(first, g[d1], g[d2]) < t, Pick(first, p1, p2), Avg2(p1, p2));
      };
      across[kN] = candidate(kNW, kNE), across[kE] = candidate(kNE, kSE);
      across[kS] = candidate(kSW, kSE), across[kW] = candidate(kNW, kSW);
    } else {
      // The smoother diagonal's column (north, south) or row (east, west) mean.
      across[kN] = Pick(g[kNW] < g[kNE], Avg2(p.At(-1, -2), p.At(-1, 0)), Avg2(p.At(1, -2), p.At(1, 0)));
      // East and west average the column colour along the row above or below, whereas north and
      // south average the row colour along a side column.
      across[kE] = Pick(g[kNE] < g[kSE], Avg2(p.At(0, -1), p.At(2, -1)), Avg2(p.At(0, 1), p.At(2, 1)));
      across[kS] = Pick(g[kSW] < g[kSE], Avg2(p.At(-1, 0), p.At(-1, 2)), Avg2(p.At(1, 0), p.At(1, 2)));
      across[kW] = Pick(g[kNW] < g[kSW], Avg2(p.At(-2, -1), p.At(0, -1)), Avg2(p.At(-2, 1), p.At(0, 1)));
    }
    int32_t sumA, sumB;
    sitelanes::LaneColourSums<GreenSite>(p, sel, across, sumA, sumB);
    // At least the smoothest direction is selected; sums below 2^17, counts up to 8: the
    // single-precision quotient truncates to the integer one.
    const float count = static_cast<float>(n);
    // The own sample passes through unsmoothed, unlike in method 9.
    ownByte = static_cast<uint16_t>(p.At(0, 0) >> 6);
    aByte = static_cast<uint16_t>(Clamp14(static_cast<int32_t>(static_cast<float>(sumA) / count)) >> 6);
    bByte = static_cast<uint16_t>(Clamp14(static_cast<int32_t>(static_cast<float>(sumB) / count)) >> 6);
  }
};

// Method 13: every direction weighted by the inverse of its gradient.
struct InverseGradientKernel {
  struct Params {};

  template <bool GreenSite, class W>
  static LANE_INLINE void Site(const W& p, const Params&, uint16_t& ownByte, uint16_t& aByte,
                               uint16_t& bByte) {
    // 16-bit elements make the shared formula work in the same type as the outputs.
    uint16_t b[3];
    eightdirection::InverseGradientBytes<GreenSite>(p, b);
    ownByte = b[0], aByte = b[1], bByte = b[2];
  }
};

template <class Kernel>
bool RunKernel(const uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int phase, uint8_t* out) {
  sitelanes::SiteLaneLoop loops[2][2];
  // Leaves before any output is written, so on false the caller can still produce these rows
  // another way.
  if (!sitelanes::ChooseLoops<Kernel>(loops)) return false;
  const typename Kernel::Params none;
  sitelanes::RunSiteLanes(plane, width, height, topDown, phase, out, loops, &none);
  return true;
}

}  // namespace

// False means that nothing was written to out, either because the method is not one of these three
// or because no loops could be chosen.
bool EightDirectionInteriorRows(int method, const uint16_t* plane, int32_t width, int32_t height, int32_t topDown,
                                int phase, uint8_t* out) {
  switch (method) {
    case 8: return RunKernel<OppositeThresholdKernel>(plane, width, height, topDown, phase, out);
    case 9: return RunKernel<ColourDifferenceKernel>(plane, width, height, topDown, phase, out);
    case 13: return RunKernel<InverseGradientKernel>(plane, width, height, topDown, phase, out);
    default: return false;
  }
}
