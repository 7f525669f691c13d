// The eight directional gradients of the variable-number-of-gradients methods around one
// interior site, read from its 5 x 5 window without mirroring.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/ip/demosaic/DemosaicSiteWalk.h"

// Direction order of every gradient array.
enum VngDirection { kN, kE, kS, kW, kNE, kSE, kSW, kNW, kDirectionCount };

// Samples of the window around a site: At(dx, dy) is column x + dx, row y + dy.
struct Window5 {
  const uint16_t* c;
  ptrdiff_t stride;
  int32_t At(int dx, int dy) const { return c[dy * stride + dx]; }
};

// The window is any type with At(dx, dy) (a site, or a lane of a row pass); always inlined, so
// that row loops built for a wider processor take the formulas in and widen them.
template <class W>
__attribute__((always_inline)) inline int32_t Full(const W& p, int ax, int ay, int bx, int by) {
  const int32_t d = p.At(ax, ay) - p.At(bx, by);
  return d < 0 ? -d : d;
}
template <class W>
__attribute__((always_inline)) inline int32_t Half(const W& p, int ax, int ay, int bx, int by) {
  return Full(p, ax, ay, bx, by) / 2;
}

// N, E, S and W: two full terms along the axis and four half terms beside it (every site kind).
template <class W>
__attribute__((always_inline)) inline void CardinalGradients(const W& p, int32_t g[kDirectionCount]) {
  g[kN] = Full(p, 0, -2, 0, 0) + Full(p, 0, -1, 0, 1) + Half(p, -1, -2, -1, 0) + Half(p, 1, -2, 1, 0) +
          Half(p, -1, -1, -1, 1) + Half(p, 1, -1, 1, 1);
  g[kE] = Full(p, 2, 0, 0, 0) + Full(p, 1, 0, -1, 0) + Half(p, 2, -1, 0, -1) + Half(p, 2, 1, 0, 1) +
          Half(p, 1, -1, -1, -1) + Half(p, 1, 1, -1, 1);
  g[kS] = Full(p, 0, 2, 0, 0) + Full(p, 0, 1, 0, -1) + Half(p, -1, 2, -1, 0) + Half(p, 1, 2, 1, 0) +
          Half(p, -1, 1, -1, -1) + Half(p, 1, 1, 1, -1);
  g[kW] = Full(p, -2, 0, 0, 0) + Full(p, -1, 0, 1, 0) + Half(p, -2, -1, 0, -1) + Half(p, -2, 1, 0, 1) +
          Half(p, -1, -1, 1, -1) + Half(p, -1, 1, 1, 1);
}

// Diagonals at an R or B site: two full terms and four half terms over the greens beside them.
template <class W>
__attribute__((always_inline)) inline void DiagonalGradientsRB(const W& p, int32_t g[kDirectionCount]) {
  g[kNE] = Full(p, 2, -2, 0, 0) + Full(p, 1, -1, -1, 1) + Half(p, 1, 0, 0, 1) + Half(p, 2, -1, 1, 0) +
           Half(p, 0, -1, -1, 0) + Half(p, 1, -2, 0, -1);
  g[kSE] = Full(p, 2, 2, 0, 0) + Full(p, 1, 1, -1, -1) + Half(p, 1, 2, 0, 1) + Half(p, 2, 1, 1, 0) +
           Half(p, 0, 1, -1, 0) + Half(p, 1, 0, 0, -1);
  g[kSW] = Full(p, -2, 2, 0, 0) + Full(p, -1, 1, 1, -1) + Half(p, -1, 2, 0, 1) + Half(p, 0, 1, 1, 0) +
           Half(p, -2, 1, -1, 0) + Half(p, -1, 0, 0, -1);
  g[kNW] = Full(p, -2, -2, 0, 0) + Full(p, -1, -1, 1, 1) + Half(p, -1, 0, 0, 1) + Half(p, 0, -1, 1, 0) +
           Half(p, -2, -1, -1, 0) + Half(p, -1, -2, 0, -1);
}

