// Properties every colour stage keeps: a flat grey image stays flat and grey (with the values
// each stage's defaults give), and no setting or frame size makes a stage misbehave.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include <unistd.h>

#include "tests/engine/isp/ColourStageFixture.h"

using isptest::RgbImage;

namespace {

using isptest::Plane;
using isptest::StageKeys;

const std::vector<const char*> kBlackKeys = {"B0_A", "B0_B", "B0_C", "B0_D", "B0_E", "B1_A", "B1_B", "B2_A", "B3_A"};
const std::vector<const char*> kClassKeys = {"L0_A", "L0_B", "L1_C", "L4_J", "L5_K", "L5_L",
                                             "L6_M", "L7_N", "L8_N", "L7_O", "L9_P", "AWBbDebug", "A"};
const std::vector<const char*> kTrackingKeys = {"L0_A", "L1_A", "L0_E", "L2_A", "L2_B", "L3_A", "L3_F", "L4_A",
                                                "L5_A", "L6_A", "L7_A", "L7_B", "L8_A", "L9_A", "A", "B"};
const std::vector<const char*> kMatrixKeys = {"C0_A", "C1_A", "C1_B", "C1_E", "C1_I"};
const std::vector<const char*> kToneKeys = {"D0_A", "D0_B", "D1_A", "D1_B", "D1_C", "D1_D", "D2_A", "D2_B",
                                            "D3_A", "D4_A", "D5_A", "D5_B", "D6_A", "D7_A", "D8_A", "D9_A",
                                            "D10_A", "D10_B", "D11_A", "D0_AF_A", "D2_F_A", "D2_F_AB", "D6_AF_A",
                                            "B0_B", "B2_A"};
const std::vector<const char*> kAutoKeys = {"L0_A", "L1_A", "L2_A", "L3_A", "L4_A", "B0_B", "B0_D", "B1_A",
                                            "C0_A", "C1_A", "D0_A", "D1_B", "D6_A", "D8_A", "ND1D2_3V_1th",
                                            "ND1D2_3V_1th_A", "ND1D2_3V_2th"};
const std::vector<const char*> kSurfaceKeys = {"CS0_A", "CS0_B", "CS0_D", "CS1_C", "CS1_E"};
const std::vector<const char*> kLensKeys = {"LS_A", "LS_B", "LS_C", "LS_D", "LS_E", "L4_A", "LS_0", "NLS_0", "NLS_G"};
const std::vector<const char*> kGridKeys = {"NCS0_0", "NCS1_191", "NCS2_255", "NCS0_12"};

const std::vector<StageKeys>& Stages() {
  static const std::vector<StageKeys> stages = {
      {3, Plane::Raw, {}},            {4, Plane::Raw, kClassKeys},    {5, Plane::Raw, {}},
      {44, Plane::Raw, kBlackKeys},   {66, Plane::Raw, kSurfaceKeys}, {68, Plane::Raw, kLensKeys},
      {71, Plane::Raw, kSurfaceKeys}, {72, Plane::Raw, kLensKeys},    {73, Plane::Raw, kGridKeys},
      {74, Plane::Raw, kLensKeys},    {77, Plane::Raw, kGridKeys},    {80, Plane::Raw, kGridKeys},
      {7, Plane::Rgb, {"S0_A", "S0_B"}}, {8, Plane::Rgb, kMatrixKeys}, {9, Plane::Rgb, kClassKeys},
      {10, Plane::Rgb, {}},           {12, Plane::Rgb, {}},           {13, Plane::Rgb, kToneKeys},
      {14, Plane::Rgb, kMatrixKeys},  {15, Plane::Rgb, kToneKeys},    {17, Plane::Rgb, kBlackKeys},
      {28, Plane::Rgb, kClassKeys},   {29, Plane::Rgb, kBlackKeys},   {42, Plane::Rgb, kBlackKeys},
      {43, Plane::Rgb, kToneKeys},    {45, Plane::Rgb, kToneKeys},    {49, Plane::Rgb, kAutoKeys},    {46, Plane::Rgb, kTrackingKeys}, {50, Plane::Rgb, kToneKeys},
      {51, Plane::Rgb, kTrackingKeys}, {53, Plane::Rgb, kTrackingKeys}, {54, Plane::Rgb, kBlackKeys},
      {55, Plane::Rgb, kToneKeys},    {56, Plane::Rgb, kMatrixKeys},  {60, Plane::Rgb, kTrackingKeys},
      {61, Plane::Rgb, kBlackKeys},   {62, Plane::Rgb, kToneKeys},    {63, Plane::Rgb, kToneKeys},
      {64, Plane::Rgb, kBlackKeys},   {65, Plane::Rgb, kToneKeys},    {67, Plane::Rgb, kMatrixKeys},
  };
  return stages;
}

class ColourStagesTest : public isptest::ColourStageTest {};

}  // namespace

