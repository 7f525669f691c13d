// The colour pipeline's stages against the camera tuning's worked numbers and against the
// stages' formulas written out plainly here: colour transform, tone curve, white balance,
// bad-pixel clipping, green filter and scaling.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "driver/CameraDevice.h"
#include "tests/driver/DriverRig.h"
#include "tests/engine/CpuLevels.h"

namespace {

std::vector<uint8_t> Noise(size_t n, uint32_t seed) {
  std::vector<uint8_t> out(n);
  for (uint8_t& v : out) v = uint8_t((seed = seed * 1103515245u + 12345u) >> 24);
  return out;
}

std::unique_ptr<qn7310c::CameraDevice> DeviceWithIdentityTone() {
  auto d = std::make_unique<qn7310c::CameraDevice>();
  qn7310c::BuildToneTable(d->pipe.tone, 0, 128, 255);
  return d;
}

// ---- Colour transform ----

// Hue 90, saturation 64, contrast 64, brightness 130: the offset is 0 and each output's own
// coefficient 63 (64 x 1048554 >> 20), so red, whose other two coefficients are 0, comes out as
// 63/64 of its input: 255 -> 251. Green from red (64 x -502 >> 20) and blue from red and from green
// (64 x -887, 64 x -552, >> 20) are -1, which takes one more 1/64 off green and two off blue.
TEST(ColourTransform, NeutralSettingsTakeWhiteRedTo251) {
  const struct {
    uint8_t in, blue, green, red;
  } cases[] = {{255, 243, 247, 251}, {128, 122, 124, 126}, {0, 0, 0, 0}};
  for (const auto& c : cases)
    for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
      ScopedCpuLimit limit(level);
      auto d = DeviceWithIdentityTone();
      d->pipe.hue = 90;
      d->pipe.saturation = 64;
      d->pipe.contrast = 64;
      d->pipe.brightness = 130;
      const int w = 32, h = 32;  // 1024 pixels: the mean luminance is the pixel itself
      std::vector<uint8_t> image(size_t(w) * h * 3, c.in);
      qn7310c::ColourTransform(d.get(), image.data(), w, h);
      for (size_t i = 0; i < image.size(); i += 3) {
        ASSERT_EQ(int(image[i]), int(c.blue)) << int(c.in) << " " << CpuLevelName(level);
        ASSERT_EQ(int(image[i + 1]), int(c.green)) << int(c.in) << " " << CpuLevelName(level);
        ASSERT_EQ(int(image[i + 2]), int(c.red)) << int(c.in) << " " << CpuLevelName(level);
      }
    }
}

// The transform as the tuning writes it: mean luminance from sums shifted by 10, the sine table of
// rounded 2048 sin d, the offset, nine coefficients shifted by 20 into 16 bits, then clamp and tone.
std::vector<uint8_t> TransformOracle(const std::vector<uint8_t>& bgr, int w, int h, int brightness, int contrast,
                                     int hue, int saturation, const uint8_t* tone) {
  auto sine = [](int degrees) {
    const int a = ((degrees % 360) + 360) % 360;
    const int folded = a <= 90 ? a : a <= 180 ? 180 - a : a <= 270 ? a - 180 : 360 - a;
    const int magnitude = int(std::lround(2048.0 * std::sin(folded * M_PI / 180.0)));
    return a <= 180 ? magnitude : -magnitude;
  };
  long long sumB = 0, sumG = 0, sumR = 0;
  for (size_t i = 0; i < bgr.size(); i += 3) {
    sumB += bgr[i];
    sumG += bgr[i + 1];
    sumR += bgr[i + 2];
  }
  const long long n = (long long)w * h;
  const int Y = int(((sumR >> 10) * 306 + (sumG >> 10) * 601 + (sumB >> 10) * 117) / n);
  const long long c = contrast, s = saturation;
  const long long u = (s * sine(hue)) >> 11, v = (s * sine(90 - hue)) >> 11;
  const int K = Y + brightness - ((Y * contrast) >> 6) - 130;
  auto co = [](long long x) { return int(int16_t(int32_t(x) >> 20)); };
  const int m[3][3] = {
      {co(u * 735210 + c * 313344 - v * 176217), co(c * 615424 - v * 345432 - u * 615009),
       co(c * 119808 + v * 520482 - u * 119034)},
      {co(c * 313344 - u * 313846 - v * 164675), co(u * 433149 + c * 615424 + v * 389028),
       co(c * 119808 - u * 119494 - v * 224162)},
      {co(v * 1311030 + c * 313344 - u * 314231), co(c * 615424 - v * 1096687 - u * 615976),
       co(u * 928126 + c * 119808 - v * 212262)}};
  std::vector<uint8_t> out(bgr.size());
  for (size_t i = 0; i < bgr.size(); i += 3) {
    const int B = bgr[i], G = bgr[i + 1], R = bgr[i + 2];
    for (int o = 0; o < 3; ++o) {
      int x = K + ((m[o][0] * R + m[o][1] * G + m[o][2] * B) >> 6);
      x = x < 0 ? 0 : x > 255 ? 255 : x;
      out[i + 2 - o] = tone[x];  // outputs red, green, blue into bytes 2, 1, 0
    }
  }
  return out;
}

