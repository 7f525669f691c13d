// Method 13 on small random planes in all four phases: every interior byte against the eight
// directional gradients, weights and estimates as written out for it, computed here on their own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "engine/ip/demosaic/DemosaicEightDirection.h"
#include "tests/engine/ip/demosaic/DemosaicFamilies.h"

namespace {

// Offset from the pixel under test: dx grows to the right and dy grows downwards, so north is dy =
// -1.
struct Tap {
  int dx, dy;
};
// One gradient term, the absolute difference of samples a and b. Each pair in the tables below
// sits on two sites of the same colour, so a term measures change in the scene and not the step
// between colour channels.
struct Term {
  Tap a, b;
};
using Terms = std::vector<Term>;

// Directions in the order N, E, S, W, NE, SE, SW, NW.
const Tap kStep[8] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
// Taps two apart along an axis share a colour in a 2x2 mosaic, whichever colour the centre has, so
// the cardinal tables serve all four kinds.
const Terms kCardinalFull[4] = {{{{0, -2}, {0, 0}}, {{0, -1}, {0, 1}}},
                                {{{2, 0}, {0, 0}}, {{1, 0}, {-1, 0}}},
                                {{{0, 2}, {0, 0}}, {{0, 1}, {0, -1}}},
                                {{{-2, 0}, {0, 0}}, {{-1, 0}, {1, 0}}}};
const Terms kCardinalHalf[4] = {
    {{{-1, -2}, {-1, 0}}, {{1, -2}, {1, 0}}, {{-1, -1}, {-1, 1}}, {{1, -1}, {1, 1}}},
    {{{2, -1}, {0, -1}}, {{2, 1}, {0, 1}}, {{1, -1}, {-1, -1}}, {{1, 1}, {-1, 1}}},
    {{{-1, 2}, {-1, 0}}, {{1, 2}, {1, 0}}, {{-1, 1}, {-1, -1}}, {{1, 1}, {1, -1}}},
    {{{-2, -1}, {0, -1}}, {{-2, 1}, {0, 1}}, {{-1, -1}, {1, -1}}, {{-1, 1}, {1, 1}}}};
const Terms kColourDiagonalFull[4] = {{{{2, -2}, {0, 0}}, {{1, -1}, {-1, 1}}},
                                      {{{2, 2}, {0, 0}}, {{1, 1}, {-1, -1}}},
                                      {{{-2, 2}, {0, 0}}, {{-1, 1}, {1, -1}}},
                                      {{{-2, -2}, {0, 0}}, {{-1, -1}, {1, 1}}}};
// For red and blue centres. Every tap has an odd dx + dy and so is green, and each pair lies one
// diagonal step apart in the direction being measured.
const Terms kColourDiagonalHalf[4] = {
    {{{1, 0}, {0, 1}}, {{2, -1}, {1, 0}}, {{0, -1}, {-1, 0}}, {{1, -2}, {0, -1}}},
    {{{1, 2}, {0, 1}}, {{2, 1}, {1, 0}}, {{0, 1}, {-1, 0}}, {{1, 0}, {0, -1}}},
    {{{-1, 2}, {0, 1}}, {{0, 1}, {1, 0}}, {{-2, 1}, {-1, 0}}, {{-1, 0}, {0, -1}}},
    {{{-1, 0}, {0, 1}}, {{0, -1}, {1, 0}}, {{-2, -1}, {-1, 0}}, {{-1, -2}, {0, -1}}}};
// For green centres, where an even dx + dy is green too. All four terms count in full, so there is
// no halved table to go with this one.
const Terms kGreenDiagonalFull[4] = {{{{2, -2}, {1, -1}}, {{2, -1}, {0, 1}}, {{1, -1}, {0, 0}}, {{1, -2}, {-1, 0}}},
                                     {{{2, 2}, {1, 1}}, {{1, 2}, {-1, 0}}, {{1, 1}, {0, 0}}, {{2, 1}, {0, -1}}},
                                     {{{-2, 2}, {-1, 1}}, {{-1, 2}, {1, 0}}, {{-1, 1}, {0, 0}}, {{-2, 1}, {0, -1}}},
                                     {{{-2, -2}, {-1, -1}}, {{-2, -1}, {0, 1}}, {{-1, -1}, {0, 0}}, {{-1, -2}, {1, 0}}}};

// Colour at the centre. The two greens are kept apart because GRrow has red to its left and right
// and blue above and below, while GBrow has the reverse.
enum Kind { R, GRrow, GBrow, B };

// Drops the fraction instead of rounding, so 254.9 gives 254.
int Byte(double v) { return v < 255 ? static_cast<int>(v) : 255; }

}  // namespace

