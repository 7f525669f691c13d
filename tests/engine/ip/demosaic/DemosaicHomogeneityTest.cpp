// Method 11: the copied ring, the companding table and the Lab scale of the homogeneity choice.
#include <gtest/gtest.h>

#include <cmath>

#include <opencv2/imgproc.hpp>

#include "tests/engine/ip/demosaic/DemosaicFamilies.h"

TEST(VngHomogeneityDemosaic, OutermostRingCopiesItsInnerNeighbour) {
  const int32_t w = 270, h = 30;  // two tiles side by side
  const auto p = RandomPlane(w, h, 111);
  for (int phase = 0; phase < 4; ++phase) {
    const auto out = RunDemosaic(Routine(11, phase), p, w, h);
    // Row 0 must match row 1 over the full width and column 0 must match column 1 over the full
    // height, so together the two loops tie each corner to its diagonal inner neighbour: (0, 0) =
    // (1, 0) = (1, 1).
    for (int32_t x = 0; x < w; ++x) {
      ASSERT_EQ(0, std::memcmp(PixelAt(out, w, 0, x), PixelAt(out, w, 1, x), 3)) << phase << " column " << x;
      ASSERT_EQ(0, std::memcmp(PixelAt(out, w, h - 1, x), PixelAt(out, w, h - 2, x), 3)) << phase << " column " << x;
    }
    for (int32_t y = 0; y < h; ++y) {
      ASSERT_EQ(0, std::memcmp(PixelAt(out, w, y, 0), PixelAt(out, w, y, 1), 3)) << phase << " row " << y;
      ASSERT_EQ(0, std::memcmp(PixelAt(out, w, y, w - 1), PixelAt(out, w, y, w - 2), 3)) << phase << " row " << y;
    }
  }
}

TEST(VngHomogeneityDemosaic, CompandingTableFollowsTheCieFormula) {
  std::vector<float> table(65536);
  BuildCompandingTable(table.data());
  // 145 and 146 straddle the switch between the two branches, as 0.008856 x 16383 = 145.09; 65535
  // checks that the curve runs on above 1.0, to about 1.587, without clamping.
  for (size_t i : {size_t(0), size_t(1), size_t(145), size_t(146), size_t(8000), size_t(16383), size_t(65535)}) {
    const double q = double(i) / 16383;
    const double f = q > 0.008856 ? std::cbrt(q) : 7.787 * q + 16.0 / 116.0;
    // The tolerance is relative, and still above zero at index 0, where f is 16 / 116.
    EXPECT_NEAR(table[i], f, 1e-6 * f) << i;
  }
  EXPECT_FLOAT_EQ(table[16383], 1.0f);
}

TEST(VngHomogeneityDemosaic, GreyLevelsHaveSixtyFourTimesTheCieLightnessAndNoColour) {
  std::vector<float> table(65536);
  BuildCompandingTable(table.data());
  // 0, 64 and 100 fall on the linear part of the curve, the others on the cube root.
  for (int32_t v : {0, 64, 100, 1000, 5000, 8191, 12000, 16383}) {
    cv::Mat grey(1, 1, CV_32FC3, cv::Scalar::all(v / 16383.0)), lab;
    // LRGB takes the input as linear light, so no sRGB gamma is undone first.
    cv::cvtColor(grey, lab, cv::COLOR_LRGB2Lab);
    const float expectedL = 64 * lab.at<cv::Vec3f>(0, 0)[0];
    int16_t ours[3];
    HomogeneityLab(table.data(), v, v, v, ours);
    // 2.0 is 1/32 of a lightness unit at this scale, where white is 6400.
    EXPECT_NEAR(ours[0], expectedL, 2.0) << v;
    EXPECT_EQ(ours[1], 0) << v;
    EXPECT_EQ(ours[2], 0) << v;
  }
}
