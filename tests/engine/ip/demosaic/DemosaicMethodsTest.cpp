// The routine contract over every family, phase and size, and the worked examples of each method.
#include <gtest/gtest.h>

#include "tests/engine/ip/demosaic/DemosaicFamilies.h"
#include "engine/ip/demosaic/DemosaicBayer.h"
#include "engine/ip/demosaic/DemosaicBilinear.h"
#include "engine/ip/demosaic/DemosaicGradientWeighted.h"

namespace {

const DemosaicRoutine kBilinear[4] = {DemosaicM4_RGGB, DemosaicM4_GRBG, DemosaicM4_BGGR, DemosaicM4_GBRG};

struct Size {
  int32_t w, h;
};

std::vector<Size> SizesFor(const DemosaicFamily& f) {
  std::vector<Size> sizes = {{f.minWidth, f.minHeight}, {6, 6}, {12, 10}, {18, 36}};
  if (f.minWidth <= 4 && f.minHeight <= 4) sizes.push_back({4, 4});
  return sizes;
}

// A plane of one value at every site.
std::vector<uint16_t> Flat(Size s, uint16_t v) { return std::vector<uint16_t>(size_t(s.w) * s.h, v); }

}  // namespace

TEST(DemosaicContract, FlatPlanesGiveTheirByteEverywhereInEveryMode) {
  // 6405 = 100 x 64 + 5 (a remainder below 32; method 3 adds it back at some sites, see below).
  for (const DemosaicFamily& f : NewFamilies())
    for (int32_t mode : {0, 1, 2, 3, 4, 7}) {
      SetDefaultDemosaicParams(mode);
      for (int phase = 0; phase < 4; ++phase)
        for (Size s : SizesFor(f))
          for (uint16_t v : {uint16_t(0), uint16_t(6405), uint16_t(16383)}) {
            const auto out = RunDemosaic(f.routines[phase], Flat(s, v), s.w, s.h);
            for (size_t i = 0; i < out.size(); ++i)
              ASSERT_EQ(out[i], v >> 6) << "method " << f.method << " mode " << mode << " phase " << phase << " "
                                         << s.w << "x" << s.h << " v " << v << " byte " << i;
          }
    }
  SetDefaultDemosaicParams();
}

TEST(DemosaicContract, EveryByteWrittenAndRowOrderByTheFlag) {
  SetDefaultDemosaicParams();
  for (const DemosaicFamily& f : NewFamilies())
    for (int phase = 0; phase < 4; ++phase)
      for (Size s : SizesFor(f)) {
        const auto plane = RandomPlane(s.w, s.h, 7u * phase + s.w + f.method);
        const auto bottomUp = RunDemosaic(f.routines[phase], plane, s.w, s.h, 0, 0x00);
        ASSERT_EQ(bottomUp, RunDemosaic(f.routines[phase], plane, s.w, s.h, 0, 0xFF))
            << "method " << f.method << " left a byte unwritten, phase " << phase << " " << s.w << "x" << s.h;
        const auto topDown = RunDemosaic(f.routines[phase], plane, s.w, s.h, 5);
        for (int32_t y = 0; y < s.h; ++y)
          ASSERT_EQ(0, std::memcmp(&topDown[size_t(y) * s.w * 3], &bottomUp[size_t(s.h - 1 - y) * s.w * 3], size_t(s.w) * 3))
              << "method " << f.method << " row " << y;
      }
}

TEST(DemosaicContract, FramesWithoutInteriorAreBilinearThroughout) {
  SetDefaultDemosaicParams();
  for (const DemosaicFamily& f : NewFamilies()) {
    // Method 0 has an edge ring of its own, methods 5 to 7 mirror their taps everywhere.
    if (f.method == 0 || (f.method >= 5 && f.method <= 7)) continue;
    for (int phase = 0; phase < 4; ++phase)
      for (Size s : {Size{4, 4}, Size{2, 2}, Size{4, 12}, Size{16, 4}}) {
        const auto plane = RandomPlane(s.w, s.h, 31u + phase);
        EXPECT_EQ(RunDemosaic(f.routines[phase], plane, s.w, s.h), RunDemosaic(kBilinear[phase], plane, s.w, s.h))
            << "method " << f.method << " phase " << phase << " " << s.w << "x" << s.h;
      }
  }
}