TEST(InverseGradientDemosaic, EveryInteriorByteFromTheWeightedDirectionsInEachPhase) {
  // Each row lists one 2x2 cell as top left, top right, bottom left, bottom right, in the same
  // phase order as routines. Phase 1 at x = 3, y = 2 has index 0 * 2 + 1 and is R.
  const Kind kinds[4][4] = {{R, GRrow, GBrow, B}, {GRrow, R, B, GBrow}, {B, GBrow, GRrow, R}, {GBrow, B, R, GRrow}};
  const DemosaicRoutine routines[4] = {DemosaicM13_RGGB, DemosaicM13_GRBG, DemosaicM13_BGGR, DemosaicM13_GBRG};
  for (const auto& size : {std::make_pair(9, 9), std::make_pair(8, 10)})
    for (int phase = 0; phase < 4; ++phase) {
      const int w = size.first, h = size.second;
      const std::vector<uint16_t> plane = RandomPlane(w, h, 70 + phase + w, phase == 2 ? 2047 : 16383);
      const std::vector<uint8_t> out = RunDemosaic(routines[phase], plane, w, h);
      // Taps reach two samples out, so a border of two is left out. The 9x9 plane has 25 pixels to
      // check and the 8x10 plane has 24.
      for (int y = 2; y <= h - 3; ++y)
        for (int x = 2; x <= w - 3; ++x) {
          auto P = [&](int dx, int dy) { return double(plane[size_t(y + dy) * w + x + dx]); };
          // Gradients stay in integers so that the halving below truncates; P gives doubles for
          // the estimates.
          auto sample = [&](Tap t) { return int(plane[size_t(y + t.dy) * w + x + t.dx]); };
          const Kind kind = kinds[phase][(y & 1) * 2 + (x & 1)];
          const bool green = kind == GRrow || kind == GBrow;
          double wt[8], wsum = 0;
          for (int d = 0; d < 8; ++d) {
            int g = 0;
            const Terms& full = d < 4 ? kCardinalFull[d] : (green ? kGreenDiagonalFull : kColourDiagonalFull)[d - 4];
            for (const Term& t : full) g += std::abs(sample(t.a) - sample(t.b));
            // Each term is halved and truncated before it is added: two differences of 5 add 2 + 2
            // = 4, not 5. Halving the total would give other weights.
            if (d < 4 || !green)
              for (const Term& t : d < 4 ? kCardinalHalf[d] : kColourDiagonalHalf[d - 4])
                g += std::abs(sample(t.a) - sample(t.b)) / 2;
            // The 0.01 keeps a flat direction finite. A gradient of 0 weighs 100 and a gradient of
            // 1 about 0.99, so flat directions dominate.
            wt[d] = 1 / (g + 0.01);
            wsum += wt[d];
          }
          // Normalises the weights and divides by 64 in one factor, which brings 14-bit samples
          // down to bytes: 16383 / 64 is just under 256.
          const double k = 1 / (wsum * 64), C = P(0, 0);
          const double &wN = wt[0], &wE = wt[1], &wS = wt[2], &wW = wt[3], &wNE = wt[4], &wSE = wt[5], &wSW = wt[6],
                       &wNW = wt[7];
          double own = 0, red = 0, blue = 0;
          if (!green) {
            double sum = 0, card = 0, diag = 0;
            // Two steps in any direction land on the centre's own colour. Each direction
            // contributes a pair, hence the 0.5 in the next statement.
            for (int d = 0; d < 8; ++d) sum += wt[d] * (C + P(2 * kStep[d].dx, 2 * kStep[d].dy));
            own = k * 0.5 * sum;
            for (int d = 0; d < 4; ++d) card += wt[d] * P(kStep[d].dx, kStep[d].dy);
            // A diagonal neighbour of a red or blue centre is not green, so the two greens
            // flanking that diagonal stand in for it; NE uses (1, 0) and (0, -1).
            for (int d = 4; d < 8; ++d) diag += wt[d] * (P(kStep[d].dx, 0) + P(0, kStep[d].dy));
            const double g = k * (card + 0.5 * diag);
            double opposite = 0;
            for (int d = 4; d < 8; ++d) opposite += wt[d] * P(kStep[d].dx, kStep[d].dy);
            // The opposite colour sits only on the diagonals at distance one. Diagonal directions
            // read it directly, and cardinal ones average the two corners on their side.
            const double opp = k * (0.5 * (wN * (P(-1, -1) + P(1, -1)) + wE * (P(1, -1) + P(1, 1)) +
                                           wS * (P(-1, 1) + P(1, 1)) + wW * (P(-1, -1) + P(-1, 1))) +
                                    opposite);
            red = kind == R ? own : opp;
            blue = kind == R ? opp : own;
            // From here own holds green, as the final comparison expects. This has to follow the
            // red and blue assignments, which still need the centre colour's estimate.
            own = g;
          } else {
            double sum = 0;
            for (int d = 0; d < 8; ++d) {
              // From a green centre the diagonal neighbour is already green, while a cardinal
              // direction must go two steps to reach green.
              const int m = d < 4 ? 2 : 1;
              sum += wt[d] * (C + P(m * kStep[d].dx, m * kStep[d].dy));
            }
            const double g = k * 0.5 * sum;
            // Estimate of the colour sharing the centre's row. East and west read it directly; the
            // other six directions average the two nearest such sites on their side, so north
            // takes (-1, -2) and (1, -2).
            const double row =
                k * (wE * P(1, 0) + wW * P(-1, 0) +
                     0.5 * (wN * (P(-1, -2) + P(1, -2)) + wS * (P(-1, 2) + P(1, 2)) + wNE * (P(1, -2) + P(1, 0)) +
                            wSE * (P(1, 0) + P(1, 2)) + wSW * (P(-1, 0) + P(-1, 2)) + wNW * (P(-1, -2) + P(-1, 0))));
            // The same scheme with the axes swapped, for the colour above and below the centre.
            const double column =
                k * (wN * P(0, -1) + wS * P(0, 1) +
                     0.5 * (wE * (P(2, -1) + P(2, 1)) + wW * (P(-2, -1) + P(-2, 1)) + wNE * (P(0, -1) + P(2, -1)) +
                            wSE * (P(0, 1) + P(2, 1)) + wSW * (P(-2, 1) + P(0, 1)) + wNW * (P(-2, -1) + P(0, -1))));
            red = kind == GRrow ? row : column;
            blue = kind == GRrow ? column : row;
            own = g;
          }
          const uint8_t* px = PixelAt(out, w, y, x);
          // Bytes are compared in the order blue, green, red with no tolerance. Since Byte
          // truncates, a tiny floating-point difference next to a whole number is enough to change
          // the result, so the order of arithmetic above matters.
          ASSERT_EQ((std::vector<int>{px[0], px[1], px[2]}), (std::vector<int>{Byte(blue), Byte(own), Byte(red)}))
              << "phase " << phase << " " << w << "x" << h << " at " << x << "," << y;
        }
    }
}
