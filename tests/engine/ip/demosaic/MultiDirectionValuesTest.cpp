// Method 3 on small planes in all four phases: every byte against the border band's bilinear
// values, the four direction measures, the proposals and their averaging (two proposals 101 and
// 104 give 102; three or four give the smoother pair's mean) and the colour differences, as
// written out here from the method's description, on their own. Planes of few levels make equal
// measures, costs and sides common.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "tests/engine/ip/demosaic/DemosaicFamilies.h"

namespace {

int Clamp(int v) { return v < 0 ? 0 : v > 16383 ? 16383 : v; }

// Top-down B, G, R bytes of the method. colour(y, x): 0 red, 1 green, 2 blue.
std::vector<uint8_t> MethodThree(const std::vector<uint16_t>& plane, int w, int h, int phase) {
  static const int kCell[4][2][2] = {{{0, 1}, {1, 2}}, {{1, 0}, {2, 1}}, {{2, 1}, {1, 0}}, {{1, 2}, {0, 1}}};
  auto colour = [&](int y, int x) { return kCell[phase][y & 1][x & 1]; };
  auto mirror = [](int c, int n) { return c < 0 ? -c : (c > n - 1 ? 2 * (n - 1) - c : c); };
  auto P = [&](int y, int x) { return int(plane[size_t(mirror(y, h)) * w + mirror(x, w)]); };
  std::vector<uint8_t> out(size_t(w) * h * 3);
  auto byte = [&](int y, int x, int k) -> uint8_t& { return out[(size_t(y) * w + x) * 3 + size_t(2 - k)]; };
  auto G = [&](int y, int x) { return int(byte(y, x, 1)) * 64; };
  const bool core = w > 4 && h > 4;
  // Border band: bilinear.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (core && y >= 2 && y <= h - 3 && x >= 2 && x <= w - 3) continue;
      const int k = colour(y, x);
      byte(y, x, k) = uint8_t(P(y, x) >> 6);
      if (k == 1) {
        byte(y, x, colour(y, x + 1)) = uint8_t((P(y, x - 1) + P(y, x + 1)) >> 7);
        byte(y, x, colour(y + 1, x)) = uint8_t((P(y - 1, x) + P(y + 1, x)) >> 7);
      } else {
        byte(y, x, 1) = uint8_t((P(y - 1, x) + P(y + 1, x) + P(y, x - 1) + P(y, x + 1)) >> 8);
        byte(y, x, 2 - k) = uint8_t((P(y - 1, x - 1) + P(y - 1, x + 1) + P(y + 1, x - 1) + P(y + 1, x + 1)) >> 8);
      }
    }
  if (!core) return out;
  // Green of the core.
  for (int y = 2; y <= h - 3; ++y)
    for (int x = 2; x <= w - 3; ++x) {
      if (colour(y, x) == 1) {
        byte(y, x, 1) = uint8_t(P(y, x) >> 6);
        continue;
      }
      const bool redSite = colour(y, x) == 0;
      const int c = P(y, x), gU = P(y - 1, x), gD = P(y + 1, x), gL = P(y, x - 1), gR = P(y, x + 1);
      const int U2 = P(y - 2, x), D2 = P(y + 2, x), L2 = P(y, x - 2), R2 = P(y, x + 2);
      const int UL2 = P(y - 2, x - 2), DR2 = P(y + 2, x + 2), UR2 = P(y - 2, x + 2), DL2 = P(y + 2, x - 2);
      const int Dv = std::abs(gU - gD), Dh = std::abs(gL - gR);
      auto closer = [&](int a, int b) {
        const int da = std::abs(c - a), db = std::abs(c - b);
        return da < db ? a : db < da ? b : (a + b) >> 1;
      };
      auto nearestMean = [&] {
        const int d[4] = {std::abs(c - gU), std::abs(c - gD), std::abs(c - gL), std::abs(c - gR)};
        const int g[4] = {gU, gD, gL, gR};
        const int m = std::min(std::min(d[0], d[1]), std::min(d[2], d[3]));
        int sum = 0, n = 0;
        for (int i = 0; i < 4; ++i)
          if (d[i] == m) sum += g[i], ++n;
        return sum / n;
      };
      auto sidesEqual = [&] { return Dv < Dh ? closer(gU, gD) : Dh < Dv ? closer(gL, gR) : nearestMean(); };
      auto pick = [&](int costA, int a, int costB, int b) {
        return costA < costB ? a : costB < costA ? b : closer(a, b);
      };
      const int up = Dv + std::abs(c - U2), down = Dv + std::abs(c - D2);
      const int left = Dh + std::abs(c - L2), right = Dh + std::abs(c - R2);
      const int m[4] = {(std::abs(c - U2) + std::abs(c - D2)) / 4 + (std::abs(c - ((U2 + D2) >> 1)) + Dv) / 2,
                        (std::abs(c - R2) + std::abs(c - L2)) / 4 + (std::abs(c - ((L2 + R2) >> 1)) + Dh) / 2,
                        std::abs(c - ((UL2 + DR2) >> 1)) + (std::abs(c - UL2) + std::abs(c - DR2)) / 4,
                        std::abs(c - ((UR2 + DL2) >> 1)) + (std::abs(c - UR2) + std::abs(c - DL2)) / 4};
      const int smallest = std::min(std::min(m[0], m[1]), std::min(m[2], m[3]));
      int proposals[4], n = 0;
      if (m[0] == smallest) proposals[n++] = pick(std::abs(c - U2), gU, std::abs(c - D2), gD);
      if (m[1] == smallest) proposals[n++] = pick(std::abs(c - L2), gL, std::abs(c - R2), gR);
      if (m[2] == smallest) {
        const int upperLeft = redSite ? std::abs(c - L2) + std::abs(c - UL2) + std::abs(c - U2)
                                      : std::abs(c - UL2) + std::abs(c - L2) / 2 + std::abs(c - U2) / 2;
        const int lowerRight = redSite ? std::abs(c - R2) + std::abs(c - DR2) + std::abs(c - D2)
                                       : std::abs(c - DR2) + std::abs(c - R2) / 2 + std::abs(c - D2) / 2;
        proposals[n++] = upperLeft < lowerRight   ? pick(up, gU, left, gL)
                         : lowerRight < upperLeft ? pick(right, gR, down, gD)
                                                  : sidesEqual();
      }
      if (m[3] == smallest) {
        const int upperRight = std::abs(c - R2) + std::abs(c - UR2) + std::abs(c - U2);
        const int lowerLeft = std::abs(c - L2) + std::abs(c - DL2) + std::abs(c - D2);
        proposals[n++] = upperRight < lowerLeft   ? pick(up, gU, right, gR)
                         : lowerLeft < upperRight ? pick(left, gL, down, gD)
                                                  : sidesEqual();
      }
      int green;
      if (n <= 2) {
        green = n == 1 ? proposals[0] : (proposals[0] + proposals[1]) / 2;
      } else {
        green = Dv < Dh ? (gU + gD) >> 1 : Dh < Dv ? (gL + gR) >> 1 : (gU + gD + gL + gR) >> 2;
      }
      byte(y, x, 1) = uint8_t(Clamp(green) >> 6);
    }
  // Red, then blue, of the core from colour differences against the green bytes.
  for (int target : {0, 2})
    for (int y = 2; y <= h - 3; ++y)
      for (int x = 2; x <= w - 3; ++x) {
        const int k = colour(y, x);
        int v;
        if (k == target) {
          v = P(y, x);
        } else if (k == 1) {
          const bool rowwise = colour(y, x - 1) == target;
          const int y1 = rowwise ? y : y - 1, x1 = rowwise ? x - 1 : x, y2 = rowwise ? y : y + 1,
                    x2 = rowwise ? x + 1 : x;
          v = P(y, x) + ((P(y1, x1) - G(y1, x1) + P(y2, x2) - G(y2, x2)) >> 1);
        } else {
          const int a1 = P(y - 1, x - 1), a2 = P(y + 1, x + 1), b1 = P(y - 1, x + 1), b2 = P(y + 1, x - 1);
          const int t = G(y, x), c = P(y, x);
          const int da = a1 - G(y - 1, x - 1) + a2 - G(y + 1, x + 1), db = b1 - G(y - 1, x + 1) + b2 - G(y + 1, x - 1);
          const int vf = t + (da >> 1), vr = t + (db >> 1);
          const int ea = std::abs(a1 - a2), eb = std::abs(b1 - b2);
          const int fa = std::abs(c - ((a1 + a2) >> 1)), fb = std::abs(c - ((b1 + b2) >> 1));
          v = ea < eb ? vf : eb < ea ? vr : fa < fb ? vf : fb < fa ? vr : t + ((da + db) >> 2);
        }
        byte(y, x, target) = uint8_t(Clamp(v) >> 6);
      }
  return out;
}

}  // namespace