TEST(GradientCorrectedDemosaic, EdgeRingTakesTheMeansOfItsInFrameNeighbours) {
  const int32_t w = 8, h = 6;
  const auto p = RandomPlane(w, h, 11);
  auto P = [&](int y, int x) { return int32_t(p[size_t(y) * w + x]); };
  const auto out = RunDemosaic(DemosaicM0_RGGB, p, w, h);
  const uint8_t* corner = PixelAt(out, w, 0, 0);
  EXPECT_EQ(corner[2], P(0, 0) >> 6);
  EXPECT_EQ(corner[1], (P(1, 0) + P(0, 1)) >> 7);
  EXPECT_EQ(corner[0], P(1, 1) >> 6);
  // An R site of the top row: three greens, two diagonal blues.
  const uint8_t* top = PixelAt(out, w, 0, 2);
  EXPECT_EQ(top[1], (P(1, 2) + P(0, 1) + P(0, 3)) / 192);
  EXPECT_EQ(top[0], (P(1, 1) + P(1, 3)) >> 7);
  // A 4 x 4 frame has no core: the inner R and B sites take the four-neighbour mean for green.
  const auto small = RandomPlane(4, 4, 12);
  const auto o4 = RunDemosaic(DemosaicM0_RGGB, small, 4, 4);
  auto Q = [&](int y, int x) { return int32_t(small[size_t(y) * 4 + x]); };
  for (auto [y, x] : {std::pair{1, 1}, std::pair{2, 2}})
    EXPECT_EQ(PixelAt(o4, 4, y, x)[1], (Q(y - 1, x) + Q(y + 1, x) + Q(y, x - 1) + Q(y, x + 1)) >> 8);
}

TEST(GradientCorrectedDemosaic, EqualGradientsAddAnEighthOfTheSecondDifferenceTruncatedTowardZero) {
  // The R site (4, 4) of an 8 x 8 phase-0 frame with greens of 6400 (one of 6401) and R samples
  // two away chosen so that Dh = Dv and 4c - (the four) is -7 or -9.
  struct Case { uint16_t left, right, up, down; uint8_t green; } cases[] = {
      {1002, 1002, 1001, 1002, 100},  // Lh -4, Lv -3: -7 / 8 = 0, green 6400
      {1002, 1003, 1002, 1002, 99},   // Lh -5, Lv -4: -9 / 8 = -1, green 6399
  };
  for (const Case& k : cases) {
    std::vector<uint16_t> p(64, 6400);
    p[4 * 8 + 4] = 1000;
    p[4 * 8 + 2] = k.left, p[4 * 8 + 6] = k.right, p[2 * 8 + 4] = k.up, p[6 * 8 + 4] = k.down;
    p[5 * 8 + 4] = 6401;
    EXPECT_EQ(PixelAt(RunDemosaic(DemosaicM0_RGGB, p, 8, 8), 8, 4, 4)[1], k.green);
  }
}

TEST(MultiDirectionDemosaic, FlatPlaneAddsTheRemainderBackAtCoreGreenSites) {
  // v = 1000 = 15 x 64 + 40: red and blue at G sites of the core are (v + 40) >> 6 = 16.
  for (int phase = 0; phase < 4; ++phase) {
    const auto out = RunDemosaic(Routine(3, phase), std::vector<uint16_t>(144, 1000), 12, 12);
    for (int32_t y = 0; y < 12; ++y)
      for (int32_t x = 0; x < 12; ++x) {
        const bool coreGreen = y >= 2 && y <= 9 && x >= 2 && x <= 9 && IsGreenSite(SiteAt(phase, y, x));
        const uint8_t expected[3] = {uint8_t(coreGreen ? 16 : 15), 15, uint8_t(coreGreen ? 16 : 15)};
        ASSERT_EQ(0, std::memcmp(PixelAt(out, 12, y, x), expected, 3)) << "phase " << phase << " " << y << "," << x;
      }
  }
}

