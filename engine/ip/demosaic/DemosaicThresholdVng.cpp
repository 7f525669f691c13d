/*
 * Interpolates each interior site from those of eight directions whose gradient falls below a
 * limit drawn from the smallest and largest gradient. A phase routine enters Run with its method's
 * parameter block; Run smooths the plane first for method 10, fills a two-site bilinear border,
 * then leaves the interior to ThresholdVngInteriorRows. The per-site operators here are walked by
 * the two Reference functions and share Extremes, Limit and OwnValue. Limit keeps at least one
 * direction selected, which the divisions by n rely on.
 */
#include "engine/ip/demosaic/DemosaicThresholdVng.h"

#include "engine/ip/demosaic/DemosaicParams.h"
#include "engine/ip/demosaic/PresmoothWavefront.h"
#include "engine/ip/demosaic/ThresholdVngRows.h"
#include "engine/ip/demosaic/VngGradients.h"

namespace {

// Gradients at the 16-pixel grid lines are damped by this factor (10 / 11), then truncated.
constexpr double kGridDamping = 0.9090909090909091;

// Method 10 also pre-smooths the plane.
using Variant = ThresholdVariant;
constexpr Variant kMethod12 = Variant::kDamped, kMethod2 = Variant::kPlain, kMethod10 = Variant::kSmoothedAnchor;

// The own colour of a site from its sample, the own-colour sum and the count of directions.
inline int32_t OwnValue(int32_t c, int32_t sumS, int32_t n, const DemosaicParams& prm, bool strict) {
  int32_t v;
  // With c 1000, sumS 2200 and n 2, mode 1 gives 3200 / 3 = 1066 and mode 2 the midpoint of c and
  // the direction mean, 4200 / 4 = 1050. Modes 3 and 4 give 1066 and 1100 but must still pass the
  // change test below. Other modes keep the sample.
  switch (prm.PH_CI_NR) {
    case 1: return (c + sumS) / (n + 1);
    case 2: return static_cast<int32_t>((int64_t(sumS) + int64_t(c) * n) / (2 * n));
    case 3: v = (c + sumS) / (n + 1); break;
    case 4: v = sumS / n; break;
    default: return c;
  }
  const int32_t change = v > c ? v - c : c - v;
  // Too large a change is rejected whole, not cut down to the limit. A change of exactly PH_CI_MS
  // returns c in the strict form and v in the other.
  return (strict ? change < prm.PH_CI_MS : change <= prm.PH_CI_MS) ? v : c;
}

// Smallest and largest of the eight gradients.
inline void Extremes(const int32_t g[kDirectionCount], int32_t& lo, int32_t& hi) {
  lo = hi = g[0];
  for (int d = 1; d < kDirectionCount; ++d) {
    if (g[d] < lo) lo = g[d];
    if (g[d] > hi) hi = g[d];
  }
}

// The limit below which a gradient selects its direction (without the smooth-region rule).
inline double Limit(const DemosaicParams& prm, int32_t lo, int32_t hi) {
  // With PH_CI_K1 1.8, PH_CI_K2 0.2, PH_CI_R 0, lo 100 and hi 600 the limit is 100 + 180 = 280.
  const double t = prm.PH_CI_K2 * (hi - lo) + prm.PH_CI_K1 * lo + prm.PH_CI_R;
  // Selection tests for strictly less, so a limit at or below lo would select nothing and leave n
  // at 0. The fallback still admits the directions equal to lo, as when all gradients are 0.
  return t > lo ? t : lo + 1.0;
}

// The three values of an interior site: own colour, then at an R or B site green and the
// opposite colour, at a G site the row colour and the column colour.
template <bool GreenSite, bool Damp, bool Strict, bool SmoothedAnchor>
inline void SiteValues(const Window5& p, int32_t x, int32_t y, const DemosaicParams& prm, int32_t v[3]) {
  int32_t g[kDirectionCount];
  VngGradients<GreenSite>(p, g);
  // Damping comes before the extremes, so it shifts the limit as well as the selection. Columns 0,
  // 1, 16, 17 and so on favour east and west, the same rows north and south; a gradient of 120
  // becomes 109.
  if (Damp) {
    if ((x & 15) < 2) {
      g[kE] = static_cast<int32_t>(g[kE] * kGridDamping);
      g[kW] = static_cast<int32_t>(g[kW] * kGridDamping);
    }
    if ((y & 15) < 2) {
      g[kN] = static_cast<int32_t>(g[kN] * kGridDamping);
      g[kS] = static_cast<int32_t>(g[kS] * kGridDamping);
    }
  }
  int32_t lo, hi;
  Extremes(g, lo, hi);
  double limit = Limit(prm, lo, hi);
  // The product is taken in 64 bits because a large setting could overflow 32. With PH_CI_FE 255
  // and lo 2 the test holds up to hi 510; with lo 0 it needs hi to be no more than 0.
  bool refined = int64_t(hi) <= int64_t(lo) * prm.PH_CI_FE;
  if (hi < prm.PH_CI_SR) {
    // A limit above the largest gradient selects all eight directions, so n is 8.
    limit = hi + 1.0;
    refined = hi == 0;
  }
  bool sel[kDirectionCount];
  int32_t n = 0;
  for (int d = 0; d < kDirectionCount; ++d) n += (sel[d] = g[d] < limit);

  const int32_t c = p.At(0, 0);
  const int32_t sumS = OwnSum<GreenSite>(p, sel, prm.PH_CI_NR == 4);
  int32_t sumA, sumB;
  VngColourSums<GreenSite>(p, g, sel, refined, sumA, sumB);
  const int32_t own = OwnValue(c, sumS, n, prm, Strict);
  // Method 10 builds the other two colours on the averaged own colour, the other methods on the
  // sample as read.
  const int32_t anchor = SmoothedAnchor ? own : c;
  v[0] = own;
  // The mean colour difference is added to the anchor: 8000 with n 2 and sumA - sumS 1000 gives
  // 8500. Near black or white the sum can leave the 14-bit range, hence the clamp.
  v[1] = Clamp14(anchor + (sumA - sumS) / n);
  v[2] = Clamp14(anchor + (sumB - sumS) / n);
}

template <int Phase, Variant V>
struct InteriorOp {
  static constexpr bool kDamp = V == kMethod12, kStrict = V == kMethod10, kSmoothed = V == kMethod10;
  const uint16_t* plane;
  int32_t width;
  OutputImage out;
  DemosaicParams prm;

