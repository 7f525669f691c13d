// Levels, gamma and dynamic-range curve stages.
#include <gtest/gtest.h>

#include "tests/engine/isp/ColourStageFixture.h"
#include "engine/isp/DynamicRange.h"
#include "engine/isp/LevelsStages.h"
#include "engine/isp/ToneTables.h"

using isptest::GreyLevels;
using isptest::RgbImage;

namespace {

class ToneStagesTest : public isptest::ColourStageTest {
 protected:
  // What each code 0-255 becomes when stage `code` (0: the automatic tone step) runs on `img`.
  std::vector<int> Curve(int code, RgbImage img) {
    return ProbeCodes(img, code, code == 0 ? DynamicRangeAuto : nullptr);
  }
};

// The BT.709 curve stretched by gain and offset, for the standard members' expectations.
int Stretched(double x, double gain, double offset) {
  const double v = x > 0.018 ? gain * 255 * (1.099 * std::pow(x, 0.45) - 0.099) : gain * 1147.5 * x;
  const double z = v - offset;
  return z <= 0 ? 0 : static_cast<int>(std::min(z, 255.0));
}

}  // namespace

TEST_F(ToneStagesTest, AutoLevelsWorkedNumbers) {
  // 1000 pixels: 20 greens at 10 and below (low 10), 40 at 210 and above (high 210).
  RgbImage img = GreyLevels({{0, 10}, {10, 11}, {100, 938}, {210, 21}, {255, 20}});
  ASSERT_EQ(1000, img.width);
  for (const auto& probe : std::vector<std::pair<uint8_t, int>>{{110, 140}, {5, 0}, {210, 255}, {10, 0}}) {
    RgbImage copy = img;
    copy.Px(0, 500)[0] = probe.first;  // a blue byte: it follows the green levels
    Run(13, copy);
    EXPECT_EQ(probe.second, copy.Px(0, 500)[0]) << int(probe.first);
  }
  // One green level (a lens cap): no span, the image stays; shares of 1 leave no range: black.
  RgbImage cap = isptest::Flat(8, 8, 30, 12, 40);
  RgbImage before = cap;
  Run(13, cap);
  EXPECT_EQ(before.bytes, cap.bytes);
  UseSettings("D0_A=1\nD0_B=1\n");
  Run(13, cap);
  for (uint8_t b : cap.bytes) ASSERT_EQ(0, b);
}

TEST_F(ToneStagesTest, ChannelHistogramsCountEachByte) {
  RgbImage img = isptest::Flat(4, 2, 7, 8, 9);
  img.Px(1, 3)[2] = 200;
  ISPContext ctx;
  ctx.Width = 4;
  ctx.Height = 2;
  ctx.Rgb = img.bytes.data();
  int32_t red[256], green[256], blue[256];
  red[9] = 99;
  ChannelHistograms(red, green, blue, ctx);
  EXPECT_EQ(7, red[9]);
  EXPECT_EQ(1, red[200]);
  EXPECT_EQ(8, green[8]);
  EXPECT_EQ(8, blue[7]);
  EXPECT_EQ(0, blue[9]);
}

TEST_F(ToneStagesTest, GammaStageIsTheRec709Table) {
  uint8_t table[256];
  Rec709Table(table);
  const std::vector<int> out = Curve(10, GreyLevels({{0, 1}}));
  for (int v = 0; v < 256; ++v) ASSERT_EQ(table[v], out[v]) << v;
}

TEST_F(ToneStagesTest, StandardMembersOnUniformGreyGiveUpAtTheirLimits) {
  // A uniform grey: the dark walk gives up at 11, the bright one at 239: gain 255/228, offset
  // 11 x 255/228, below the cap. Stage 50 gives up at 254 instead (its D1_C is 255).
  const double gain = 255.0 / 228, offset = 11 * 255.0 / 228;
  const RgbImage grey = isptest::Flat(100, 100, 128, 128, 128);
  struct Member { int code; double (*x)(int); };
  const Member members[] = {
      {55, [](int i) { return (i / 255.0) * (i / 255.0); }},
      {63, [](int i) { return (i / 255.0) * (i / 255.0); }},
      {65, [](int i) { return (i / 255.0) * (i / 255.0); }},
  };
  for (const Member& m : members) {
    const std::vector<int> out = Curve(m.code, grey);
    for (int v = 0; v < 256; ++v) ASSERT_EQ(Stretched(m.x(v), gain, offset), out[v]) << m.code << " at " << v;
  }
  const std::vector<int> linear = Curve(50, grey);
  for (int v = 0; v < 256; ++v)
    ASSERT_EQ(Stretched(v / 255.0, 255.0 / 243, 11 * 255.0 / 243), linear[v]) << "50 at " << v;
}

