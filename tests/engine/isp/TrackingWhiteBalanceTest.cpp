#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>

#include "tests/engine/CpuLevels.h"
#include "tests/engine/isp/ColourStageFixture.h"
#include "engine/isp/ToneTables.h"
#include "platform/profile/PrivateProfile.h"

using isptest::RgbImage;

namespace {

// The linear value each stage's gray test sees for a byte.
double ByteDomain(int i) { return i; }
double SquareDomain(int i) { return 255.0 * (i / 255.0) * (i / 255.0); }
double CurveDomain(int i) {
  return CurveBAt(CurveBLow(), CurveBHigh(), static_cast<int>(i * kByteToCurve + 0.5)) * kCurveToByte;
}

// A grey chart of levels 150 to 220 whose red and blue, in the stage's linear domain, are the
// grey's divided by the light's red and blue gains.
RgbImage Chart(const std::function<double(int)>& domain, double red, double blue) {
  const auto code = [&](double target) {
    int best = 0;
    for (int i = 1; i < 256; ++i)
      if (std::fabs(domain(i) - target) < std::fabs(domain(best) - target)) best = i;
    return static_cast<uint8_t>(best);
  };
  RgbImage img{64, 4, std::vector<uint8_t>(64 * 4 * 3)};
  for (int r = 0; r < img.height; ++r)
    for (int c = 0; c < img.width; ++c) {
      const int grey = 150 + 10 * (c / 8);
      uint8_t* p = img.Px(r, c);
      p[0] = code(domain(grey) / blue);
      p[1] = static_cast<uint8_t>(grey);
      p[2] = code(domain(grey) / red);
    }
  return img;
}

struct Member {
  int code;
  double (*domain)(int);
  int worst;  // largest cast left on a chart lit by the class's light
};
const Member kMembers[] = {{46, ByteDomain, 2}, {51, ByteDomain, 2}, {53, SquareDomain, 3}, {60, CurveDomain, 3}};

class TrackingTest : public isptest::ColourStageTest {
 protected:
  void Store(const std::string& red, const std::string& blue) {
    WritePrivateProfileStringA("common", "A_R_G", red.c_str(), ScratchFile().c_str());
    WritePrivateProfileStringA("common", "A_B_G", blue.c_str(), ScratchFile().c_str());
  }
};

}  // namespace

TEST_F(TrackingTest, FirstImageOfASeriesTurnsTheChartGreyAndStoresItsGains) {
  for (const Member& m : kMembers) {
    unlink(ScratchFile().c_str());
    UseSettings("L0_A=1.25\nL1_A=1.15\n");
    info_.ContinueAwb = 17;
    RgbImage img = Chart(m.domain, 1.3, 1.2);
    Run(m.code, img);
    EXPECT_LE(isptest::WorstCast(img), m.worst) << "stage " << m.code;
    EXPECT_NEAR(1.3, Stored("A_R_G"), 0.02) << "stage " << m.code;
    EXPECT_NEAR(1.2, Stored("A_B_G"), 0.02) << "stage " << m.code;

    // Without a series flag the class window holds and nothing is stored.
    unlink(ScratchFile().c_str());
    info_.ContinueAwb = 0;
    img = Chart(m.domain, 1.3, 1.2);
    Run(m.code, img);
    EXPECT_LE(isptest::WorstCast(img), m.worst) << "stage " << m.code;
    EXPECT_EQ(-1.0, Stored("A_R_G")) << "stage " << m.code;
  }
}

TEST_F(TrackingTest, SeriesMovesAtMostOneStepPerImage) {
  for (const Member& m : kMembers) {
    unlink(ScratchFile().c_str());
    UseSettings("L0_A=1.25\nL1_A=1.15\nL3_A=150\n");
    info_.ContinueAwb = 17;
    RgbImage img = Chart(m.domain, 1.3, 1.2);
    Run(m.code, img);
    double red = Stored("A_R_G"), blue = Stored("A_B_G");
    // Another scene under another light: the gains walk towards it 0.02 at a time.
    info_.ContinueAwb = 1;
    for (int image = 0; image < 6; ++image) {
      img = Chart(m.domain, 1.45, 1.05);
      Run(m.code, img);
      const double nextRed = Stored("A_R_G"), nextBlue = Stored("A_B_G");
      EXPECT_NEAR(red + 0.02, nextRed, 1e-6) << "stage " << m.code << " image " << image;
      EXPECT_NEAR(blue - 0.02, nextBlue, 1e-6) << "stage " << m.code << " image " << image;
      red = nextRed;
      blue = nextBlue;
    }
  }
}