TEST(ColourTransform, GivesWhatTheFormulasGiveUnderEverySetting) {
  const struct {
    int brightness, contrast, hue, saturation;
  } settings[] = {{60, 75, 10, 80}, {0, 128, -180, 255}, {255, 0, 180, 0}, {130, 64, 90, 64},
                  {20, 90, -95, 140}, {100, 40, 270, 30}};
  const int w = 67, h = 19;
  const std::vector<uint8_t> image = Noise(size_t(w) * h * 3, 17);
  auto d = std::make_unique<qn7310c::CameraDevice>();
  qn7310c::BuildToneTable(d->pipe.tone, 12, 110, 230);
  for (const auto& s : settings) {
    d->pipe.brightness = s.brightness;
    d->pipe.contrast = s.contrast;
    d->pipe.hue = s.hue;
    d->pipe.saturation = s.saturation;
    const std::vector<uint8_t> expected =
        TransformOracle(image, w, h, s.brightness, s.contrast, s.hue, s.saturation, d->pipe.tone);
    for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
      ScopedCpuLimit limit(level);
      std::vector<uint8_t> out = image;
      qn7310c::ColourTransform(d.get(), out.data(), w, h);
      EXPECT_EQ(out, expected) << "hue " << s.hue << " contrast " << s.contrast << " " << CpuLevelName(level);
    }
  }
}

// ---- Tone curve ----

TEST(ToneTable, FollowsShadowMidtoneAndHighlight) {
  uint8_t tone[256];
  qn7310c::BuildToneTable(tone, 0, 128, 255);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(int(tone[i]), i);
  // Shadow 10, midtone 100, highlight 200: 0 below 10, (i - 10) x 128 / 90 up to 100,
  // 128 + (i - 100) x 127 / 100 up to 200, then 255.
  qn7310c::BuildToneTable(tone, 10, 100, 200);
  const int cases[][2] = {{0, 0},     {9, 0},     {10, 0},    {55, 64},   {99, 126},
                          {100, 128}, {150, 191}, {199, 253}, {200, 255}, {255, 255}};
  for (const auto& c : cases) EXPECT_EQ(int(tone[c[0]]), c[1]) << "at " << c[0];
}

// ---- White balance ----

// A 40 x 40 phase-0 plane (R G / G B) whose cells are strongly red, so that none counts as white,
// with cells set where the test says.
struct BalancePlane {
  static constexpr int kSize = 40;
  std::vector<uint8_t> plane = std::vector<uint8_t>(kSize * kSize);
  BalancePlane() {
    for (int y = 0; y < kSize; y += 2)
      for (int x = 0; x < kSize; x += 2) cell(x, y, 200, 20, 20, 20);
  }
  void cell(int x, int y, int r, int g1, int g2, int b) {
    plane[y * kSize + x] = uint8_t(r);
    plane[y * kSize + x + 1] = uint8_t(g1);
    plane[(y + 1) * kSize + x] = uint8_t(g2);
    plane[(y + 1) * kSize + x + 1] = uint8_t(b);
  }
};