TEST_F(ColourStagesTest, FlatGreyStaysFlatAndGrey) {
  // What each grey level becomes with the defaults; -1: flat and grey at the level the stage's
  // curve gives it. Most stages keep the level; the black-level stages take their offset off it
  // (17 stretches the one level there is down to black), the square-law matrix and the gamma
  // tables move it.
  struct Expect { int code; int out[4]; };
  const int levels[4] = {0, 37, 128, 255};
  const Expect expected[] = {
      {7, {0, 37, 128, 255}},    {8, {0, 37, 128, 255}},    {9, {0, 37, 128, 255}},    {10, {0, 92, 180, 255}},
      {12, {0, 37, 128, 255}},   {13, {0, 37, 128, 255}},   {14, {0, 37, 128, 255}},   {15, {-1, -1, -1, -1}},
      {17, {0, 0, 0, 255}},      {28, {0, 37, 128, 255}},   {29, {0, 0, 82, 209}},     {42, {0, 37, 128, 255}},
      {43, {-1, -1, -1, -1}},    {45, {-1, -1, -1, -1}},    {46, {0, 37, 128, 255}},    {49, {-1, -1, -1, -1}},   {50, {-1, -1, -1, -1}},    {51, {0, 37, 128, 255}},
      {53, {-1, -1, -1, -1}},    {54, {0, 0, 67, 194}},     {55, {-1, -1, -1, -1}},    {56, {0, 35, 127, 255}},
      {60, {-1, -1, -1, -1}},    {61, {0, 15, 106, 233}},   {62, {-1, -1, -1, -1}},    {63, {-1, -1, -1, -1}},
      {64, {0, 36, 127, 254}},   {65, {-1, -1, -1, -1}},    {67, {0, 37, 128, 255}},
  };
  for (const Expect& e : expected)
    for (int i = 0; i < 4; ++i) {
      const uint8_t v = static_cast<uint8_t>(levels[i]);
      RgbImage img = isptest::Flat(10, 10, v, v, v);
      Run(e.code, img);
      const int out = e.out[i] < 0 ? img.bytes[0] : e.out[i];
      for (uint8_t b : img.bytes) ASSERT_EQ(out, b) << "stage " << e.code << " grey " << int(v);
    }
  // The raw stages keep every colour site of a uniform frame uniform; the lens and colour
  // surfaces of 66, 68, 71 and 72 shade by position, which is their purpose.
  for (int code : {3, 4, 5, 44, 73, 74, 77, 80})
    for (int phase = 0; phase < 4; ++phase) {
      info_.BayerPhase = phase;
      std::vector<uint8_t> raw(32 * 24, 128);
      RunRaw(code, raw, 32, 24);
      for (int r = 0; r < 24; ++r)
        for (int c = 0; c < 32; ++c)
          ASSERT_EQ(raw[(r & 1) * 32 + (c & 1)], raw[r * 32 + c]) << "stage " << code << " phase " << phase;
    }
}

TEST_F(ColourStagesTest, BadSettingsAndSmallFramesAreSafeAndRepeatable) {
  CheckSettingsAreSafeAndRepeatable(Stages(), {"0", "-5", "-2147483648", "1e300", "nan"});
}