  template <BayerSite S>
  void Site(int32_t x, int32_t y) {
    const Window5 p{plane + static_cast<size_t>(y) * width + x, width};
    int32_t v[3];
    SiteValues<IsGreenSite(S), kDamp, kStrict, kSmoothed>(p, x, y, prm, v);
    uint8_t* o = out.At(y, x);
    const uint8_t own = static_cast<uint8_t>(v[0] >> 6), a = static_cast<uint8_t>(v[1] >> 6),
                  b = static_cast<uint8_t>(v[2] >> 6);
    // The second value is green at an R or B site but the row colour at a G site, which is red at
    // Gr and blue at Gb.
    switch (S) {
      case kSiteR: o[kOutR] = own, o[kOutG] = a, o[kOutB] = b; break;
      case kSiteB: o[kOutB] = own, o[kOutG] = a, o[kOutR] = b; break;
      case kSiteGr: o[kOutG] = own, o[kOutR] = a, o[kOutB] = b; break;
      case kSiteGb: o[kOutG] = own, o[kOutB] = a, o[kOutR] = b; break;
    }
  }
};

// Method 10's pre-smoothing: each interior sample, in row order and in place, becomes the
// average of its own-colour terms along the selected directions.
struct PresmoothOp {
  uint16_t* plane;
  int32_t width;
  DemosaicParams prm;

