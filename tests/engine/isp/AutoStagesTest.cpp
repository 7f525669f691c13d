// Stage 43, the automatic levels with the BT.709 curve, and stage 49, the composite finish.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/isp/BlackLevel.h"
#include "engine/isp/ColourMatrixAuto.h"
#include "tests/engine/isp/ColourStageFixture.h"
#include "engine/isp/DynamicRange.h"
#include "engine/isp/RangeFilters.h"
#include "engine/isp/TrackingWhiteBalance.h"
#include "platform/profile/PrivateProfile.h"

using isptest::RgbImage;

namespace {

class AutoStagesTest : public isptest::ColourStageTest {};

// A grey chart of levels 150 to 220 whose red and blue squares are the grey's divided by the
// light's gains, as the square-law classes see it.
RgbImage SquareLawChart(double red, double blue) {
  const auto code = [](double linear) {
    int best = 0;
    for (int i = 1; i < 256; ++i)
      if (std::fabs(255.0 * (i / 255.0) * (i / 255.0) - linear) < std::fabs(255.0 * (best / 255.0) * (best / 255.0) - linear))
        best = i;
    return static_cast<uint8_t>(best);
  };
  RgbImage img{64, 4, std::vector<uint8_t>(64 * 4 * 3)};
  for (int r = 0; r < img.height; ++r)
    for (int c = 0; c < img.width; ++c) {
      const int grey = 150 + 10 * (c / 8);
      const double linear = 255.0 * (grey / 255.0) * (grey / 255.0);
      uint8_t* p = img.Px(r, c);
      p[0] = code(linear / blue);
      p[1] = static_cast<uint8_t>(grey);
      p[2] = code(linear / red);
    }
  return img;
}

}  // namespace

TEST_F(AutoStagesTest, LevelsOfABlackPlaneGiveThePlainCurve) {
  info_.ExposureIndex = 30;
  const std::vector<int> out = ProbeCodes(isptest::Flat(200, 100, 0, 0, 0), 43);
  const int expected[][2] = {{0, 0}, {4, 18}, {64, 125}, {128, 180}, {255, 255}};
  for (const auto& e : expected) EXPECT_EQ(e[1], out[e[0]]) << e[0];
  brightness_ = 10;
  const std::vector<int> brighter = ProbeCodes(isptest::Flat(200, 100, 0, 0, 0), 43);
  for (int v = 0; v < 256; ++v) EXPECT_EQ(std::min(255, out[v] + 10), brighter[v]) << v;
}

TEST_F(AutoStagesTest, LevelsClipSharesFollowTheContrast) {
  // A ramp of luma levels: shares 0.4 and 0.8 (contrast 2.0) cross, the white point below the
  // black point: the curve stays unstretched rather than turning over.
  RgbImage ramp{256, 40, {}};
  for (int r = 0; r < 40; ++r)
    for (int v = 0; v < 256; ++v) ramp.bytes.insert(ramp.bytes.end(), {uint8_t(v), uint8_t(v), uint8_t(v)});
  info_.ExposureIndex = 100;
  contrast_ = 2.0;
  RgbImage crossed = ramp;
  Run(43, crossed);
  for (int v = 1; v < 256; ++v) ASSERT_LE(crossed.Px(0, v - 1)[1], crossed.Px(0, v)[1]) << v;
  EXPECT_EQ(255, crossed.Px(0, 255)[1]);
  contrast_ = 1.5;  // truncates to 1: the plain shares 0.01 and 0.02
  RgbImage plain = ramp;
  Run(43, plain);
  contrast_ = 1.0;
  RgbImage one = ramp;
  Run(43, one);
  EXPECT_EQ(one.bytes, plain.bytes);
}