TEST(MultiDirectionDemosaic, GreenFollowsAVerticalEdgeAndTheBandFollowsThePhase) {
  // Columns 0-6 at 3200, from 7 on 9600: at the R site (6, 6) only the vertical measure is 0.
  std::vector<uint16_t> p(144);
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 0; x < 12; ++x) p[size_t(y) * 12 + x] = x <= 6 ? 3200 : 9600;
  EXPECT_EQ(PixelAt(RunDemosaic(DemosaicM3_RGGB, p, 12, 12), 12, 6, 6)[1], 3200 >> 6);

  const auto q = RandomPlane(10, 8, 21);
  auto P = [&](int y, int x) { return int32_t(q[size_t(y) * 10 + x]); };
  const auto out = RunDemosaic(DemosaicM3_BGGR, q, 10, 8);
  const uint8_t* px = PixelAt(out, 10, 1, 1);  // an R site of phase 2
  EXPECT_EQ(px[2], P(1, 1) >> 6);
  EXPECT_EQ(px[0], (P(0, 0) + P(0, 2) + P(2, 0) + P(2, 2)) >> 8);
}

TEST(ThresholdVngDemosaic, GreyStepGivesTheSameColumnsInEveryMode) {
  // 1000 in columns 0-5, 3000 from column 6 on, 12 x 12 RGGB, default values.
  std::vector<uint16_t> p(144);
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 0; x < 12; ++x) p[size_t(y) * 12 + x] = x <= 5 ? 1000 : 3000;
  const uint8_t expectedRgb[4][3] = {{15, 15, 15}, {31, 15, 15}, {46, 46, 31}, {46, 46, 46}};
  for (int32_t mode = 0; mode <= 4; ++mode) {
    SetDefaultDemosaicParams(mode);
    const auto out = RunDemosaic(DemosaicM12_RGGB, p, 12, 12);
    for (int32_t y = 2; y <= 9; ++y)
      for (int32_t col = 4; col <= 7; ++col) {
        const uint8_t* px = PixelAt(out, 12, y, col);
        EXPECT_EQ(px[2], expectedRgb[col - 4][0]) << "mode " << mode << " row " << y << " col " << col;
        EXPECT_EQ(px[1], expectedRgb[col - 4][1]) << "mode " << mode << " row " << y << " col " << col;
        EXPECT_EQ(px[0], expectedRgb[col - 4][2]) << "mode " << mode << " row " << y << " col " << col;
      }
  }
  SetDefaultDemosaicParams();
}

TEST(ThresholdVngDemosaic, GridDampingTouchesOnlyTheSixteenPixelGridLines) {
  // Method 12 and method 2 differ only in the damping of the columns and rows 16k and 16k + 1.
  SetDefaultDemosaicParams();
  const int32_t w = 40, h = 36;
  for (int phase = 0; phase < 4; ++phase) {
    const auto p = RandomPlane(w, h, 50u + phase, 4000);
    const auto damped = RunDemosaic(Routine(12, phase), p, w, h);
    const auto plain = RunDemosaic(Routine(2, phase), p, w, h);
    int onGrid = 0;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const bool grid = (x % 16) < 2 || (y % 16) < 2;
        const bool same = std::memcmp(PixelAt(damped, w, y, x), PixelAt(plain, w, y, x), 3) == 0;
        if (!grid) {
          ASSERT_TRUE(same) << "phase " << phase << " " << y << "," << x;
        }
        onGrid += !same;
      }
    EXPECT_GT(onGrid, 0) << "phase " << phase;
  }
}