void SetBalance(qn7310c::Pipeline& p, int rMin, int rMax, int bMin, int bMax, int range, int debug) {
  p.phase = 0;
  p.wbRMin = rMin;
  p.wbRMax = rMax;
  p.wbBMin = bMin;
  p.wbBMax = bMax;
  p.awbWhiteRange = range;
  p.awbDebug = debug;
}

// Cells that count: their top-left corner at row and column 10 or more and below 30, spread of
// |g - r| + |r - b| + |b - g| under the white range (50 here), r + g + b from 71 to 589.
BalancePlane CountedAndRefusedCells() {
  BalancePlane b;
  b.cell(10, 10, 100, 110, 111, 120);  // g = 111, spread 40, sum 331: counts
  b.cell(12, 20, 23, 24, 24, 24);      // sum 71: counts
  b.cell(26, 12, 196, 197, 196, 196);  // g = 197, sum 589: counts
  b.cell(12, 12, 23, 24, 24, 23);      // sum 70
  b.cell(16, 16, 197, 197, 197, 196);  // sum 590
  b.cell(18, 18, 100, 125, 125, 100);  // spread 50, the white range itself
  b.cell(8, 10, 100, 100, 100, 100);   // row 8: above the statistics
  b.cell(10, 30, 100, 100, 100, 100);  // column 30: not below 40 - 10
  b.cell(30, 10, 100, 100, 100, 100);
  return b;
}

TEST(WhiteBalance, GainsComeFromTheSumsOfTheWhiteCellsAndScaleRedAndBlue) {
  // Sums of the three counted cells: red 100 + 23 + 196 = 319, green 111 + 24 + 197 = 332,
  // blue 120 + 24 + 196 = 340. Red gain (332 x 64 + 159) / 319 = 67, blue (332 x 64 + 170) / 340 = 62.
  const struct {
    int rMin, rMax, bMin, bMax, red, blue;
  } cases[] = {{40, 110, 35, 120, 67, 62}, {40, 66, 63, 120, 66, 63}};
  for (const auto& c : cases) {
    const BalancePlane before = CountedAndRefusedCells();
    BalancePlane b = before;
    auto d = std::make_unique<qn7310c::CameraDevice>();
    SetBalance(d->pipe, c.rMin, c.rMax, c.bMin, c.bMax, 50, 0);
    qn7310c::WhiteBalance(d.get(), b.plane.data(), BalancePlane::kSize, BalancePlane::kSize);
    EXPECT_EQ(d->pipe.currentR, c.red);
    EXPECT_EQ(d->pipe.currentB, c.blue);
    for (int y = 0; y < BalancePlane::kSize; ++y)
      for (int x = 0; x < BalancePlane::kSize; ++x) {
        const int i = y * BalancePlane::kSize + x, v = before.plane[i];
        const bool red = !(y & 1) && !(x & 1), blue = (y & 1) && (x & 1);
        const int expected = red ? std::min(255, (c.red * v + 32) / 64)
                             : blue ? std::min(255, (c.blue * v + 32) / 64)
                                    : v;
        ASSERT_EQ(int(b.plane[i]), expected) << x << "," << y;
      }
  }
}

TEST(WhiteBalance, DebugBitBlanksTheCellsItRefusesInsideTheStatistics) {
  const BalancePlane before = CountedAndRefusedCells();
  BalancePlane b = before;
  auto d = std::make_unique<qn7310c::CameraDevice>();
  SetBalance(d->pipe, 0, 255, 0, 255, 50, 2);
  qn7310c::WhiteBalance(d.get(), b.plane.data(), BalancePlane::kSize, BalancePlane::kSize);
  auto cellIsZero = [&](int x, int y) {
    const uint8_t* p = b.plane.data();
    return !p[y * 40 + x] && !p[y * 40 + x + 1] && !p[(y + 1) * 40 + x] && !p[(y + 1) * 40 + x + 1];
  };
  EXPECT_TRUE(cellIsZero(12, 12));
  EXPECT_TRUE(cellIsZero(18, 18));
  EXPECT_TRUE(cellIsZero(20, 24));  // a background cell inside
  EXPECT_FALSE(cellIsZero(10, 10));
  EXPECT_FALSE(cellIsZero(8, 10));  // outside the statistics: kept
  EXPECT_FALSE(cellIsZero(0, 0));
  EXPECT_FALSE(cellIsZero(30, 30));
}

