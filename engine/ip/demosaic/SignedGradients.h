// The eight signed gradients of the colour-difference method, as magnitudes, around one interior
// site. The window is any type with At(dx, dy): a site of the plane or a lane of a row pass, so
// that both forms run the same formulas. Always inlined, so that row loops built for a wider
// processor take them in and widen them.
#pragma once
#include <cstdint>

#include "engine/ip/demosaic/VngGradients.h"

namespace signedgradients {

template <class W>
__attribute__((always_inline)) inline int32_t D(const W& p, int ax, int ay, int bx, int by) {
  return p.At(ax, ay) - p.At(bx, by);
}
template <class W>
__attribute__((always_inline)) inline int32_t H(const W& p, int ax, int ay, int bx, int by) {
  return D(p, ax, ay, bx, by) / 2;
}
__attribute__((always_inline)) inline int32_t Magnitude(int32_t v) { return v < 0 ? -v : v; }

template <bool GreenSite, class W>
__attribute__((always_inline)) inline void SignedGradients(const W& p, int32_t g[kDirectionCount]) {
  g[kN] = D(p, 0, -2, 0, 0) + D(p, 0, -1, 0, 1) + H(p, -1, -1, -1, 1) + H(p, 1, -1, 1, 1) + H(p, 1, -2, 1, 0) +
          H(p, -1, -2, -1, 0);
  g[kE] = D(p, 2, 0, 0, 0) + D(p, 1, 0, -1, 0) + H(p, 2, 1, 0, 1) + H(p, 1, 1, -1, 1) + H(p, 2, -1, 0, -1) +
          H(p, 1, -1, -1, -1);
  g[kS] = D(p, 0, 2, 0, 0) + D(p, 0, 1, 0, -1) + H(p, -1, 2, -1, 0) + H(p, 1, 2, 1, 0) + H(p, 1, 1, 1, -1) +
          H(p, -1, 1, -1, -1);
  g[kW] = D(p, -2, 0, 0, 0) + D(p, -1, 0, 1, 0) + H(p, -1, 1, 1, 1) + H(p, -2, 1, 0, 1) + H(p, -1, -1, 1, -1) +
          H(p, -2, -1, 0, -1);
  if (GreenSite) {
    g[kNE] = D(p, 2, -2, 0, 0) + D(p, 2, -1, 0, 1) + D(p, 1, -2, -1, 0);
    g[kSE] = D(p, 2, 2, 0, 0) + D(p, 1, 2, -1, 0) + D(p, 2, 1, 0, -1);
    g[kSW] = D(p, -2, 2, 0, 0) + D(p, -1, 2, 1, 0) + D(p, -2, 1, 0, -1);
    g[kNW] = D(p, -2, -2, 0, 0) + D(p, -2, -1, 0, 1) + D(p, -1, -2, 1, 0);
  } else {
    g[kNE] = D(p, 2, -2, 0, 0) + D(p, 1, -1, -1, 1) + H(p, 2, -1, 1, 0) + H(p, 1, 0, 0, 1) + H(p, 0, -1, -1, 0) +
             H(p, 1, -2, 0, -1);
    g[kSE] = D(p, 2, 2, 0, 0) + D(p, 1, 1, -1, -1) + H(p, 1, 2, 0, 1) + H(p, 2, 1, 1, 0) + H(p, 0, 1, -1, 0) +
             H(p, 1, 0, 0, -1);
    g[kSW] = D(p, -2, 2, 0, 0) + D(p, -1, 1, 1, -1) + H(p, -1, 2, 0, 1) + H(p, 0, 1, 1, 0) + H(p, -2, 1, -1, 0) +
             H(p, -1, 0, 0, -1);
    g[kNW] = D(p, -2, -2, 0, 0) + D(p, -1, -1, 1, 1) + H(p, -1, 0, 0, 1) + H(p, 0, -1, 1, 0) + H(p, -2, -1, -1, 0) +
             H(p, -1, -2, 0, -1);
  }
  for (int d = 0; d < kDirectionCount; ++d) g[d] = Magnitude(g[d]);
}

}  // namespace signedgradients