TEST(ThresholdVngDemosaic, NarrowHistogramValuesAverageAllEightDirections) {
  // PH_CI_R 16777216 selects every direction: the own colour is (C + the eight terms) / 9.
  SetDefaultDemosaicParams(1, 16777216);
  const int32_t w = 12, h = 10;
  const auto p = RandomPlane(w, h, 77);
  auto P = [&](int y, int x) { return int32_t(p[size_t(y) * w + x]); };
  const auto out = RunDemosaic(DemosaicM2_RGGB, p, w, h);
  const int32_t ry = 4, rx = 4;  // R site
  const int32_t redSum = P(ry, rx) + P(ry - 2, rx) + P(ry + 2, rx) + P(ry, rx - 2) + P(ry, rx + 2) +
                         P(ry - 2, rx - 2) + P(ry - 2, rx + 2) + P(ry + 2, rx - 2) + P(ry + 2, rx + 2);
  EXPECT_EQ(PixelAt(out, w, ry, rx)[2], (redSum / 9) >> 6);
  const int32_t gy = 4, gx = 5;  // G site in an R row
  const int32_t greenSum = P(gy, gx) + P(gy - 2, gx) + P(gy + 2, gx) + P(gy, gx - 2) + P(gy, gx + 2) +
                           P(gy - 1, gx - 1) + P(gy - 1, gx + 1) + P(gy + 1, gx - 1) + P(gy + 1, gx + 1);
  EXPECT_EQ(PixelAt(out, w, gy, gx)[1], (greenSum / 9) >> 6);
  SetDefaultDemosaicParams();
}

TEST(ThresholdVngDemosaic, ChangeLimitIsInclusiveForTwoAndTwelveAndStrictForTen) {
  // 6400 everywhere but the R site (6, 6) at 7300: all eight gradients there are 900, every
  // direction is selected and mode 3 averages to 6500, a change of exactly 800.
  std::vector<uint16_t> p(16 * 16, 6400);
  p[6 * 16 + 6] = 7300;
  const struct { int32_t ms; DemosaicRoutine routine; uint8_t red; } cases[] = {
      {800, DemosaicM2_RGGB, 6500 >> 6},  {800, DemosaicM12_RGGB, 6500 >> 6}, {800, DemosaicM10_RGGB, 7300 >> 6},
      {799, DemosaicM2_RGGB, 7300 >> 6},  {801, DemosaicM10_RGGB, 6411 >> 6},  // smoothed, then averaged again
  };
  for (const auto& k : cases) {
    SetDemosaicParams2(1.8, 0.2, 0, 3, k.ms, 255, 0);
    SetDemosaicParams10(1.8, 0.2, 0, 3, k.ms, 255, 0);
    SetDemosaicParams12(1.8, 0.2, 0, 3, k.ms, 255, 0);
    EXPECT_EQ(PixelAt(RunDemosaic(k.routine, p, 16, 16), 16, 6, 6)[2], k.red) << "limit " << k.ms;
  }
  SetDefaultDemosaicParams();
}

TEST(ThresholdVngDemosaic, MethodTenWithoutSmoothingModeEqualsMethodTwo) {
  for (int32_t mode : {0, 5, -1}) {
    SetDefaultDemosaicParams(mode);
    for (int phase = 0; phase < 4; ++phase) {
      const auto p = RandomPlane(20, 14, 90u + phase);
      EXPECT_EQ(RunDemosaic(Routine(10, phase), p, 20, 14), RunDemosaic(Routine(2, phase), p, 20, 14))
          << "mode " << mode << " phase " << phase;
    }
  }
  SetDefaultDemosaicParams();
}

TEST(DemosaicSelector, EachMethodFromItsOwnMinimumOnOthersBilinear) {
  const struct { int32_t method, w, h; DemosaicRoutine expected; } cases[] = {
      {0, 2, 4, DemosaicM0_GRBG},   {0, 4, 2, DemosaicM4_GRBG},   {0, 640, 480, DemosaicM0_GRBG},
      {3, 2, 2, DemosaicM3_GRBG},   {3, 9, 48, DemosaicM4_GRBG},  {3, 48, 7, DemosaicM4_GRBG},
      {12, 2, 2, DemosaicM12_GRBG}, {2, 4, 4, DemosaicM2Rows_GRBG},  {10, 6, 2, DemosaicM10_GRBG},
      {2, 0, 0, DemosaicM4_GRBG},   {12, -2, 8, DemosaicM4_GRBG}, {14, 9, 7, DemosaicGradientWeighted_GRBG},
      {4, 3, 5, DemosaicM4_GRBG},
  };
  for (const auto& k : cases)
    EXPECT_EQ(SelectDemosaicRoutine(k.method, 1, k.w, k.h), k.expected) << k.method << " " << k.w << "x" << k.h;
}