TEST(MultiDirectionDemosaic, EveryByteFromTheMeasuresProposalsAndColourDifferencesInEachPhase) {
  for (const auto& size : {std::make_pair(6, 6), std::make_pair(8, 8), std::make_pair(8, 6), std::make_pair(6, 8)})
    for (int phase = 0; phase < 4; ++phase)
      for (unsigned seed = 0; seed < 8; ++seed) {
        const int w = size.first, h = size.second;
        std::vector<uint16_t> plane = RandomPlane(w, h, 500 + seed * 13 + unsigned(phase * 11 + w * h), 16383);
        // Planes of three levels tie measures, costs and sides; odd steps make halvings truncate.
        if (seed % 2 == 1)
          for (uint16_t& v : plane) v = uint16_t(6399 + (v % 3) * (seed % 4 == 1 ? 65 : 4097));
        const std::vector<uint8_t> want = MethodThree(plane, w, h, phase);
        const std::vector<uint8_t> got = RunDemosaic(Routine(3, phase), plane, w, h);
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            const uint8_t* g = PixelAt(got, w, y, x);
            const uint8_t* e = PixelAt(want, w, y, x);
            ASSERT_EQ((std::vector<int>{g[0], g[1], g[2]}), (std::vector<int>{e[0], e[1], e[2]}))
                << "phase " << phase << " " << w << "x" << h << " seed " << seed << " at " << x << "," << y;
          }
      }
}