  template <BayerSite S>
  void Site(int32_t x, int32_t y) {
    // Sites above and to the left in the window are already smoothed when this one is read, so the
    // walk order is part of the result; a second plane or another order would change the output.
    uint16_t* c = plane + static_cast<size_t>(y) * width + x;
    const Window5 p{c, width};
    int32_t g[kDirectionCount];
    VngGradients<IsGreenSite(S)>(p, g);
    int32_t lo, hi;
    Extremes(g, lo, hi);
    // Neither the grid damping nor the PH_CI_SR rule applies in this pass.
    const double limit = Limit(prm, lo, hi);
    bool sel[kDirectionCount];
    int32_t n = 0;
    for (int d = 0; d < kDirectionCount; ++d) n += (sel[d] = g[d] < limit);
    const int32_t sumS = OwnSum<IsGreenSite(S)>(p, sel, prm.PH_CI_NR == 4);
    *c = static_cast<uint16_t>(OwnValue(*c, sumS, n, prm, true));
  }
};

template <int Phase, Variant V>
void Run(uint16_t* plane, int32_t width, int32_t height, int32_t topDown, uint8_t* out, const DemosaicParams& block) {
  // The copy keeps one set of values for the whole frame, since the getters return references to
  // blocks that setters overwrite.
  const DemosaicParams prm = block;
  const bool interior = width > 4 && height > 4;
  // Smoothing rewrites the caller's plane and has to come before the border fill, so that border
  // and interior are computed from the same samples.
  if (V == kMethod10 && interior) PresmoothPlane(plane, width, height, Phase, prm);
  FillBilinearBorder(plane, width, height, topDown, Phase, out, 2);
  if (interior) ThresholdVngInteriorRows(plane, width, height, topDown, Phase, out, prm, V);
}

template <int Phase, Variant V>
void Interior(const uint16_t* plane, int32_t width, int32_t height, int32_t topDown, uint8_t* out,
              const DemosaicParams& prm) {
  InteriorOp<Phase, V> op{plane, width, OutputImage(out, width, height, topDown), prm};
  WalkSites<Phase>(op, 2, height - 3, 2, width - 3);
}

template <Variant V>
void InteriorOfPhase(const uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int phase, uint8_t* out,
                     const DemosaicParams& prm) {
  switch (phase) {
    case 0: return Interior<0, V>(plane, width, height, topDown, out, prm);
    case 1: return Interior<1, V>(plane, width, height, topDown, out, prm);
    case 2: return Interior<2, V>(plane, width, height, topDown, out, prm);
    default: return Interior<3, V>(plane, width, height, topDown, out, prm);
  }
}

// Each method reads its own parameter block.
template <int Phase, int Method>
void Demosaic(uint16_t* plane, int32_t width, int32_t height, int32_t topDown, uint8_t* out) {
  if (Method == 12) Run<Phase, kMethod12>(plane, width, height, topDown, out, DemosaicParams12());
  if (Method == 2) Run<Phase, kMethod2>(plane, width, height, topDown, out, DemosaicParams2());
  if (Method == 10) Run<Phase, kMethod10>(plane, width, height, topDown, out, DemosaicParams10());
}

}  // namespace

void ThresholdVngInteriorReference(const uint16_t* plane, int32_t width, int32_t height, int32_t topDown,
                                   int phase, uint8_t* out, const DemosaicParams& prm, ThresholdVariant variant) {
  // Writes interior sites only, and does not smooth for method 10: the caller supplies a plane
  // already smoothed, and the border has to be filled separately.
  switch (variant) {
    case kMethod12: return InteriorOfPhase<kMethod12>(plane, width, height, topDown, phase, out, prm);
    case kMethod2: return InteriorOfPhase<kMethod2>(plane, width, height, topDown, phase, out, prm);
    case kMethod10: return InteriorOfPhase<kMethod10>(plane, width, height, topDown, phase, out, prm);
  }
}

void PresmoothPlaneReference(uint16_t* plane, int32_t width, int32_t height, int phase, const DemosaicParams& prm) {
  PresmoothOp smooth{plane, width, prm};
  // On frames of four or fewer rows or columns the ranges are empty and the plane stays as it was.
  WithPhase(phase, [&](auto p) { WalkSites<decltype(p)::value>(smooth, 2, height - 3, 2, width - 3); });
}

QN_DEMOSAIC_PHASES(DemosaicM12, Demosaic, 12)
QN_DEMOSAIC_PHASES(DemosaicM2, Demosaic, 2)
QN_DEMOSAIC_PHASES(DemosaicM10, Demosaic, 10)