// Diagonals at a G site: four full terms each.
template <class W>
__attribute__((always_inline)) inline void DiagonalGradientsG(const W& p, int32_t g[kDirectionCount]) {
  g[kNE] = Full(p, 2, -2, 1, -1) + Full(p, 2, -1, 0, 1) + Full(p, 1, -1, 0, 0) + Full(p, 1, -2, -1, 0);
  g[kSE] = Full(p, 2, 2, 1, 1) + Full(p, 1, 2, -1, 0) + Full(p, 1, 1, 0, 0) + Full(p, 2, 1, 0, -1);
  g[kSW] = Full(p, -2, 2, -1, 1) + Full(p, -1, 2, 1, 0) + Full(p, -1, 1, 0, 0) + Full(p, -2, 1, 0, -1);
  g[kNW] = Full(p, -2, -2, -1, -1) + Full(p, -2, -1, 0, 1) + Full(p, -1, -1, 0, 0) + Full(p, -1, -2, 1, 0);
}

template <bool GreenSite, class W>
__attribute__((always_inline)) inline void VngGradients(const W& p, int32_t g[kDirectionCount]) {
  CardinalGradients(p, g);
  if (GreenSite) DiagonalGradientsG(p, g);
  else DiagonalGradientsRB(p, g);
}

__attribute__((always_inline)) inline int32_t Avg2(int32_t a, int32_t b) { return (a + b) >> 1; }
__attribute__((always_inline)) inline int32_t Avg4(int32_t a, int32_t b, int32_t c, int32_t d) { return (a + b + c + d) >> 2; }

// Offsets (dx, dy) of the diagonal neighbour of each diagonal direction.
constexpr int kDiagonalDx[kDirectionCount] = {0, 0, 0, 0, 1, 1, -1, -1};
constexpr int kDiagonalDy[kDirectionCount] = {0, 0, 0, 0, -1, 1, 1, -1};

// The own-colour term of each direction (two sites out; the diagonal neighbours at a G site).
template <bool GreenSite>
inline int32_t OwnTerm(const Window5& p, int d) {
  switch (d) {
    case kN: return p.At(0, -2);
    case kE: return p.At(2, 0);
    case kS: return p.At(0, 2);
    case kW: return p.At(-2, 0);
    default: return GreenSite ? p.At(kDiagonalDx[d], kDiagonalDy[d]) : p.At(2 * kDiagonalDx[d], 2 * kDiagonalDy[d]);
  }
}

template <bool GreenSite>
inline int32_t OwnSum(const Window5& p, const bool sel[kDirectionCount], bool halved) {
  const int32_t c = p.At(0, 0);
  int32_t sum = 0;
  for (int d = 0; d < kDirectionCount; ++d)
    if (sel[d]) sum += halved ? Avg2(OwnTerm<GreenSite>(p, d), c) : OwnTerm<GreenSite>(p, d);
  return sum;
}