// Two proposals a byte step apart and odd in sum truncate: 6399 and 6400 give 6399, byte 99, not
// 100. A vertical and a horizontal proposal at one R site, with both diagonals rougher.
TEST(MultiDirectionDemosaic, TwoProposalsAByteStepApartAverageDown) {
  const int w = 8, h = 8;
  for (int phase = 0; phase < 4; ++phase) {
    static const int kCell[4][2][2] = {{{0, 1}, {1, 2}}, {{1, 0}, {2, 1}}, {{2, 1}, {1, 0}}, {{1, 2}, {0, 1}}};
    // The R or B site nearest the middle.
    int sy = 3, sx = 3;
    while (kCell[phase][sy & 1][sx & 1] == 1 || kCell[phase][sy & 1][sx & 1] == 2) sx == 3 ? ++sx : (++sy, sx = 3);
    std::vector<uint16_t> plane(size_t(w) * h, 8000);
    auto at = [&](int y, int x) -> uint16_t& { return plane[size_t(y) * w + x]; };
    // Greens: up 6399 (nearer the centre than down), left 6400 (nearer than right); equal
    // differences both ways, so the vertical and horizontal measures tie and the diagonals,
    // across rough corners, lose.
    at(sy, sx) = 6400;
    at(sy - 1, sx) = 6399, at(sy + 1, sx) = 6330;
    at(sy, sx - 1) = 6400, at(sy, sx + 1) = 6469;
    at(sy - 2, sx) = at(sy + 2, sx) = at(sy, sx - 2) = at(sy, sx + 2) = 6400;
    at(sy - 2, sx - 2) = at(sy + 2, sx + 2) = 12000, at(sy - 2, sx + 2) = at(sy + 2, sx - 2) = 1000;
    const std::vector<uint8_t> got = RunDemosaic(Routine(3, phase), plane, w, h);
    EXPECT_EQ(PixelAt(got, w, sy, sx)[1], MethodThree(plane, w, h, phase)[(size_t(sy) * w + sx) * 3 + 1]);
    EXPECT_EQ(PixelAt(got, w, sy, sx)[1], (6399 + 6400) / 2 >> 6) << "phase " << phase;
  }
}

