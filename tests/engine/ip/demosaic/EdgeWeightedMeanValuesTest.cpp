// Method 5 on small random planes in all four phases: every output byte against the edge-weighted
// means as written out for it, computed here on their own.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ip/demosaic/DemosaicEdgeWeighted.h"
#include "tests/engine/ip/demosaic/DemosaicFamilies.h"

namespace {

// The cast cuts the fraction off, so a quotient just under a whole number lands one lower.
int Cap(double v) { return v > 16383 ? 16383 : static_cast<int>(v); }

// Differences are squared slopes per pixel: a and b lie 2 apart (factor 1/4), a far sample and the
// opposite near one 4 apart (1/16). The 1 under the root keeps the weights finite on flat input.
int Mean2(int a, int b, int aFar, int bFar) {
  const double s = (a - b) * (a - b) * 0.25;
  const double wa = 1 / std::sqrt(1 + s + (aFar - b) * (aFar - b) * 0.0625);
  const double wb = 1 / std::sqrt(1 + s + (bFar - a) * (bFar - a) * 0.0625);
  return Cap((a * wa + b * wb) / (wa + wb));
}

// Near and far samples in the order NW, NE, SW, SE; the sums run SE, SW, NE, NW.
int Mean4(const int (&n)[4], const int (&f)[4]) {
  // Opposite corners share a term: NW with SE, NE with SW.
  const double s1 = (n[0] - n[3]) * (n[0] - n[3]) * 0.25, s2 = (n[1] - n[2]) * (n[1] - n[2]) * 0.25;
  const double w[4] = {1 / std::sqrt(1 + s1 + (f[0] - n[3]) * (f[0] - n[3]) * 0.0625),
                       1 / std::sqrt(1 + s2 + (f[1] - n[2]) * (f[1] - n[2]) * 0.0625),
                       1 / std::sqrt(1 + s2 + (f[2] - n[1]) * (f[2] - n[1]) * 0.0625),
                       1 / std::sqrt(1 + s1 + (f[3] - n[0]) * (f[3] - n[0]) * 0.0625)};
  // The order of the sums is part of the expected result: another order can round differently, and
  // Cap would turn that into a different integer.
  const double W = w[3] + w[2] + w[1] + w[0];
  const double A = w[3] * n[3] + w[2] * n[2] + w[1] * n[1] + w[0] * n[0];
  return Cap(A / W);
}

// The two green kinds are named by the colour found beside them in their row: red for GRrow, blue
// for GBrow.
enum Kind { R, GRrow, GBrow, B };

}  // namespace

TEST(EdgeWeightedMeanDemosaic, EveryByteFromTheMeansInEachPhase) {
  // Kinds at (even col, even row), (odd, even), (even, odd), (odd, odd) for phases 0 to 3.
  const Kind kinds[4][4] = {{R, GRrow, GBrow, B}, {GRrow, R, B, GBrow}, {B, GBrow, GRrow, R}, {GBrow, B, R, GRrow}};
  const DemosaicRoutine routines[4] = {DemosaicM5_RGGB, DemosaicM5_GRBG, DemosaicM5_BGGR, DemosaicM5_GBRG};
  // The means reach 3 samples out, so 4 is the smallest side on which a single reflection always
  // lands inside the frame.
  for (const auto& size : {std::make_pair(8, 8), std::make_pair(6, 4), std::make_pair(4, 10)})
    for (int phase = 0; phase < 4; ++phase) {
      const int w = size.first, h = size.second;
      const std::vector<uint16_t> plane = RandomPlane(w, h, 50 + phase + w, phase == 3 ? 4095 : 16383);
      const std::vector<uint8_t> out = RunDemosaic(routines[phase], plane, w, h);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          auto P = [&](int dx, int dy) {
            // Reflects about the edge sample without repeating it: -1 becomes 1 and n becomes n -
            // 2. This keeps the coordinate's parity, so a reflected sample has the colour of the
            // one it stands in for.
            auto mirror = [](int c, int n) { return c < 0 ? -c : (c > n - 1 ? 2 * (n - 1) - c : c); };
            return int(plane[size_t(mirror(y + dy, h)) * w + mirror(x + dx, w)]);
          };
          const int C = P(0, 0);
          const int Hm = Mean2(P(-1, 0), P(1, 0), P(-3, 0), P(3, 0));
          const int Vm = Mean2(P(0, -1), P(0, 1), P(0, -3), P(0, 3));
          const int Dm = Mean4({P(-1, -1), P(1, -1), P(-1, 1), P(1, 1)}, {P(-3, -3), P(3, -3), P(-3, 3), P(3, 3)});
          // The cross in the order N, W, E, S, which keeps opposite neighbours paired as Mean4
          // expects.
          const int Xm = Mean4({P(0, -1), P(-1, 0), P(1, 0), P(0, 1)}, {P(0, -3), P(-3, 0), P(3, 0), P(0, 3)});
          int red = 0, green = 0, blue = 0;
          switch (kinds[phase][(y & 1) * 2 + (x & 1)]) {
            case R: red = C, green = Xm, blue = Dm; break;
            case B: red = Dm, green = Xm, blue = C; break;
            case GRrow: red = Hm, green = C, blue = Vm; break;
            case GBrow: red = Vm, green = C, blue = Hm; break;
          }
          const uint8_t* px = PixelAt(out, w, y, x);
          ASSERT_EQ((std::vector<int>{px[0], px[1], px[2]}), (std::vector<int>{blue >> 6, green >> 6, red >> 6}))
              << "phase " << phase << " " << w << "x" << h << " at " << x << "," << y;
        }
    }
}
