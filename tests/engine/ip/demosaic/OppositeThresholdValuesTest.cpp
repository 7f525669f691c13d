// Method 8 on small planes in all four phases: every byte against the border band's bilinear
// values and, inside, the eight gradients, the opposite-direction threshold and the direction
// terms as written out here from the method's description, on their own. Planes of few levels
// make equal gradients common, so that the tie rules are met.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/engine/ip/demosaic/DemosaicFamilies.h"

namespace {

// The site's own colour. The two green kinds differ in what lies beside them: GRrow has red to the
// left and right and blue above and below, and GBrow the reverse.
enum Kind { R, GRrow, GBrow, B };
// These values index g and the opposite table below, and the summing loop walks them as 0 to 7, so
// reordering them means reordering that table too.
enum Dir { N, E, S, W, NE, SE, SW, NW };

int Clamp(int v) { return v < 0 ? 0 : v > 16383 ? 16383 : v; }

// The three values (red, green, blue) of site (x, y).
void MethodEight(const std::vector<uint16_t>& plane, int w, int h, int x, int y, Kind kind, int rgb[3]) {
  // Reflects about the edge sample without repeating it: with n = 6, -1 becomes 1 and 6 becomes 4.
  // The parity of the coordinate survives, so a mirrored read lands on the colour that the pattern
  // would have had there.
  auto mirror = [](int c, int n) { return c < 0 ? -c : (c > n - 1 ? 2 * (n - 1) - c : c); };
  auto P = [&](int dx, int dy) { return int(plane[size_t(mirror(y + dy, h)) * w + mirror(x + dx, w)]); };
  auto full = [&](int ax, int ay, int bx, int by) { return std::abs(P(ax, ay) - P(bx, by)); };
  // Each difference is halved and truncated before it is summed: two differences of 3 add 1 + 1 =
  // 2, not 3.
  auto half = [&](int ax, int ay, int bx, int by) { return full(ax, ay, bx, by) / 2; };
  auto avg2 = [](int a, int b) { return (a + b) >> 1; };
  const int C = P(0, 0);
  const bool green = kind == GRrow || kind == GBrow;
  // Inside the band the method reads up to two samples away, so mirrored coordinates occur only in
  // this branch.
  if (x < 2 || x >= w - 2 || y < 2 || y >= h - 2) {  // the bilinear border band, in 14 bits
    if (green) {
      const int row = (P(-1, 0) + P(1, 0)) >> 1, column = (P(0, -1) + P(0, 1)) >> 1;
      rgb[1] = C;
      rgb[0] = kind == GRrow ? row : column;
      rgb[2] = kind == GRrow ? column : row;
    } else {
      const int g = (P(0, -1) + P(1, 0) + P(0, 1) + P(-1, 0)) >> 2;
      const int opposite = (P(-1, -1) + P(1, -1) + P(-1, 1) + P(1, 1)) >> 2;
      rgb[1] = g;
      rgb[kind == R ? 0 : 2] = C;
      rgb[kind == R ? 2 : 0] = opposite;
    }
    return;
  }
  int g[8];
  // A cardinal gradient takes two full differences in the site's own line and four halved ones in
  // the lines on either side. Opposite directions share the terms that straddle the site and
  // differ only in those reaching two samples out.
  g[N] = full(0, -2, 0, 0) + full(0, -1, 0, 1) + half(-1, -2, -1, 0) + half(1, -2, 1, 0) + half(-1, -1, -1, 1) +
         half(1, -1, 1, 1);
  g[E] = full(2, 0, 0, 0) + full(1, 0, -1, 0) + half(2, -1, 0, -1) + half(2, 1, 0, 1) + half(1, -1, -1, -1) +
         half(1, 1, -1, 1);
  g[S] = full(0, 2, 0, 0) + full(0, 1, 0, -1) + half(-1, 2, -1, 0) + half(1, 2, 1, 0) + half(-1, 1, -1, -1) +
         half(1, 1, 1, -1);
  g[W] = full(-2, 0, 0, 0) + full(-1, 0, 1, 0) + half(-2, -1, 0, -1) + half(-2, 1, 0, 1) + half(-1, -1, 1, -1) +
         half(-1, 1, 1, 1);
  if (!green) {
    // These four differences are summed first and divided once, so 1 + 1 + 1 + 1 gives 1, where
    // separate quarters would give 0. q1 runs along the rising diagonal and serves both NE and SW;
    // q2 does the same for SE and NW.
    const int q1 = (full(1, -2, -1, 0) + full(1, 0, -1, 2) + full(2, -1, 0, 1) + full(0, -1, -2, 1)) / 4;
    const int q2 = (full(1, 0, -1, -2) + full(1, 2, -1, 0) + full(2, 1, 0, -1) + full(0, 1, -2, -1)) / 4;
    g[NE] = full(2, -2, 0, 0) + full(1, -1, -1, 1) + q1;
    g[SW] = full(-2, 2, 0, 0) + full(-1, 1, 1, -1) + q1;
    g[SE] = full(2, 2, 0, 0) + full(1, 1, -1, -1) + q2;
    g[NW] = full(-2, -2, 0, 0) + full(-1, -1, 1, 1) + q2;
  } else {
    // At a green site the differences through the diagonal neighbours are green and count half,
    // while the two red or blue pairs beside them count in full.
    g[NE] = (full(1, -1, -1, 1) + full(2, -2, 0, 0)) / 2 + full(2, -1, 0, 1) + full(1, -2, -1, 0);
    g[SE] = (full(1, 1, -1, -1) + full(2, 2, 0, 0)) / 2 + full(1, 2, -1, 0) + full(2, 1, 0, -1);
    g[SW] = (full(-1, 1, 1, -1) + full(-2, 2, 0, 0)) / 2 + full(-1, 2, 1, 0) + full(-2, 1, 0, -1);
    g[NW] = (full(-1, -1, 1, 1) + full(-2, -2, 0, 0)) / 2 + full(-2, -1, 0, 1) + full(-1, -2, 1, 0);
  }
  // The smallest, first found in the order E, W, N, S, NE, SW, NW, SE; the threshold is its opposite.
  const Dir order[8] = {E, W, N, S, NE, SW, NW, SE};
  Dir smallest = E;
  // The strict comparison keeps the earlier direction on a tie: if N and W share the smallest
  // gradient, W is taken, and T becomes g[E] rather than g[S].
  for (Dir d : order)
    if (g[d] < g[smallest]) smallest = d;
  // Indexed by the value of Dir, not by the search order above.
  const Dir opposite[8] = {S, W, N, E, SW, NW, NE, SE};
  // T cannot be below the smallest gradient, so at least that direction and its opposite pass the
  // test in the loop, and n is not zero at the division.
  const int T = g[opposite[smallest]];
  int sumA = 0, sumB = 0, n = 0;  // R/B site: green, opposite colour; G site: row colour, column colour
  for (int d = 0; d < 8; ++d) {
    if (g[d] > T) continue;
    ++n;
    if (!green) {
      // The opposite colour of a cardinal direction from two diagonal candidates.
      auto candidate = [&](Dir d1, int x1, int y1, Dir d2, int x2, int y2) {
        // The smoother diagonal supplies its sample alone if its gradient is below T, otherwise
        // both are averaged. Equal gradients fall through to the second line, so argument order
        // matters: with g[NW] = g[NE] = 40 and T = 50, N takes the NE sample alone, and with T =
        // 40 it takes the mean.
        if (g[d1] < g[d2]) return g[d1] < T ? P(x1, y1) : avg2(P(x1, y1), P(x2, y2));
        return g[d2] < T ? P(x2, y2) : avg2(P(x1, y1), P(x2, y2));
      };
      switch (d) {
        case N:
          sumA += P(0, -1), sumB += candidate(NW, -1, -1, NE, 1, -1);
          break;
        case E:
          sumA += P(1, 0), sumB += candidate(NE, 1, -1, SE, 1, 1);
          break;
        case S:
          sumA += P(0, 1), sumB += candidate(SW, -1, 1, SE, 1, 1);
          break;
        case W:
          sumA += P(-1, 0), sumB += candidate(NW, -1, -1, SW, -1, 1);
          break;
        case NE:
          // Green for a diagonal is the mean of the four greens around the diagonal neighbour,
          // which itself holds the opposite colour.
          sumA += (P(2, -1) + P(1, 0) + P(0, -1) + P(1, -2)) >> 2, sumB += P(1, -1);
          break;
        case SE:
          sumA += (P(2, 1) + P(1, 2) + P(0, 1) + P(1, 0)) >> 2, sumB += P(1, 1);
          break;
        case SW:
          sumA += (P(0, 1) + P(-1, 2) + P(-2, 1) + P(-1, 0)) >> 2, sumB += P(-1, 1);
          break;
        case NW:
          sumA += (P(0, -1) + P(-1, 0) + P(-2, -1) + P(-1, -2)) >> 2, sumB += P(-1, -1);
          break;
      }
    } else {
      switch (d) {
        case N:
          // The row colour is absent from the site's own column, so it comes from the column on
          // the smoother side. Unlike at a red or blue site, a tie is not averaged: N and S then
          // take the right-hand column, E and W the lower row.
          sumA += g[NW] < g[NE] ? avg2(P(-1, -2), P(-1, 0)) : avg2(P(1, -2), P(1, 0));
          sumB += P(0, -1);
          break;
        case E:
          sumA += P(1, 0);
          sumB += g[NE] < g[SE] ? avg2(P(0, -1), P(2, -1)) : avg2(P(0, 1), P(2, 1));
          break;
        case S:
          sumA += g[SW] < g[SE] ? avg2(P(-1, 0), P(-1, 2)) : avg2(P(1, 0), P(1, 2));
          sumB += P(0, 1);
          break;
        case W:
          sumA += P(-1, 0);
          sumB += g[NW] < g[SW] ? avg2(P(-2, -1), P(0, -1)) : avg2(P(-2, 1), P(0, 1));
          break;
        case NE:
          sumA += avg2(P(1, -2), P(1, 0)), sumB += avg2(P(0, -1), P(2, -1));
          break;
        case SE:
          sumA += avg2(P(1, 0), P(1, 2)), sumB += avg2(P(0, 1), P(2, 1));
          break;
        case SW:
          sumA += avg2(P(-1, 0), P(-1, 2)), sumB += avg2(P(-2, 1), P(0, 1));
          break;
        case NW:
          sumA += avg2(P(-1, -2), P(-1, 0)), sumB += avg2(P(-2, -1), P(0, -1));
          break;
      }
    }
  }
  // The result is the plain mean of the direction values, and the site's own sample does not enter
  // it. The division truncates, so 100, 101 and 101 give 100.
  const int a = Clamp(sumA / n), b = Clamp(sumB / n);
  if (!green) {
    rgb[1] = a;
    rgb[kind == R ? 0 : 2] = C;
    rgb[kind == R ? 2 : 0] = b;
  } else {
    rgb[1] = C;
    rgb[0] = kind == GRrow ? a : b;
    rgb[2] = kind == GRrow ? b : a;
  }
}

}  // namespace

