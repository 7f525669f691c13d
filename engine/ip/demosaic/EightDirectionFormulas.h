// The formulas of methods 8 and 13 that their per-site forms and their row forms share. The window
// is any type with At(dx, dy): a site of the plane or a lane of a row pass. Always inlined, so that
// row loops built for a wider processor take them in and widen them.
#pragma once
#include <cstdint>

#include "engine/ip/demosaic/VngGradients.h"

#define EIGHT_DIRECTION_INLINE __attribute__((always_inline)) inline

namespace eightdirection {

// ---- Method 8's diagonal gradients.

// At an R or B site: two full terms plus a quarter of the four green pairs that straddle the site
// along the axis, shared by the two directions of that axis.
template <class W>
EIGHT_DIRECTION_INLINE void OppositeDiagonalsRB(const W& p, int32_t g[kDirectionCount]) {
  const int32_t q1 = (Full(p, 1, -2, -1, 0) + Full(p, 1, 0, -1, 2) + Full(p, 2, -1, 0, 1) + Full(p, 0, -1, -2, 1)) / 4;
  const int32_t q2 = (Full(p, 1, 0, -1, -2) + Full(p, 1, 2, -1, 0) + Full(p, 2, 1, 0, -1) + Full(p, 0, 1, -2, -1)) / 4;
  g[kNE] = Full(p, 2, -2, 0, 0) + Full(p, 1, -1, -1, 1) + q1;
  g[kSW] = Full(p, -2, 2, 0, 0) + Full(p, -1, 1, 1, -1) + q1;
  g[kSE] = Full(p, 2, 2, 0, 0) + Full(p, 1, 1, -1, -1) + q2;
  g[kNW] = Full(p, -2, -2, 0, 0) + Full(p, -1, -1, 1, 1) + q2;
}

// At a G site: one joint half term over two green pairs, two full terms.
template <class W>
EIGHT_DIRECTION_INLINE void OppositeDiagonalsG(const W& p, int32_t g[kDirectionCount]) {
  g[kNE] = (Full(p, 1, -1, -1, 1) + Full(p, 2, -2, 0, 0)) / 2 + Full(p, 2, -1, 0, 1) + Full(p, 1, -2, -1, 0);
  g[kSE] = (Full(p, 1, 1, -1, -1) + Full(p, 2, 2, 0, 0)) / 2 + Full(p, 1, 2, -1, 0) + Full(p, 2, 1, 0, -1);
  g[kSW] = (Full(p, -1, 1, 1, -1) + Full(p, -2, 2, 0, 0)) / 2 + Full(p, -1, 2, 1, 0) + Full(p, -2, 1, 0, -1);
  g[kNW] = (Full(p, -1, -1, 1, 1) + Full(p, -2, -2, 0, 0)) / 2 + Full(p, -2, -1, 0, 1) + Full(p, -1, -2, 1, 0);
}

template <bool GreenSite, class W>
EIGHT_DIRECTION_INLINE void OppositeThresholdGradients(const W& p, int32_t g[kDirectionCount]) {
  CardinalGradients(p, g);
  if (GreenSite) OppositeDiagonalsG(p, g);
  else OppositeDiagonalsRB(p, g);
}

// The order in which the smoothest direction is sought (the first of equals wins) and the
// direction whose gradient then sets the threshold.
constexpr int kScanOrder[kDirectionCount] = {kE, kW, kN, kS, kNE, kSW, kNW, kSE};
constexpr int kOpposite[kDirectionCount] = {kS, kW, kN, kE, kSW, kNW, kNE, kSE};

// ---- Method 13: every direction weighted by the inverse of its gradient, means in reals.

// A byte in any integer type (the row loops take 16-bit ones: a byte type in the loop would double
// its vector count and leave the rows of a small frame to the slower remainder loop).
template <class T>
EIGHT_DIRECTION_INLINE T RealByte(double v) {
  return v < 255 ? static_cast<T>(v) : T(255);
}

// The site's own colour and its two other values as bytes: at an R or B site green and the
// opposite colour, at a G site the row colour and the column colour.
template <bool GreenSite, class W, class T>
EIGHT_DIRECTION_INLINE void InverseGradientBytes(const W& p, T b[3]) {
  int32_t g[kDirectionCount];
  VngGradients<GreenSite>(p, g);
  double w[kDirectionCount];
  double wsum = 0;
#pragma GCC unroll 8
  for (int d = 0; d < kDirectionCount; ++d) {
    w[d] = 1.0 / (g[d] + 0.01);
    wsum += w[d];
  }
  const double k = 1.0 / (wsum * 64);
  const int32_t c = p.At(0, 0);
  auto P = [&](int dx, int dy) __attribute__((always_inline)) { return p.At(dx, dy); };
  // The own-colour term of each direction: two sites out, at a G site the diagonal neighbours.
  constexpr int kDiag = GreenSite ? 1 : 2;
  double own = 0;
  own += w[kN] * (c + P(0, -2));
  own += w[kE] * (c + P(2, 0));
  own += w[kS] * (c + P(0, 2));
  own += w[kW] * (c + P(-2, 0));
  own += w[kNE] * (c + P(kDiag, -kDiag));
  own += w[kSE] * (c + P(kDiag, kDiag));
  own += w[kSW] * (c + P(-kDiag, kDiag));
  own += w[kNW] * (c + P(-kDiag, -kDiag));
  b[0] = RealByte<T>(k * 0.5 * own);
  if (!GreenSite) {
    const double green = w[kN] * P(0, -1) + w[kE] * P(1, 0) + w[kS] * P(0, 1) + w[kW] * P(-1, 0) +
                         0.5 * (w[kNE] * (P(1, 0) + P(0, -1)) + w[kSE] * (P(1, 0) + P(0, 1)) +
                                w[kSW] * (P(-1, 0) + P(0, 1)) + w[kNW] * (P(-1, 0) + P(0, -1)));
    const double opposite = 0.5 * (w[kN] * (P(-1, -1) + P(1, -1)) + w[kE] * (P(1, -1) + P(1, 1)) +
                                   w[kS] * (P(-1, 1) + P(1, 1)) + w[kW] * (P(-1, -1) + P(-1, 1))) +
                            (w[kNE] * P(1, -1) + w[kSE] * P(1, 1) + w[kSW] * P(-1, 1) + w[kNW] * P(-1, -1));
    b[1] = RealByte<T>(k * green);
    b[2] = RealByte<T>(k * opposite);
  } else {
    const double row =
        w[kE] * P(1, 0) + w[kW] * P(-1, 0) +
        0.5 * (w[kN] * (P(-1, -2) + P(1, -2)) + w[kS] * (P(-1, 2) + P(1, 2)) + w[kNE] * (P(1, -2) + P(1, 0)) +
               w[kSE] * (P(1, 0) + P(1, 2)) + w[kSW] * (P(-1, 0) + P(-1, 2)) + w[kNW] * (P(-1, -2) + P(-1, 0)));
    const double column =
        w[kN] * P(0, -1) + w[kS] * P(0, 1) +
        0.5 * (w[kE] * (P(2, -1) + P(2, 1)) + w[kW] * (P(-2, -1) + P(-2, 1)) + w[kNE] * (P(0, -1) + P(2, -1)) +
               w[kSE] * (P(0, 1) + P(2, 1)) + w[kSW] * (P(-2, 1) + P(0, 1)) + w[kNW] * (P(-2, -1) + P(0, -1)));
    b[1] = RealByte<T>(k * row);
    b[2] = RealByte<T>(k * column);
  }
}

}  // namespace eightdirection