TEST_F(ToneStagesTest, ContrastAndBrightness) {
  const RgbImage grey = isptest::Flat(100, 100, 128, 128, 128);
  const std::vector<int> plain = Curve(55, grey);
  contrast_ = 1.5;  // truncates to 1: shares unchanged
  EXPECT_EQ(plain, Curve(55, grey));
  contrast_ = 1.0;
  brightness_ = -128;
  const std::vector<int> darker = Curve(55, grey);
  for (int v = 0; v < 256; ++v) {
    const int expected = plain[v] <= 128 ? 0 : plain[v] - 128;
    if (plain[v] < 255) {
      ASSERT_EQ(expected, darker[v]) << v;
    }
  }
}

TEST_F(ToneStagesTest, BlackOffsetZeroGivesTheSquaredCurve) {
  // A spread image so that the walks find real points.
  RgbImage img = GreyLevels({{20, 3000}, {90, 4000}, {160, 4000}, {240, 3000}});
  UseSettings("D0_A=0.05\nD0_B=0.05\n");
  EXPECT_EQ(Curve(55, img), Curve(65, img));
  // With B2_A 1 and the dark level taken as offset, the curve's foot moves right.
  UseSettings("D0_A=0.05\nD0_B=0.05\nB2_A=1\nB0_C=0\nB0_D=0.3\n");
  const std::vector<int> shifted = Curve(65, img);
  UseSettings("D0_A=0.05\nD0_B=0.05\n");
  const std::vector<int> plain = Curve(65, img);
  EXPECT_LT(shifted[40], plain[40]);
}

TEST_F(ToneStagesTest, ChainedAndPerVariantKeysForVariantOne) {
  // Only plain keys set: the chained member 50 uses them for variant 1, the per-variant 55 does
  // not.
  RgbImage img = GreyLevels({{20, 3000}, {90, 4000}, {160, 4000}, {240, 3000}});
  // D5_A keeps both in the normal family for variant 1 (50 takes the power family at a mean of
  // D5_A or more, 55 at D5_AF_A or less).
  UseSettings("D0_A=0.3\nD0_B=0.3\nD5_A=9999\n");
  info_.SceneVariant = 0;
  const std::vector<int> plain50 = Curve(50, img), plain55 = Curve(55, img);
  info_.SceneVariant = 1;
  EXPECT_EQ(plain50, Curve(50, img));
  EXPECT_NE(plain55, Curve(55, img));
  UseSettings("D0_AF_A=0.3\nD0_AF_B=0.3\n");
  EXPECT_EQ(plain55, Curve(55, img));
}

TEST_F(ToneStagesTest, ExposureMemberRoundsAndZonesDefaultToGainOnePointOne) {
  // Stage 15 on a spread image rounds its entries; stage 45 and the automatic step land in the
  // last zone with the defaults: gain 1.1, offset 0.
  RgbImage img = GreyLevels({{20, 3000}, {90, 4000}, {160, 4000}, {240, 3000}});
  const std::vector<int> zones = Curve(45, img);
  for (int v = 0; v < 256; ++v) ASSERT_EQ(Stretched(v / 255.0, 1.1, 0), zones[v]) << v;
  const std::vector<int> automatic = Curve(0, img);
  for (int v = 0; v < 256; ++v)
    ASSERT_EQ(Stretched((v / 255.0) * (v / 255.0), 1.1, 0), automatic[v]) << v;

  // Stage 15 at exposure 0 with the defaults moves neither point: the plain stretch between the
  // dark and bright points of the Rec.709 luma histogram, rounded.
  uint8_t rec[256];
  Rec709Table(rec);
  const double low = rec[20], high = rec[240];
  const double gain = 255 / (high - low), offset = low * 255 / (high - low);
  const std::vector<int> exposure = Curve(15, img);
  for (int v = 0; v < 256; ++v) {
    const double x = v / 255.0;
    const double z = (x > 0.018 ? gain * 255 * (1.099 * std::pow(x, 0.45) - 0.099) : gain * 1147.5 * x) - offset;
    ASSERT_EQ(z <= 0 ? 0 : static_cast<int>(std::min(z, 255.0) + 0.5), exposure[v]) << v;
  }
}

TEST_F(ToneStagesTest, UnboundedMembersWithoutRangeKeepAnUnstretchedCurve) {
  // A uniform image leaves 15 and 45 no range: gain 1 and offset 0.
  const RgbImage grey = isptest::Flat(400, 250, 128, 128, 128);
  const std::vector<int> zones = Curve(45, grey);
  for (int v = 0; v < 256; ++v) ASSERT_EQ(Stretched(v / 255.0, 1, 0), zones[v]) << v;
  const std::vector<int> exposure = Curve(15, grey);
  for (int v = 0; v < 256; ++v) {
    const double x = v / 255.0;
    const double z = x > 0.018 ? 255 * (1.099 * std::pow(x, 0.45) - 0.099) : 1147.5 * x;
    ASSERT_EQ(static_cast<int>(std::min(z, 255.0) + 0.5), exposure[v]) << v;
  }
}