// The sums of the two missing colours over the selected directions: at an R or B site green (A)
// and the opposite colour (B), at a G site the row colour (A) and the column colour (B). In
// refined mode a cardinal direction takes its opposite colour from the smoother of its two
// diagonal neighbours, corrected by the local slope where that diagonal is not selected.
template <bool GreenSite>
inline void VngColourSums(const Window5& p, const int32_t g[kDirectionCount], const bool sel[kDirectionCount],
                          bool refined, int32_t& sumA, int32_t& sumB) {
  // The candidate of a cardinal direction in refined mode: the smoother of its two diagonals.
  auto pick = [&](int first, int second) { return g[first] < g[second] ? first : second; };
  sumA = 0, sumB = 0;
  const int32_t c = p.At(0, 0);
  if (!GreenSite) {
    if (sel[kN]) {
      sumA += p.At(0, -1);
      if (refined) {
        const int d = pick(kNW, kNE), dx = kDiagonalDx[d];
        sumB += sel[d] ? p.At(dx, -1) : Clamp14(p.At(dx, -1) + p.At(0, -1) - Avg2(p.At(dx, -2), p.At(dx, 0)));
      } else {
        sumB += Avg2(p.At(-1, -1), p.At(1, -1));
      }
    }
    if (sel[kE]) {
      sumA += p.At(1, 0);
      if (refined) {
        const int d = pick(kNE, kSE), dy = kDiagonalDy[d];
        sumB += sel[d] ? p.At(1, dy) : Clamp14(p.At(1, dy) + p.At(1, 0) - Avg2(p.At(0, dy), p.At(2, dy)));
      } else {
        sumB += Avg2(p.At(1, -1), p.At(1, 1));
      }
    }
    if (sel[kS]) {
      sumA += p.At(0, 1);
      if (refined) {
        const int d = pick(kSW, kSE), dx = kDiagonalDx[d];
        sumB += sel[d] ? p.At(dx, 1) : Clamp14(p.At(dx, 1) + p.At(0, 1) - Avg2(p.At(dx, 0), p.At(dx, 2)));
      } else {
        sumB += Avg2(p.At(-1, 1), p.At(1, 1));
      }
    }
    if (sel[kW]) {
      sumA += p.At(-1, 0);
      if (refined) {
        const int d = pick(kNW, kSW), dy = kDiagonalDy[d];
        sumB += sel[d] ? p.At(-1, dy) : Clamp14(p.At(-1, dy) + p.At(-1, 0) - Avg2(p.At(-2, dy), p.At(0, dy)));
      } else {
        sumB += Avg2(p.At(-1, -1), p.At(-1, 1));
      }
    }
    if (sel[kNE]) sumA += Avg4(p.At(0, -1), p.At(2, -1), p.At(1, 0), p.At(1, -2)), sumB += p.At(1, -1);
    if (sel[kSE]) sumA += Avg4(p.At(0, 1), p.At(2, 1), p.At(1, 2), p.At(1, 0)), sumB += p.At(1, 1);
    if (sel[kSW]) sumA += Avg4(p.At(-2, 1), p.At(0, 1), p.At(-1, 2), p.At(-1, 0)), sumB += p.At(-1, 1);
    if (sel[kNW]) sumA += Avg4(p.At(-2, -1), p.At(0, -1), p.At(-1, 0), p.At(-1, -2)), sumB += p.At(-1, -1);
  } else {
    // A: the row colour (left and right neighbours), B: the column colour (above and below).
    if (sel[kN]) {
      sumB += p.At(0, -1);
      if (refined) {
        const int d = pick(kNW, kNE), dx = kDiagonalDx[d];
        const int32_t a = Avg2(p.At(dx, -2), p.At(dx, 0));
        sumA += sel[d] ? a : Clamp14(a + Avg2(p.At(0, -2), c) - p.At(dx, -1));
      } else {
        sumA += Avg4(p.At(1, 0), p.At(-1, 0), p.At(1, -2), p.At(-1, -2));
      }
    }
    if (sel[kE]) {
      sumA += p.At(1, 0);
      if (refined) {
        const int d = pick(kNE, kSE), dy = kDiagonalDy[d];
        const int32_t a = Avg2(p.At(0, dy), p.At(2, dy));
        sumB += sel[d] ? a : Clamp14(a + Avg2(p.At(2, 0), c) - p.At(1, dy));
      } else {
        sumB += Avg4(p.At(0, 1), p.At(2, 1), p.At(2, -1), p.At(0, -1));
      }
    }
    if (sel[kS]) {
      sumB += p.At(0, 1);
      if (refined) {
        const int d = pick(kSW, kSE), dx = kDiagonalDx[d];
        const int32_t a = Avg2(p.At(dx, 0), p.At(dx, 2));
        sumA += sel[d] ? a : Clamp14(a + Avg2(c, p.At(0, 2)) - p.At(dx, 1));
      } else {
        sumA += Avg4(p.At(-1, 2), p.At(1, 2), p.At(1, 0), p.At(-1, 0));
      }
    }
    if (sel[kW]) {
      sumA += p.At(-1, 0);
      if (refined) {
        const int d = pick(kNW, kSW), dy = kDiagonalDy[d];
        const int32_t a = Avg2(p.At(-2, dy), p.At(0, dy));
        sumB += sel[d] ? a : Clamp14(a + Avg2(p.At(-2, 0), c) - p.At(-1, dy));
      } else {
        sumB += Avg4(p.At(-2, 1), p.At(0, 1), p.At(0, -1), p.At(-2, -1));
      }
    }
    if (sel[kNE]) sumA += Avg2(p.At(1, -2), p.At(1, 0)), sumB += Avg2(p.At(2, -1), p.At(0, -1));
    if (sel[kSE]) sumA += Avg2(p.At(1, 0), p.At(1, 2)), sumB += Avg2(p.At(0, 1), p.At(2, 1));
    if (sel[kSW]) sumA += Avg2(p.At(-1, 0), p.At(-1, 2)), sumB += Avg2(p.At(-2, 1), p.At(0, 1));
    if (sel[kNW]) sumA += Avg2(p.At(-1, -2), p.At(-1, 0)), sumB += Avg2(p.At(-2, -1), p.At(0, -1));
  }
}
