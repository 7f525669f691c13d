/*
 * Turns a 14-bit Bayer plane into three colour bytes per pixel. Demosaic fills a two-site bilinear
 * band along the edges, then offers the interior to the row form; where that declines, or PerSite
 * is set, the interior is walked site by site. In that walk InteriorOp lays a 5 x 5 window over
 * the site, takes its own colour and the two others from the method's formula, and PlaceBytes
 * orders them by site kind. A site reads only the plane and writes only its own pixel, so the
 * interior may be visited in any order.
 */
#include "engine/ip/demosaic/DemosaicEightDirection.h"

#include "engine/ip/demosaic/EightDirectionFormulas.h"
#include "engine/ip/demosaic/EightDirectionRows.h"
#include "engine/ip/demosaic/SignedGradients.h"
#include "engine/ip/demosaic/VngGradients.h"

namespace {

// ---- Method 8: threshold = the gradient opposite the smoothest direction, plain averages.

using eightdirection::kOpposite;
using eightdirection::kScanOrder;

// v gets the own sample, then colour A, then colour B. At a red or blue site A is green and B the
// opposite colour; at a green site A is the colour of the row neighbours and B that of the column
// neighbours.
template <bool GreenSite>
inline void OppositeThresholdValues(const Window5& p, int32_t v[3]) {
  int32_t g[kDirectionCount];
  eightdirection::OppositeThresholdGradients<GreenSite>(p, g);
  int best = kScanOrder[0];
  // The strict comparison keeps the direction earliest in kScanOrder among equal gradients, and
  // with it decides whose opposite sets the threshold.
  for (int i = 1; i < kDirectionCount; ++i)
    if (g[kScanOrder[i]] < g[best]) best = kScanOrder[i];
  const int32_t t = g[kOpposite[best]];
  bool sel[kDirectionCount];
  int32_t n = 0;
  // The smallest gradient cannot exceed t, so its direction is selected, n is at least 1 and the
  // divisions at the end are defined.
  for (int d = 0; d < kDirectionCount; ++d) n += (sel[d] = g[d] <= t);

  // Opposite colour of a cardinal direction: the smoother diagonal neighbour when it lies below
  // the threshold, else the mean of both.
  auto candidate = [&](int d1, int d2) {
    // With g[d1] = 40, g[d2] = 90 and t = 60 the result is p1; with t = 40 the smoother one no
    // longer lies below t and both are averaged. Equal gradients take the second return, hence p2.
    const int32_t p1 = p.At(kDiagonalDx[d1], kDiagonalDy[d1]), p2 = p.At(kDiagonalDx[d2], kDiagonalDy[d2]);
    if (g[d1] < g[d2]) return g[d1] < t ? p1 : Avg2(p1, p2);
    return g[d2] < t ? p2 : Avg2(p1, p2);
  };
  int32_t sumA = 0, sumB = 0;
  if (!GreenSite) {
    if (sel[kN]) sumA += p.At(0, -1), sumB += candidate(kNW, kNE);
    if (sel[kE]) sumA += p.At(1, 0), sumB += candidate(kNE, kSE);
    if (sel[kS]) sumA += p.At(0, 1), sumB += candidate(kSW, kSE);
    if (sel[kW]) sumA += p.At(-1, 0), sumB += candidate(kNW, kSW);
    // A diagonal direction takes its green from the four green sites around the diagonal
    // neighbour, and the opposite colour from that neighbour itself.
    if (sel[kNE]) sumA += Avg4(p.At(2, -1), p.At(1, 0), p.At(0, -1), p.At(1, -2)), sumB += p.At(1, -1);
    if (sel[kSE]) sumA += Avg4(p.At(2, 1), p.At(1, 2), p.At(0, 1), p.At(1, 0)), sumB += p.At(1, 1);
    if (sel[kSW]) sumA += Avg4(p.At(0, 1), p.At(-1, 2), p.At(-2, 1), p.At(-1, 0)), sumB += p.At(-1, 1);
    if (sel[kNW]) sumA += Avg4(p.At(0, -1), p.At(-1, 0), p.At(-2, -1), p.At(-1, -2)), sumB += p.At(-1, -1);
  } else {
    // Around a green site the row colour lies in columns x - 1 and x + 1 on rows y - 2, y and y +
    // 2, the column colour in rows y - 1 and y + 1 on columns x - 2, x and x + 2. Each mean joins
    // the two samples bordering one quadrant.
    const int32_t xl = Avg2(p.At(-1, -2), p.At(-1, 0)), xr = Avg2(p.At(1, -2), p.At(1, 0));
    const int32_t xdl = Avg2(p.At(-1, 0), p.At(-1, 2)), xdr = Avg2(p.At(1, 0), p.At(1, 2));
    const int32_t yu = Avg2(p.At(0, -1), p.At(2, -1)), yd = Avg2(p.At(0, 1), p.At(2, 1));
    const int32_t yul = Avg2(p.At(-2, -1), p.At(0, -1)), ydl = Avg2(p.At(-2, 1), p.At(0, 1));
    if (sel[kN]) sumA += g[kNW] < g[kNE] ? xl : xr, sumB += p.At(0, -1);
    if (sel[kE]) sumA += p.At(1, 0), sumB += g[kNE] < g[kSE] ? yu : yd;
    if (sel[kS]) sumA += g[kSW] < g[kSE] ? xdl : xdr, sumB += p.At(0, 1);
    if (sel[kW]) sumA += p.At(-1, 0), sumB += g[kNW] < g[kSW] ? yul : ydl;
    if (sel[kNE]) sumA += xr, sumB += yu;
    if (sel[kSE]) sumA += xdr, sumB += yd;
    if (sel[kSW]) sumA += xdl, sumB += ydl;
    if (sel[kNW]) sumA += xl, sumB += yul;
  }
  v[0] = p.At(0, 0);
  v[1] = Clamp14(sumA / n);
  v[2] = Clamp14(sumB / n);
}

// ---- Method 9: signed gradients, fixed threshold, colour differences on a smoothed own colour.

using signedgradients::SignedGradients;

// Returns false where no direction is selected (a flat window): the site is then bilinear.
template <bool GreenSite>
inline bool ColourDifferenceValues(const Window5& p, int32_t v[3]) {
  int32_t g[kDirectionCount];
  SignedGradients<GreenSite>(p, g);
  int32_t lo = g[0], hi = g[0];
  for (int d = 1; d < kDirectionCount; ++d) lo = g[d] < lo ? g[d] : lo, hi = g[d] > hi ? g[d] : hi;
  // Gradients from 10 to 110 give t = 20 + 18 = 38. If all are 0, t is 0 too and the strict test
  // below selects none.
  const double t = 0.2 * (hi - lo) + 1.8 * lo;
  bool sel[kDirectionCount];
  int32_t n = 0;
  for (int d = 0; d < kDirectionCount; ++d) n += (sel[d] = g[d] < t);
  if (n == 0) return false;
  const int32_t sumS = OwnSum<GreenSite>(p, sel, false);
  int32_t sumA, sumB;
  VngColourSums<GreenSite>(p, g, sel, true, sumA, sumB);
  // The sample counts as one more estimate beside the n selected ones: sample 1000, n = 2 and sumS
  // = 2060 give own = 1020, and sumA = 2400 then gives 1020 + 340 / 2 = 1190.
  const int32_t own = (p.At(0, 0) + sumS) / (n + 1);
  v[0] = own;
  v[1] = Clamp14(own + (sumA - sumS) / n);
  v[2] = Clamp14(own + (sumB - sumS) / n);
  return true;
}

// Same order of colours in v as the two formulas above, so method 9 can fall back on it for a
// single site.
template <bool GreenSite>
inline void BilinearValues(const Window5& p, int32_t v[3]) {
  v[0] = p.At(0, 0);
  if (GreenSite) {
    v[1] = (p.At(-1, 0) + p.At(1, 0)) >> 1;
    v[2] = (p.At(0, -1) + p.At(0, 1)) >> 1;
  } else {
    v[1] = (p.At(0, -1) + p.At(0, 1) + p.At(-1, 0) + p.At(1, 0)) >> 2;
    v[2] = (p.At(-1, -1) + p.At(1, -1) + p.At(-1, 1) + p.At(1, 1)) >> 2;
  }
}

// Bytes of an interior site from its own colour and its two other values (see the site kinds).
template <BayerSite S>
inline void PlaceBytes(uint8_t* o, uint8_t own, uint8_t a, uint8_t b) {
  switch (S) {
    case kSiteR: o[kOutR] = own, o[kOutG] = a, o[kOutB] = b; break;
    case kSiteB: o[kOutB] = own, o[kOutG] = a, o[kOutR] = b; break;
    case kSiteGr: o[kOutG] = own, o[kOutR] = a, o[kOutB] = b; break;
    case kSiteGb: o[kOutG] = own, o[kOutB] = a, o[kOutR] = b; break;
  }
}

template <int Method>
struct InteriorOp {
  const uint16_t* plane;
  int32_t width;
  OutputImage out;