TEST_F(AutoStagesTest, LevelsVariantKeySetsAndExposureRules) {
  // Half the plane 0, half 255 (and one probe pixel of each code): the black point is 0 and the
  // white point 255 before the exposure rules, whatever the transfer curve.
  RgbImage plane = isptest::Flat(64, 32, 0, 0, 0);
  std::fill(plane.bytes.begin() + plane.bytes.size() / 2, plane.bytes.end(), uint8_t(255));
  // The output table for black point b and white point w, as step 8 writes it (G 1, brightness 0).
  auto table = [](int b, int w, bool power) {
    std::vector<int> o(256);
    const double gain = 255.0 / (w - b), offset = 255.0 * b / (w - b);
    for (int i = 0; i < 256; ++i) {
      const double x = i * (1 / 255.0);
      double y = x > 0.018 ? 1.099 * std::pow(x, 0.45) - 0.099 : 4.5 * x;
      if (power) y = std::pow(y, 0.9);
      double v = 255 * y * gain - offset;
      v = v <= 0 ? 0 : (v >= 255 ? 255 : v);
      o[i] = static_cast<int>(v + 0.5);
    }
    return o;
  };
  // The keys of L0, L1, E0, E1, F0, F1 in each variant; E1 of variant 1 is the irregular one.
  const char* keys[3][6] = {{"D1_A", "D1_B", "D2_A", "D2_B", "D5_A", "D5_B"},
                            {"D1_AF_A", "D1_AF_B", "D2_AF_A", "D2_F_AB", "D5_AF_A", "D5_AF_B"},
                            {"D1_FF_A", "D1_FF_B", "D2_FF_A", "D2_FF_B", "D5_FF_A", "D5_FF_B"}};
  struct Case {
    const char* rule;
    int limits[6];  // L0, L1, E0, E1, F0, F1
    int exposure, b, w;
  } cases[] = {
      {"below E0, Q: forced black", {0, 255, 20, 60, 30, 200}, 10, 30, 255},
      {"between E0 and E1, Q: both forced", {0, 255, 20, 60, 30, 200}, 30, 30, 200},
      {"from E1, w not below L1: kept", {0, 255, 20, 60, 30, 200}, 70, 0, 255},
      {"from E1, w below L1: forced white", {0, 256, 20, 60, 30, 200}, 70, 0, 200},
      {"below E0, no Q, from E1 too: forced white", {1, 256, 50, 40, 30, 200}, 45, 0, 200},
      {"below E0, no Q, below E1: kept", {1, 256, 50, 40, 30, 200}, 10, 0, 255},
      {"between E0 and E1, no Q: kept", {1, 256, 20, 60, 30, 200}, 30, 0, 255},
  };
  for (int variant = 0; variant < 3; ++variant)
    for (const Case& c : cases) {
      // The other variants' sets would force both points at every exposure.
      std::string settings;
      for (int other = 0; other < 3; ++other) {
        const int others[6] = {0, 255, 0, 1000, 90, 120};
        for (int k = 0; k < 6; ++k)
          settings += std::string(keys[other][k]) + "=" + std::to_string(other == variant ? c.limits[k] : others[k]) + "\n";
      }
      settings += "D2_AF_B=15\n";  // no key of variant 1: E1 of 15 would force nothing at 30
      UseSettings(settings);
      info_.SceneVariant = variant;
      info_.ExposureIndex = c.exposure;
      EXPECT_EQ(ProbeCodes(plane, 43), table(c.b, c.w, variant != 0)) << "variant " << variant << ": " << c.rule;
    }
}

TEST_F(AutoStagesTest, CompositeRunsItsStepsInOrder) {
  // The same image through the steps one by one: exposure 40 takes the fixed-luma noise runs,
  // 41 the keyed ones.
  UseSettings("L0_A=1.2\nL1_A=1.1\nC0_A=1.2\nC1_A=1.1\nC1_B=-0.1\nB0_B=20\nND1D2_3V_1th=30\n"
              "ND1D2_3V_2th=20\nND1D2_3V_1th_A=4\nND1D2_3V_1th_B=0\nND1D2_3V_1th_C=0\n");
  const RgbImage input = isptest::Noise(24, 16, 8);
  for (int exposure : {40, 41}) {
    info_.ExposureIndex = exposure;
    RgbImage whole = input, steps = input;
    Run(49, whole);
    ISPContext ctx = ContextFor(steps, nullptr);
    WhiteBalanceAuto(ctx);
    BlackLevelAuto(ctx);
    if (exposure > 40) {
      NoiseFilterRgb1(ctx);
      NoiseFilterRgb2(ctx);
    } else {
      NoiseFilterRgb1Fixed(ctx);
      NoiseFilterRgb2Fixed(ctx);
    }
    ColourMatrixAuto(ctx);
    DynamicRangeAuto(ctx);
    EXPECT_EQ(steps.bytes, whole.bytes) << exposure;
  }
}

TEST_F(AutoStagesTest, CompositeWhiteBalanceFollowsTheSeries) {
  UseSettings("L0_A=1.25\nL1_A=1.15\nL3_A=150\n");
  info_.ContinueAwb = 17;
  RgbImage img = SquareLawChart(1.3, 1.2);
  ISPContext ctx = ContextFor(img, nullptr);
  WhiteBalanceAuto(ctx);
  EXPECT_LE(isptest::WorstCast(img), 3);
  double red = Stored("A_R_G"), blue = Stored("A_B_G");
  EXPECT_NEAR(1.3, red, 0.02);
  EXPECT_NEAR(1.2, blue, 0.02);
  info_.ContinueAwb = 1;
  for (int image = 0; image < 4; ++image) {
    img = SquareLawChart(1.45, 1.05);
    Run(49, img);
    EXPECT_NEAR(red + 0.02, Stored("A_R_G"), 1e-6) << image;
    EXPECT_NEAR(blue - 0.02, Stored("A_B_G"), 1e-6) << image;
    red = Stored("A_R_G");
    blue = Stored("A_B_G");
  }
}

TEST_F(AutoStagesTest, CompositeWhiteBalanceDefaultsAndBlack) {
  // Default pairs: all classes alike, class 0 wins the tie, its window 0.9-1.1 holds the gains
  // of a far light (its gray limit widened so that the chart counts); black stays black.
  UseSettings("L3_A=200\n");
  info_.ContinueAwb = 17;
  RgbImage img = SquareLawChart(1.6, 0.7);
  img.Px(0, 0)[0] = img.Px(0, 0)[1] = img.Px(0, 0)[2] = 0;
  ISPContext ctx = ContextFor(img, nullptr);
  WhiteBalanceAuto(ctx);
  EXPECT_NEAR(1.1, Stored("A_R_G"), 1e-6);
  EXPECT_NEAR(0.9, Stored("A_B_G"), 1e-6);
  EXPECT_EQ(0, img.Px(0, 0)[0] | img.Px(0, 0)[1] | img.Px(0, 0)[2]);
}
