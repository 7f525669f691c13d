// Which steps the pipeline runs, and in which order, for the switches of its settings, its debug
// bits and the two flags the levels step sets from the frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ip/RunPipeline.h"
#include "tests/engine/ip/IpStepContext.h"

namespace {

// Runs the pipeline once on a fixed 64 x 48 noise frame and returns the step names in the order
// the observer received them. The keys go through the settings text, while the debug bits are
// written straight into the context.
std::vector<std::string> StepsRun(const std::string& keys, uint32_t debug) {
  std::vector<uint8_t> frame(64 * 48);
  uint32_t s = 99;
  for (auto& v : frame) v = uint8_t(40 + ((s = s * 1103515245u + 12345u) >> 25));  // 40 to 167
  // The first of two equal keys counts: the case's keys come before the common ones.
  IpStepContext step(64, 48, frame,
                     keys + "PH_VD_iterate=0\nPH_NR_Iterate0=0\nPH_FCS=0\nPH_SensorCorrection=0\n"
                            "PH_Gamma_Priority=0\nPH_HS_Priority=0\n");
  // Must precede RunPipeline, since the bits decide which steps run.
  step.ctx.DebugFlags = debug;
  std::vector<std::string> steps;
  // The lambda captures nothing, so it can be passed as a plain function pointer; the list travels
  // through the user argument. Each name is copied into a std::string.
  SetPipelineStepObserver([](void* user, const char* name) { static_cast<std::vector<std::string>*>(user)->push_back(name); },
                          &steps);
  RunPipeline(step.ctx);
  // The observer holds the address of the local list, so it is removed before the function
  // returns; a later pipeline run would otherwise write through a dangling pointer.
  SetPipelineStepObserver(nullptr, nullptr);
  return steps;
}

using Steps = std::vector<std::string>;
// Appends the parts in the given order and keeps repeats, which matters for steps expected more
// than once.
Steps Join(std::initializer_list<Steps> parts) {
  Steps all;
  for (const Steps& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The sequence up to the crop under the common keys. GradientSmoothRaw and NoiseReductionPass0 are
// absent because those keys set both of their counts to 0; cases that raise the counts spell the
// sequence out.
const Steps kRaw = {"CorrectDefects", "RawColourChain", "LevelsAndCurves", "ExposureShading", "DemosaicBayer",
                    "CropAndRescale"};
// The two steps move and vanish together: gamma priority puts them behind the main filter pass,
// and debug 0x80 drops both.
const Steps kWhiteBalance = {"AutoWhiteBalance", "HighlightShadowColour"};
// HS priority 1 moves this pair behind the normal tail, HS priority 2 removes it, and so does
// debug 0x100.
const Steps kStretch = {"ContrastStretchRgb", "AdjustSaturation"};
// Only frames in the normal order run all three. The narrow-frame order keeps NoiseReductionPass
// but has neither EnhanceEdges nor NoiseReductionPass1.
const Steps kNormalTail = {"NoiseReductionPass", "EnhanceEdges", "NoiseReductionPass1"};
// A frame squeezed into a narrow range (every frame at a range of 1 x 256) with colourful ends
// (no colour distance is below 0): the narrow-frame order.
const std::string kNarrow = "PH_NormalizeNarrowHistoRange=1\nPH_MinPureColor=0\n";

}  // namespace

// Each case changes a few switches against the common keys and lists the full expected sequence.
// The narrow cases show how switches interact: AdjustSaturation normally appears twice there, once
// in the stretch pair and once near the end, and debug 0x100 removes only the first.
TEST(PipelineOrder, SettingsAndDebugBitsChooseTheSteps) {
  const struct {
    const char* what;
    std::string keys;
    uint32_t debug;
    Steps want;
  } cases[] = {
      {"a normal frame", "", 0, Join({kRaw, kWhiteBalance, kStretch, kNormalTail, {"AddBrightnessOffset"}})},
      {"raw smoothing, three first passes, false colour", "PH_VD_iterate=1\nPH_NR_Iterate0=3\nPH_FCS=1\n", 0,
       Join({{"CorrectDefects", "GradientSmoothRaw", "RawColourChain", "LevelsAndCurves", "ExposureShading",
              "DemosaicBayer", "NoiseReductionPass0", "NoiseReductionPass0", "NoiseReductionPass0", "CropAndRescale"},
             kWhiteBalance, kStretch, kNormalTail, {"SuppressFalseColour", "AddBrightnessOffset"}})},
      {"a negative count of first passes runs none", "PH_NR_Iterate0=-2\n", 0,
       Join({kRaw, kWhiteBalance, kStretch, kNormalTail, {"AddBrightnessOffset"}})},
      {"exposure shading that changes the plane", "PH_SensorCorrection=256\n", 0,
       Join({kRaw, kWhiteBalance, kStretch, kNormalTail, {"AddBrightnessOffset"}})},
      {"debug 0x4: no colour chain, no exposure shading", "", 0x4,
       Join({{"CorrectDefects", "LevelsAndCurves", "DemosaicBayer", "CropAndRescale"}, kWhiteBalance, kStretch,
             kNormalTail, {"AddBrightnessOffset"}})},
      {"debug 0x8: nothing after the crop", "PH_FCS=1\n", 0x8, kRaw},
      {"green cast and tone before the white balance", "PH_SensorCorrection=278528\n", 0,  // 0x40000 | 0x4000
       Join({kRaw, {"GreenCastCorrection", "GainAndToneCurveRgb"}, kWhiteBalance, kStretch, kNormalTail,
             {"AddBrightnessOffset"}})},
      {"0x100000: the alternative order of the RGB steps", "PH_SensorCorrection=1048576\n", 0,
       Join({kRaw, {"AutoWhiteBalance", "AdjustSaturation", "ColourShadingRgb", "RgbToneCurve", "HighlightShadowColour"},
             kNormalTail, {"AddBrightnessOffset"}})},
      {"gamma priority: the white balance behind the main filter pass", "PH_Gamma_Priority=1\n", 0,
       Join({kRaw, kStretch, {"NoiseReductionPass", "GainAndToneCurveRgb", "AutoWhiteBalance", "HighlightShadowColour",
                              "EnhanceEdges", "NoiseReductionPass1", "AddBrightnessOffset"}})},
      {"HS priority 1: stretch and saturation last", "PH_HS_Priority=1\n", 0,
       Join({kRaw, kWhiteBalance, kNormalTail, kStretch, {"AddBrightnessOffset"}})},
      {"HS priority 2: neither", "PH_HS_Priority=2\n", 0,
       Join({kRaw, kWhiteBalance, kNormalTail, {"AddBrightnessOffset"}})},
      {"debug 0x80 and 0x100: no white balance, no saturation", "", 0x180,
       Join({kRaw, kNormalTail, {"AddBrightnessOffset"}})},
      {"a narrow frame", kNarrow, 0,
       Join({kRaw, kStretch, {"NoiseReductionPass", "RgbToneCurve", "AdjustSaturation", "AddBrightnessOffset"}})},
      {"a narrow frame with gamma priority gets no white balance", kNarrow + "PH_Gamma_Priority=1\n", 0,
       Join({kRaw, kStretch, {"NoiseReductionPass", "RgbToneCurve", "AdjustSaturation", "AddBrightnessOffset"}})},
      {"a narrow frame under HS priority 2 and 0x100000", kNarrow + "PH_HS_Priority=2\nPH_SensorCorrection=1048576\n", 0,
       Join({kRaw, {"ColourShadingRgb", "RgbToneCurve", "HighlightShadowColour", "NoiseReductionPass",
                    "AdjustSaturation", "AddBrightnessOffset"}})},
      {"a narrow frame under debug 0x100 still gets its saturation", kNarrow, 0x100,
       Join({kRaw, {"NoiseReductionPass", "RgbToneCurve", "AdjustSaturation", "AddBrightnessOffset"}})},
  };
  // Whole lists are compared, so a missing, extra, repeated or misplaced step fails the case.
  // StepsRun builds a new context each time, so settings changed by one run do not reach the next.
  for (const auto& c : cases) EXPECT_EQ(StepsRun(c.keys, c.debug), c.want) << c.what;
}
