#include "engine/ip/demosaic/MultiDirectionRows.h"

#include <cstdlib>

#include "engine/common/BayerSites.h"
#include "engine/ip/demosaic/DemosaicSiteWalk.h"
#include "engine/ip/demosaic/GreenRingRows.h"

namespace {

using sitelanes::Pick;

LANE_INLINE int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }

// The closer of two greens; their mean at equal closeness.
LANE_INLINE int32_t Closer(int32_t a, int32_t da, int32_t b, int32_t db) {
  return Pick(da < db, a, Pick(db < da, b, (a + b) >> 1));
}
// Of two greens, the one whose direction costs less; the closer one at equal cost.
LANE_INLINE int32_t Cheaper(int32_t costA, int32_t a, int32_t da, int32_t costB, int32_t b, int32_t db) {
  return Pick(costA < costB, a, Pick(costB < costA, b, Closer(a, da, b, db)));
}
// A non-negative sum over a count of 1 .. 4, each quotient a constant one.
LANE_INLINE int32_t MeanOf(int32_t sum, int32_t n) {
  return Pick(n == 1, sum, Pick(n == 2, sum >> 1, Pick(n == 3, sum / 3, sum >> 2)));
}

struct MultiDirectionKernel {
  // Green of columns x0 .. x1 - 1 of a core row: at an R or B site from the smoothest of four
  // directions (BlueSites: the row's R or B sites are blue), at a G site its sample.
  template <bool BlueSites>
  static LANE_INLINE void Greens(const uint16_t* const (&rows)[5], int32_t x0, int32_t x1, int32_t greenParity,
                                 uint8_t* __restrict out) {
    const uint16_t *u2r = rows[0], *u1r = rows[1], *cr = rows[2], *d1r = rows[3], *d2r = rows[4];
    for (int32_t x = x0; x < x1; ++x) {
      const int32_t c = cr[x];
      const int32_t gU = u1r[x], gD = d1r[x], gL = cr[x - 1], gR = cr[x + 1];
      const int32_t u2v = u2r[x], d2v = d2r[x], l2v = cr[x - 2], r2v = cr[x + 2];
      const int32_t u2 = std::abs(c - u2v), d2 = std::abs(c - d2v), l2 = std::abs(c - l2v), r2 = std::abs(c - r2v);
      const int32_t ul2v = u2r[x - 2], dr2v = d2r[x + 2], ur2v = u2r[x + 2], dl2v = d2r[x - 2];
      const int32_t ul2 = std::abs(c - ul2v), dr2 = std::abs(c - dr2v), ur2 = std::abs(c - ur2v),
                    dl2 = std::abs(c - dl2v);
      const int32_t dU = std::abs(c - gU), dD = std::abs(c - gD), dL = std::abs(c - gL), dR = std::abs(c - gR);
      const int32_t dv = std::abs(gU - gD), dh = std::abs(gL - gR);
      const int32_t up = dv + u2, down = dv + d2, left = dh + l2, right = dh + r2;

      const int32_t mV = (u2 + d2) / 4 + (std::abs(c - ((u2v + d2v) >> 1)) + dv) / 2;
      const int32_t mH = (r2 + l2) / 4 + (std::abs(c - ((l2v + r2v) >> 1)) + dh) / 2;
      const int32_t mF = std::abs(c - ((ul2v + dr2v) >> 1)) + (ul2 + dr2) / 4;
      const int32_t mR = std::abs(c - ((ur2v + dl2v) >> 1)) + (ur2 + dl2) / 4;
      const int32_t best = Min(Min(mV, mH), Min(mF, mR));
      const bool isV = mV == best, isH = mH == best, isF = mF == best, isR = mR == best;
      const int32_t count = isV + isH + isF + isR;
      const int32_t smoothAxis = Pick(dv < dh, (gU + gD) >> 1, Pick(dh < dv, (gL + gR) >> 1, (gU + gD + gL + gR) >> 2));

      // At equal sides a diagonal takes the closer green of the smoother axis, or the mean of the
      // nearest greens.
      const int32_t nearest = Min(Min(dU, dD), Min(dL, dR));
      const int32_t nearSum = Pick(dU == nearest, gU, 0) + Pick(dD == nearest, gD, 0) + Pick(dL == nearest, gL, 0) +
                              Pick(dR == nearest, gR, 0);
      const int32_t nearCount = (dU == nearest) + (dD == nearest) + (dL == nearest) + (dR == nearest);
      const int32_t tie = Pick(dv < dh, Closer(gU, dU, gD, dD),
                               Pick(dh < dv, Closer(gL, dL, gR, dR), MeanOf(nearSum, nearCount)));
      auto diagonal = [&](int32_t sideA, int32_t sideB, int32_t greenA, int32_t greenB) __attribute__((always_inline)) {
        return Pick(sideA < sideB, greenA, Pick(sideB < sideA, greenB, tie));
      };
      // The axial differences weigh fully beside an R site, by half beside a B site.
      const int32_t upperLeft = BlueSites ? ul2 + l2 / 2 + u2 / 2 : l2 + ul2 + u2;
      const int32_t lowerRight = BlueSites ? dr2 + r2 / 2 + d2 / 2 : r2 + dr2 + d2;
      const int32_t upperRight = r2 + ur2 + u2, lowerLeft = l2 + dl2 + d2;
      const int32_t falling = diagonal(upperLeft, lowerRight, Cheaper(up, gU, dU, left, gL, dL),
                                       Cheaper(right, gR, dR, down, gD, dD));
      const int32_t rising = diagonal(upperRight, lowerLeft, Cheaper(up, gU, dU, right, gR, dR),
                                      Cheaper(left, gL, dL, down, gD, dD));
      const int32_t sum = Pick(isV, Cheaper(u2, gU, dU, d2, gD, dD), 0) +
                          Pick(isH, Cheaper(l2, gL, dL, r2, gR, dR), 0) + Pick(isF, falling, 0) + Pick(isR, rising, 0);
      // One or two directions at the best measure: their mean; three or four: the smoother axis.
      const int32_t green = Pick(count >= 3, smoothAxis, Pick(count == 2, sum >> 1, sum));
      out[x] = static_cast<uint8_t>(Pick((x & 1) == greenParity, c >> 6, Clamp14(green) >> 6));
    }
  }