TEST_F(TrackingTest, ContinuingWithoutAUsableStoredPairCentresOnTheClass) {
  // Missing, not a number, negative or zero: the window is the winning class's pair +- 0.02.
  const std::pair<const char*, const char*> stored[] = {{nullptr, nullptr}, {"nan", "nan"}, {"-1", "-2"},
                                                        {"0", "0"}, {"inf", "inf"}};
  for (const Member& m : kMembers)
    for (const auto& s : stored) {
      unlink(ScratchFile().c_str());
      if (s.first) Store(s.first, s.second);
      UseSettings("L0_A=1.25\nL1_A=1.15\nL3_A=150\n");
      info_.ContinueAwb = 1;
      RgbImage img = Chart(m.domain, 1.45, 1.05);
      Run(m.code, img);
      EXPECT_NEAR(1.27, Stored("A_R_G"), 1e-6) << "stage " << m.code << " " << (s.first ? s.first : "none");
      EXPECT_NEAR(1.13, Stored("A_B_G"), 1e-6) << "stage " << m.code << " " << (s.first ? s.first : "none");
    }
}

TEST_F(TrackingTest, PaintingSwitches) {
  // Stage 46 paints only at 1; the others at any value but 0. A gray pixel keeps its colour, a
  // dark one goes black.
  for (const Member& m : kMembers)
    for (int paint : {1, 2}) {
      UseSettings("", "A=" + std::to_string(paint) + "\n");
      RgbImage img = isptest::Flat(2, 1, 150, 150, 150);
      img.Px(0, 1)[0] = img.Px(0, 1)[1] = img.Px(0, 1)[2] = 10;
      Run(m.code, img);
      const bool paints = m.code == 46 ? paint == 1 : true;
      EXPECT_EQ(paints ? 0 : 10, img.Px(0, 1)[1]) << "stage " << m.code << " A=" << paint;
      EXPECT_EQ(150, img.Px(0, 0)[1]) << "stage " << m.code << " A=" << paint;
    }
}

TEST_F(TrackingTest, SquareLawTraceAndEmptyStatistics) {
  // No gray pixel at all: class 0's stored pair is the measured gain, still held by the series
  // rule. With L0_A 1.5 and flag 17 the stored red gain is 1.5 itself.
  UseSettings("L0_A=1.5\nL1_A=1.25\nL3_A=0\nL3_B=0\nL3_C=0\nL3_D=0\nL3_E=0\n", "B=1\n");
  info_.ContinueAwb = 17;
  RgbImage img = isptest::Flat(4, 4, 100, 180, 120);
  Run(53, img);
  EXPECT_NEAR(1.5, Stored("A_R_G"), 1e-9);
  EXPECT_NEAR(1.25, Stored("A_B_G"), 1e-9);
}

TEST_F(TrackingTest, BlackStaysBlackAndZeroWeightsGiveBlackNotNumbers) {
  for (const Member& m : kMembers) {
    UseSettings("L7_A=0\nL7_B=0\nL7_C=0\n");
    RgbImage img = isptest::Flat(3, 3, 0, 0, 0);
    Run(m.code, img);
    for (uint8_t b : img.bytes) ASSERT_EQ(0, b) << m.code;
    img = isptest::Flat(3, 3, 40, 90, 200);
    Run(m.code, img);  // stages 51 and 53 divide by the weighted sum: 0 leaves the pixel black
    if (m.code == 51 || m.code == 53) {
      for (uint8_t b : img.bytes) ASSERT_EQ(0, b) << m.code;
    }
  }
}

TEST_F(TrackingTest, EveryFormGivesTheReferenceBytes) {
  // Classes that all want red up and blue down, so the gains move every pixel; weights of one and
  // others; rows of 64 x 3 + 19 pixels leave a tail after the blocks, and images of about one
  // block of 64. The per-pixel form (the baseline's) is the reference.
  std::string classes;
  for (const char* letter : {"A", "B", "C", "D", "E", "F"})
    classes += std::string("L0_") + letter + "=1.3\nL1_" + letter + "=0.8\n";
  const int sizes[][2] = {{64 * 3 + 19, 5}, {63, 1}, {64, 1}, {65, 1}, {64, 2}};
  for (const auto& size : sizes) {
    for (int code : {51, 53, 60})
      for (const char* weights : {"", "L7_A=2\nL7_B=3\nL7_C=1\n"}) {
        UseSettings(classes + weights);
        const RgbImage input = isptest::Noise(size[0], size[1], 23);
        RgbImage want = input;
        {
          const ScopedCpuLimit baseline(CpuLevel::kSse2);
          Run(code, want);
        }
        EXPECT_NE(want.bytes, input.bytes) << "stage " << code;
        for (CpuLevel level : CpuLevelsThisProcessorRuns()) {
          const ScopedCpuLimit limit(level);
          RgbImage img = input;
          Run(code, img);
          EXPECT_EQ(img.bytes, want.bytes) << "stage " << code << " " << weights << CpuLevelName(level) << " "
                                           << size[0] << " x " << size[1];
        }
      }
  }
}