// Three or four directions at the smallest measure drop their proposals: green is the mean of the
// axis pair whose greens differ less, or of all four greens when both pairs differ alike. Each
// case sets the centre's neighbourhood by hand in a flat plane of 8000 (the centre too), at an R
// and at a B site of every phase; its measures are worked out here to prove the tie, and its green
// byte is worked out by hand beside the byte the proposals' mean would give.
TEST(MultiDirectionDemosaic, ThreeOrFourDirectionsAtTheSmallestMeasureTakeTheSmootherPairsMean) {
  struct Case {
    const char* what;
    int gU, gD, gL, gR, U2, D2, L2, R2, UL2, DR2, UR2, DL2;
    int ties;         // directions at the smallest measure
    int green;        // the byte by the rule
    int proposalMean; // the byte the proposals' mean would give
  };
  const Case cases[] = {
      // Measures 5, 5, 5, 1500; Dv 10 < Dh 11: (7000 + 7010) >> 1 = 7005, byte 109. Proposals 7010,
      // 7111, 7010 would give 7043, byte 110.
      {"vertical, horizontal, falling", 7000, 7010, 7100, 7111, 8000, 8000, 8000, 8000, 8010, 7990, 9000, 9000, 3,
       109, 110},
      // Measures 6, 6, 1500, 6; Dh 12 < Dv 13: (7100 + 7112) >> 1 = 7106, byte 111. Proposals 7013,
      // 7112, 7112 would give 7079, byte 110.
      {"vertical, horizontal, rising", 7000, 7013, 7100, 7112, 8000, 8000, 8000, 8000, 9000, 9000, 8012, 7988, 3,
       111, 110},
      // Measures 10, 45, 10, 10; the horizontal is not among them, yet Dh 10 < Dv 20 takes its pair:
      // (7100 + 7110) >> 1 = 7105, byte 111. Proposals 7020, 7110, 7110 would give 7080, byte 110.
      {"vertical and both diagonals", 7000, 7020, 7100, 7110, 8000, 8000, 8040, 8040, 8020, 7980, 8020, 7980, 3,
       111, 110},
      // Measures all 5; Dv = Dh = 10: (7000 + 7010 + 5000 + 5010) >> 2 = 6005, byte 93. Proposals
      // 7010, 5010, 7010, 7010 would give 6510, byte 101.
      {"all four", 7000, 7010, 5000, 5010, 8000, 8000, 8000, 8000, 8010, 7990, 8010, 7990, 4, 93, 101},
  };
  static const int kCell[4][2][2] = {{{0, 1}, {1, 2}}, {{1, 0}, {2, 1}}, {{2, 1}, {1, 0}}, {{1, 2}, {0, 1}}};
  const int w = 8, h = 8, c = 8000;
  for (const Case& k : cases) {
    // The tie and the pair, from the measures of the method written out for these numbers.
    const int Dv = std::abs(k.gU - k.gD), Dh = std::abs(k.gL - k.gR);
    const int measures[4] = {
        (std::abs(c - k.U2) + std::abs(c - k.D2)) / 4 + (std::abs(c - ((k.U2 + k.D2) >> 1)) + Dv) / 2,
        (std::abs(c - k.R2) + std::abs(c - k.L2)) / 4 + (std::abs(c - ((k.L2 + k.R2) >> 1)) + Dh) / 2,
        std::abs(c - ((k.UL2 + k.DR2) >> 1)) + (std::abs(c - k.UL2) + std::abs(c - k.DR2)) / 4,
        std::abs(c - ((k.UR2 + k.DL2) >> 1)) + (std::abs(c - k.UR2) + std::abs(c - k.DL2)) / 4};
    const int smallest = std::min(std::min(measures[0], measures[1]), std::min(measures[2], measures[3]));
    const int ties = int(std::count(measures, measures + 4, smallest));
    ASSERT_EQ(ties, k.ties) << k.what;
    const int pairMean =
        Dv < Dh ? (k.gU + k.gD) >> 1 : Dh < Dv ? (k.gL + k.gR) >> 1 : (k.gU + k.gD + k.gL + k.gR) >> 2;
    ASSERT_EQ(pairMean >> 6, k.green) << k.what;

    for (int phase = 0; phase < 4; ++phase)
      for (int site : {0, 2}) {
        int sy = 3, sx = 3;
        while (kCell[phase][sy & 1][sx & 1] != site) sx == 3 ? ++sx : (++sy, sx = 3);
        std::vector<uint16_t> plane(size_t(w) * h, uint16_t(c));
        auto at = [&](int y, int x) -> uint16_t& { return plane[size_t(y) * w + x]; };
        at(sy - 1, sx) = uint16_t(k.gU), at(sy + 1, sx) = uint16_t(k.gD);
        at(sy, sx - 1) = uint16_t(k.gL), at(sy, sx + 1) = uint16_t(k.gR);
        at(sy - 2, sx) = uint16_t(k.U2), at(sy + 2, sx) = uint16_t(k.D2);
        at(sy, sx - 2) = uint16_t(k.L2), at(sy, sx + 2) = uint16_t(k.R2);
        at(sy - 2, sx - 2) = uint16_t(k.UL2), at(sy + 2, sx + 2) = uint16_t(k.DR2);
        at(sy - 2, sx + 2) = uint16_t(k.UR2), at(sy + 2, sx - 2) = uint16_t(k.DL2);
        const std::vector<uint8_t> got = RunDemosaic(Routine(3, phase), plane, w, h);
        const int green = PixelAt(got, w, sy, sx)[1];
        EXPECT_EQ(green, k.green) << k.what << ", phase " << phase << (site == 0 ? ", R site" : ", B site")
                                  << (green == k.proposalMean ? " (the proposals' mean)" : "");
      }
  }
}