  // Red and blue of columns x0 .. x1 - 1 of row y from colour differences against the greens (bytes)
  // of rows y - 1 .. y + 1, with the green into the pixel. At a G site the row and column colours;
  // at an R or B site its own sample and the opposite colour along the smoother diagonal. In a row
  // holding red, the first value is red, else blue.
  template <bool RedRow>
  static LANE_INLINE void Colours(const uint16_t* const (&rows)[5], const uint8_t* const (&greens)[3], int32_t x0,
                                  int32_t x1, int32_t greenParity, uint8_t* __restrict o) {
    const uint16_t *pu = rows[1], *pc = rows[2], *pd = rows[3];
    const uint8_t *gu = greens[0], *gc = greens[1], *gd = greens[2];
    for (int32_t x = x0; x < x1; ++x) {
      const int32_t c = pc[x], t = gc[x] << 6;
      const int32_t row = c + ((pc[x - 1] - (gc[x - 1] << 6) + pc[x + 1] - (gc[x + 1] << 6)) >> 1);
      const int32_t column = c + ((pu[x] - (gu[x] << 6) + pd[x] - (gd[x] << 6)) >> 1);
      const int32_t a1 = pu[x - 1], a2 = pd[x + 1], b1 = pu[x + 1], b2 = pd[x - 1];
      const int32_t fa = a1 - (gu[x - 1] << 6) + a2 - (gd[x + 1] << 6);
      const int32_t fb = b1 - (gu[x + 1] << 6) + b2 - (gd[x - 1] << 6);
      const int32_t da = std::abs(a1 - a2), db = std::abs(b1 - b2);
      const int32_t ca = std::abs(c - ((a1 + a2) >> 1)), cb = std::abs(c - ((b1 + b2) >> 1));
      const int32_t alongA = t + (fa >> 1), alongB = t + (fb >> 1);
      const int32_t closer = Pick(ca < cb, alongA, Pick(cb < ca, alongB, t + ((fa + fb) >> 2)));
      const int32_t opposite = Pick(da < db, alongA, Pick(db < da, alongB, closer));
      const bool green = (x & 1) == greenParity;
      greenring::StorePixel<RedRow>(o, x, static_cast<uint8_t>(Pick(green, Clamp14(row) >> 6, c >> 6)),
                                    static_cast<uint8_t>(Clamp14(Pick(green, column, opposite)) >> 6), gc[x]);
    }
  }
};

}  // namespace

void MultiDirectionRows(const uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int phase,
                        uint8_t* out) {
  // Below AVX2 (no 32-bit absolute value, minimum or maximum in SSE2) the baseline build of the
  // green loop takes longer than the per-site pass.
  if (!HasAvx2()) return MultiDirectionReference(plane, width, height, topDown, phase, out);
  FillBilinearBorder(plane, width, height, topDown, phase, out, 2);
  if (width <= 4 || height <= 4) return;
  // The border band's greens come from its pixels.
  auto outer = [&](int32_t y, uint8_t* g, const uint8_t* o) {
    auto copy = [&](int32_t x) { g[x] = o[3 * static_cast<size_t>(x) + kOutG]; };
    if (y < 2 || y > height - 3) {
      for (int32_t x = 0; x < width; ++x) copy(x);
      return false;
    }
    copy(0), copy(1), copy(width - 2), copy(width - 1);
    return true;
  };
  greenring::RunGreenRing(plane, width, height, phase, OutputImage(out, width, height, topDown), 2,
                          greenring::LoopsOf<MultiDirectionKernel>(), outer);
}
