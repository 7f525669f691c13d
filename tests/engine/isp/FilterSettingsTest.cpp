// Bad settings and tiny frames for the raw filters, the demosaic, the edge, smoothing and
// noise filters: no stage misbehaves, whatever its keys say.
#include <gtest/gtest.h>

#include <vector>

#include "tests/engine/isp/ColourStageFixture.h"

namespace {

using isptest::Plane;
using isptest::StageKeys;

const std::vector<const char*> kBadPixelKeys = {"BPC Th", "G0"};
// CI is left out because the demosaic runs below fix the method themselves; a bad CI has a stage
// entry of its own.
const std::vector<const char*> kDemosaicKeys = {"CI_A", "CI_B", "I0_A", "I0_B"};
const std::vector<const char*> kEdgeKeys = {"E0_A", "E0_B", "E0_C", "E0_D", "E0_E", "E0_F", "EdgeGain"};
const std::vector<const char*> kSmoothKeys = {"H0_A", "H0_B", "H0_C", "H0_D", "H1_A", "H1_B", "H1_C", "H1_D",
                                              "H", "H1", "HQ", "HG"};
// Six stage codes share this list, though a stage needs only some of the names: 18 takes ND1_A,
// ND1_B and ND1_V, while 31 takes the ND1_3 keys that end in _1th.
const std::vector<const char*> kD1Keys = {"ND1_A", "ND1_B", "ND1_C", "ND1_V", "ND1_3A_1th", "ND1_3B_1th",
                                          "ND1_3V_1th", "ND1_3A_2th", "ND1_3B_2th", "ND1_3V_2th", "ND1_5A_1th",
                                          "ND1_5C_1th", "ND1_5V_1th"};
const std::vector<const char*> kD2Keys = {"ND2_A", "ND2_B", "ND2_C", "ND2_V", "ND2_3A_1th", "ND2_3V_1th",
                                          "ND2_3D_1th_A", "ND2_3D_1th_B", "ND2_3D_1th_C", "ND2_3A_2th",
                                          "ND2_3D_2th_A", "ND2_3D_2th_B", "ND2_3D_2th_C", "ND2_5A_1th",
                                          "ND2_5C_1th", "ND2_5D_1th_A", "ND2_5D_2th_A", "ND2_5V_2th"};
const std::vector<const char*> kD1D2Keys = {"ND1D2_3V_1th", "ND1D2_3V_1th_A", "ND1D2_3V_1th_B", "ND1D2_3V_1th_C",
                                            "ND1D2_3V_2th", "ND1D2_3V_3th", "ND1D2_5V_1th", "ND1D2_5V_1th_A",
                                            "ND1D2_5V_2th", "ND1D2_5V_3th_A"};
const std::vector<const char*> kPatchKeys = {"NL3D1_V", "NL3D1_D", "NL5D1_V", "NL5D1_D",
                                             "NL3D2_V", "NL3D2_D", "NL5D2_V", "NL5D2_D"};

// Adds nothing to the shared fixture; it only gives the test a suite name.
class FilterSettingsTest : public isptest::ColourStageTest {};

}  // namespace

TEST_F(FilterSettingsTest, BadSettingsAndSmallFramesAreSafeAndRepeatable) {
  // An entry gives a stage code, the kind of plane it works on, the keys to spoil and, for the
  // demosaic methods, a settings line that goes with them. Stages without keys of their own have
  // an empty list.
  std::vector<StageKeys> stages = {
      {1, Plane::Raw, kBadPixelKeys}, {52, Plane::Raw, kBadPixelKeys}, {75, Plane::Raw, kBadPixelKeys},
      {2, Plane::Raw, {"O0_A"}},      {47, Plane::Raw, {"O0_A"}},      {69, Plane::Raw, {}},
      {70, Plane::Raw, {}},           {78, Plane::Raw, {"NB0_A"}},     {79, Plane::Raw, {"NB0_A"}},
      {16, Plane::RgbToRaw, {}},      {6, Plane::Rgb, {"CI"}},  // a bad method leaves the plane
      {11, Plane::Rgb, kEdgeKeys},    {57, Plane::Rgb, kEdgeKeys},     {23, Plane::Rgb, {}},
      {58, Plane::Rgb, kSmoothKeys},  {59, Plane::Rgb, kSmoothKeys},   {76, Plane::Rgb, kSmoothKeys},
  };
  for (int code : {18, 19, 20, 30, 31, 32}) stages.push_back({code, Plane::Rgb, kD1Keys});
  for (int code : {21, 22, 33, 34, 35, 36}) stages.push_back({code, Plane::Rgb, kD2Keys});
  for (int code : {37, 38, 39, 40, 41, 48}) stages.push_back({code, Plane::Rgb, kD1D2Keys});
  for (int code : {24, 25, 26, 27}) stages.push_back({code, Plane::Rgb, kPatchKeys});
  // Each demosaic method, on sensor 6 with its stretch or not, meets the bad values of the other keys.
  for (int method = 0; method <= 9; ++method)
    stages.push_back({6, Plane::RawToRgb, kDemosaicKeys, "CI=" + std::to_string(method) + "\n"});
  // The values cover zero, negatives, both ends of a 32-bit int, a double far outside that range
  // and not-a-number. 46341 is the smallest integer whose square, 2147488281, no longer fits in a
  // signed 32-bit int, so it reaches products that a smaller setting would not overflow.
  CheckSettingsAreSafeAndRepeatable(stages, {"0", "-5", "-2147483648", "1e300", "nan", "46341", "2147483647"});
}