TEST(WhiteBalance, AGreyCardSettlesAt64AndEstimatesWithinTwoChangeNothing) {
  // Gains before the frame -> gains after it, on a card of 100 everywhere (estimate 64, 64).
  const struct {
    int r, b, rAfter, bAfter;
  } cases[] = {{0, 0, 64, 64},  {64, 64, 64, 64}, {66, 62, 66, 62},
               {67, 64, 64, 64}, {64, 61, 64, 64}, {62, 66, 62, 66}};
  for (const auto& c : cases) {
    BalancePlane b;
    for (int y = 0; y < 40; y += 2)
      for (int x = 0; x < 40; x += 2) b.cell(x, y, 100, 100, 100, 100);
    auto d = std::make_unique<qn7310c::CameraDevice>();
    SetBalance(d->pipe, 51, 77, 51, 77, 30, 0);
    d->pipe.currentR = c.r;
    d->pipe.currentB = c.b;
    qn7310c::WhiteBalance(d.get(), b.plane.data(), 40, 40);
    EXPECT_EQ(d->pipe.currentR, c.rAfter) << c.r << "," << c.b;
    EXPECT_EQ(d->pipe.currentB, c.bAfter) << c.r << "," << c.b;
    EXPECT_EQ(int(b.plane[0]), (c.rAfter * 100 + 32) / 64);
    EXPECT_EQ(int(b.plane[41]), (c.bAfter * 100 + 32) / 64);
    EXPECT_EQ(int(b.plane[1]), 100);
  }
}

TEST(WhiteBalance, NoStatisticsOnPlanesOfTwentyOrLess) {
  const int sizes[][2] = {{20, 40}, {40, 20}};
  for (const auto& s : sizes) {
    std::vector<uint8_t> plane(size_t(s[0]) * s[1], 100);
    const std::vector<uint8_t> before = plane;
    auto d = std::make_unique<qn7310c::CameraDevice>();
    SetBalance(d->pipe, 51, 77, 51, 77, 30, 0);
    qn7310c::WhiteBalance(d.get(), plane.data(), s[0], s[1]);
    EXPECT_EQ(d->pipe.currentR, 0);
    EXPECT_EQ(plane, before);
  }
}

// ---- Bad pixels ----

TEST(BadPixels, ASampleFarFromItsFourNeighboursTakesTheNearestOfThem) {
  // Neighbours two away: left 100, right 104, above 96, below 102; threshold 30.
  const struct {
    int sample, expected;
  } cases[] = {{144, 104}, {134, 134}, {135, 104}, {56, 96}, {66, 66}, {65, 96}, {100, 100}};
  for (const auto& c : cases) {
    const int w = 9, h = 9;
    std::vector<uint8_t> plane(w * h, 100);
    plane[4 * w + 2] = 100;
    plane[4 * w + 6] = 104;
    plane[2 * w + 4] = 96;
    plane[6 * w + 4] = 102;
    plane[4 * w + 4] = uint8_t(c.sample);
    std::vector<uint8_t> expected = plane;
    expected[4 * w + 4] = uint8_t(c.expected);
    qn7310c::ClipBadPixels(plane.data(), w, h, 30);
    EXPECT_EQ(plane, expected) << c.sample;
  }
}