TEST(OppositeThresholdDemosaic, EveryByteFromTheGradientsAndTheOppositeThresholdInEachPhase) {
  // Each row lists one phase's 2x2 cell as top left, top right, bottom left, bottom right,
  // matching the index (y & 1) * 2 + (x & 1).
  const Kind kinds[4][4] = {{R, GRrow, GBrow, B}, {GRrow, R, B, GBrow}, {B, GBrow, GRrow, R}, {GBrow, B, R, GRrow}};
  // A 6x6 plane has a 2x2 interior, just enough for each of the four kinds to go through the
  // gradient path once.
  for (const auto& size : {std::make_pair(6, 6), std::make_pair(8, 8), std::make_pair(8, 6), std::make_pair(6, 8)})
    for (int phase = 0; phase < 4; ++phase)
      for (unsigned seed = 0; seed < 6; ++seed) {
        const int w = size.first, h = size.second;
        std::vector<uint16_t> plane = RandomPlane(w, h, 300 + seed * 31 + unsigned(phase * 7 + w + h), 16383);
        // Every other plane has three levels only: equal gradients, and ties in every rule.
        if (seed & 1)
          for (uint16_t& v : plane) v = uint16_t((v % 3) * 4096);
        const std::vector<uint8_t> out = RunDemosaic(Routine(8, phase), plane, w, h);
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            int rgb[3];
            MethodEight(plane, w, h, x, y, kinds[phase][(y & 1) * 2 + (x & 1)], rgb);
            const uint8_t* px = PixelAt(out, w, y, x);
            // The output stores blue first while rgb stores red first, hence the reversed indices.
            // The shift takes 14 bits to a byte: 16383 >> 6 is 255.
            ASSERT_EQ((std::vector<int>{px[0], px[1], px[2]}),
                      (std::vector<int>{rgb[2] >> 6, rgb[1] >> 6, rgb[0] >> 6}))
                << "phase " << phase << " " << w << "x" << h << " seed " << seed << " at " << x << "," << y;
          }
      }
}