  template <BayerSite S>
  void Site(int32_t x, int32_t y) {
    const Window5 p{plane + static_cast<size_t>(y) * width + x, width};
    constexpr bool green = IsGreenSite(S);
    uint8_t* o = out.At(y, x);
    if (Method == 13) {
      // This formula yields finished bytes, so the shift from 14 to 8 bits further down must not
      // be applied to them.
      uint8_t b[3];
      eightdirection::InverseGradientBytes<green>(p, b);
      PlaceBytes<S>(o, b[0], b[1], b[2]);
      return;
    }
    int32_t v[3];
    if (Method == 8) OppositeThresholdValues<green>(p, v);
    else if (!ColourDifferenceValues<green>(p, v)) BilinearValues<green>(p, v);
    PlaceBytes<S>(o, static_cast<uint8_t>(v[0] >> 6), static_cast<uint8_t>(v[1] >> 6), static_cast<uint8_t>(v[2] >> 6));
  }
};

template <int Phase, int Method, bool PerSite = false>
void Demosaic(uint16_t* plane, int32_t width, int32_t height, int32_t topDown, uint8_t* out) {
  FillBilinearBorder(plane, width, height, topDown, Phase, out, 2);
  // The band is two sites wide on each side, so a frame of four or fewer rows or columns is
  // already complete.
  if (width <= 4 || height <= 4) return;
  if (!PerSite && EightDirectionInteriorRows(Method, plane, width, height, topDown, Phase, out)) return;
  InteriorOp<Method> op{plane, width, OutputImage(out, width, height, topDown)};
  // Both bounds are inclusive: a height of 5 leaves just row 2, whose window reaches rows 0 to 4.
  WalkSites<Phase>(op, 2, height - 3, 2, width - 3);
}

template <int Method>
void SiteBySite(uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int phase, uint8_t* out) {
  // Only the low two bits count, so phase 4 is treated as phase 0.
  switch (phase & 3) {
    case 0: return Demosaic<0, Method, true>(plane, width, height, topDown, out);
    case 1: return Demosaic<1, Method, true>(plane, width, height, topDown, out);
    case 2: return Demosaic<2, Method, true>(plane, width, height, topDown, out);
    default: return Demosaic<3, Method, true>(plane, width, height, topDown, out);
  }
}

}  // namespace

void EightDirectionPerSite(int method, uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int phase,
                           uint8_t* out) {
  // An empty frame must leave here, since the band is filled before Demosaic looks at the size.
  if (width <= 0 || height <= 0) return;
  if (method == 8) return SiteBySite<8>(plane, width, height, topDown, phase, out);
  if (method == 13) return SiteBySite<13>(plane, width, height, topDown, phase, out);
  SiteBySite<9>(plane, width, height, topDown, phase, out);
}

QN_DEMOSAIC_PHASES(DemosaicM8, Demosaic, 8)
QN_DEMOSAIC_PHASES(DemosaicM9, Demosaic, 9)
QN_DEMOSAIC_PHASES(DemosaicM13, Demosaic, 13)