TEST(BadPixels, TheTwoOuterRowsAndColumnsAreLeftAndCorrectionsFeedTheirNeighbours) {
  const int w = 9, h = 9;
  std::vector<uint8_t> plane(w * h, 100);
  auto at = [&](int x, int y) -> uint8_t& { return plane[y * w + x]; };
  at(4, 1) = 250;  // row 1, column 1 and column 7 = W - 2: outside
  at(1, 4) = 250;
  at(7, 6) = 250;
  // (2, 2) is clipped to its largest neighbour, (4, 2) = 150. Then (4, 2) compares with that 150
  // on its left and stays; against the 250 that was there it would have been raised to 200, the
  // least of 250 and its other neighbours of 200. (6, 2) and (4, 4) then see (4, 2) as 150.
  at(2, 2) = 250;
  at(4, 2) = 150;
  at(4, 0) = 200;
  at(6, 2) = 200;
  at(4, 4) = 200;
  std::vector<uint8_t> expected = plane;
  expected[2 * w + 2] = 150;
  expected[2 * w + 6] = 150;
  expected[4 * w + 4] = 150;
  qn7310c::ClipBadPixels(plane.data(), w, h, 30);
  EXPECT_EQ(plane, expected);
}

// ---- Green filter ----

std::vector<uint8_t> GreenRow(const std::vector<int>& greens) {
  std::vector<uint8_t> bgr(greens.size() * 3, 77);
  for (size_t x = 0; x < greens.size(); ++x) bgr[3 * x + 1] = uint8_t(greens[x]);
  return bgr;
}

TEST(GreenFilter, WorkedRows) {
  // G = clamp((s(2G - left - right) + 8 left + 8 right) >> 4), left already filtered.
  const struct {
    int s;
    std::vector<int> out;
  } cases[] = {
      {8, {100, 200, 100, 200, 100}},
      {0, {100, 200, 100, 200, 100}},  // 0: no filter
      {1, {100, 112, 149, 133, 100}},
      {3, {100, 137, 142, 150, 100}},
      {16, {100, 255, 0, 255, 100}},
  };
  for (const auto& c : cases)
    for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
      ScopedCpuLimit limit(level);
      std::vector<uint8_t> row = GreenRow({100, 200, 100, 200, 100});
      qn7310c::GreenFilter(row.data(), 5, 1, c.s);
      EXPECT_EQ(row, GreenRow(c.out)) << "strength " << c.s << " " << CpuLevelName(level);
    }
}

TEST(GreenFilter, GivesWhatTheFormulaGivesOnEveryRowAndLeavesBlueAndRed) {
  const int sizes[][2] = {{3, 2}, {17, 5}, {640, 37}};
  for (const auto& size : sizes)
    for (int s : {1, 3, 8, 12, 19}) {
      const int w = size[0], h = size[1];
      const std::vector<uint8_t> image = Noise(size_t(w) * h * 3, uint32_t(w * 31 + s));
      std::vector<uint8_t> expected = image;
      for (int y = 0; y < h; ++y) {
        uint8_t* row = expected.data() + size_t(y) * w * 3;
        for (int x = 1; x < w - 1; ++x) {
          const int g = row[3 * x + 1], left = row[3 * x - 2], right = row[3 * x + 4];
          const int v = (s * (2 * g - left - right) + 8 * left + 8 * right) >> 4;
          row[3 * x + 1] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
        }
      }
      for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
        ScopedCpuLimit limit(level);
        std::vector<uint8_t> out = image;
        qn7310c::GreenFilter(out.data(), w, h, s);
        EXPECT_EQ(out, expected) << w << "x" << h << " strength " << s << " " << CpuLevelName(level);
      }
    }
}

// ---- Scaling ----

TEST(ScaleDown, HalfSizeTakesEverySecondPixelOfEverySecondRow) {
  const int w = 320, h = 240;
  const std::vector<uint8_t> image = Noise(size_t(w) * h * 3, 3);
  std::vector<uint8_t> out(size_t(w / 2) * (h / 2) * 3);
  qn7310c::ScaleDown(image.data(), w, h, out.data(), w / 2, h / 2);
  EXPECT_EQ(out, rig::Halve(image, w, h));
}

}  // namespace
