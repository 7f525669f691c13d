/*
 * Drives one image through the engine's steps in a fixed order: work on the raw plane first, then
 * demosaic, noise passes and crop, then the colour and tone steps on the result. The steps work on
 * one shared IPContext, so what one leaves there is what the next one reads, and moving a call can
 * change the image. Bits of PH_SensorCorrection, several PH_ settings and DebugFlags choose which
 * steps run. As the run comes to a step, its name goes to one process-wide observer.
 */
#include "engine/ip/RunPipeline.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/ip/CropAndResize.h"
#include "engine/ip/LevelsAndCurves.h"
#include "engine/ip/CorrectDefects.h"
#include "engine/ip/GradientSmoothRaw.h"
#include "engine/ip/RgbToneCurve.h"
#include "engine/ip/awb/AutoWhiteBalance.h"
#include "engine/ip/colour/SaturationAndCurves.h"
#include "engine/ip/colour/ChannelLevels.h"
#include "engine/ip/colour/RawColourChain.h"
#include "engine/ip/demosaic/DemosaicBayer.h"
#include "engine/ip/filters/EnhanceEdges.h"
#include "engine/ip/filters/FalseColour.h"
#include "engine/ip/filters/NoiseReductionPasses.h"
#include "platform/win/Trace.h"

namespace {
struct TraceWindow {
  int32_t size, first, last;  // last is one past the window
};
// Each entry covers seven eighths of its size: 640 columns give 41 to 600, which is 560.
constexpr TraceWindow kColumnWindows[] = {{320, 21, 301}, {352, 23, 331}, {640, 41, 601}};
constexpr TraceWindow kRowWindows[] = {{240, 15, 225}, {288, 19, 271}, {480, 31, 451}};

template <size_t N>
TraceWindow WindowFor(const TraceWindow (&table)[N], int32_t size) {
  for (const TraceWindow& w : table)
    if (w.size == size) return w;
  // A size outside the table gets a window of one row or column, so the sample count in
  // FrameTraceText cannot be zero.
  return {size, 0, 1};
}

void MapCurveRows(void* mapper, int32_t y, int32_t n, uint16_t* rows) {
  static_cast<CurveRowMapper*>(mapper)->MapRowsInto(y, n, rows);
}

PipelineStepObserver stepObserver = nullptr;
void* stepObserverUser = nullptr;

void Reach(const char* step) {
  if (stepObserver) stepObserver(stepObserverUser, step);
}

void ContrastAndSaturation(IPContext& ctx) {
  if (!(ctx.PH_SensorCorrection & 0x100000u)) {
    Reach("ContrastStretchRgb");
    ContrastStretchRgb(ctx);
  }
  Reach("AdjustSaturation");
  AdjustSaturation(ctx);
}
}  // namespace

// The pair is stored without a lock, and user must stay valid while the observer is set; a null
// observer turns reporting off.
void SetPipelineStepObserver(PipelineStepObserver observer, void* user) {
  stepObserver = observer;
  stepObserverUser = user;
}

std::string FrameTraceText(const IPContext& ctx) {
  const int32_t w = ctx.Info->Width, h = ctx.Info->Height;
  const uint64_t n = static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
  uint64_t total = 0;
  for (uint64_t i = 0; i < n; ++i) total += ctx.Raw[i];
  const TraceWindow cols = WindowFor(kColumnWindows, w), rows = WindowFor(kRowWindows, h);
  uint64_t window = 0;
  // The limits h and w keep a frame smaller than the window, such as an empty one, from being read
  // past its end.
  for (int32_t y = rows.first; y < rows.last && y < h; ++y)
    for (int32_t x = cols.first; x < cols.last && x < w; ++x) window += ctx.Raw[static_cast<size_t>(y) * w + x];
  const uint64_t windowCount = static_cast<uint64_t>(cols.last - cols.first) * (rows.last - rows.first);
  char text[160];
  std::snprintf(text, sizeof text, "Total Mean=%02d,Window Mean=%02d,EI=%d,Freq=%d,Bayer Type=%d\n",
                static_cast<int>(n ? total / n : 0), static_cast<int>(window / windowCount), ctx.Info->ExposureIndex,
                ctx.MainsFrequency, ctx.Info->BayerPhase);
  return text;
}

void RunPipeline(IPContext& ctx) {
  if (ctx.DebugFlags & kDebugTrace) OutputDebugStringA(FrameTraceText(ctx).c_str());

  const IPImageInfo& info = *ctx.Info;
  // Left uninitialised: the levels step writes every sample before anything reads the plane.
  const std::unique_ptr<uint16_t[]> workPlane(new uint16_t[static_cast<size_t>(info.Width) * info.Height]);
  // The context only borrows the plane, which is freed on return; the pointer is therefore cleared
  // at the end.
  ctx.WorkPlane = workPlane.get();
  // Neutral gains, so that values from an earlier run of the same context do not carry over.
  ctx.StretchGains[0] = ctx.StretchGains[1] = ctx.StretchGains[2] = 1.0;

  Reach("CorrectDefects");
  CorrectDefects(ctx);
  if (ctx.PH_VD_iterate != 0) {
    Reach("GradientSmoothRaw");
    GradientSmoothRaw(ctx);
  }
  if (!(ctx.DebugFlags & kDebugSkipColourChain)) {
    Reach("RawColourChain");
    RawColourChain(ctx);
  }
  Reach("LevelsAndCurves");
  SiteCurves curves;
  LevelsAndCurves(ctx, curves);
  CurveRowMapper mapper(ctx, curves.c[0], curves.c[1], curves.c[2], curves.c[3]);
  // Shading works on the finished plane, so every row is mapped before it and the demosaic gets no
  // row callback; mapping in both places would apply the curves twice.
  if (!(ctx.DebugFlags & kDebugSkipColourChain) && ExposureShadingChangesPlane(ctx)) {
    mapper.MapRows(0, info.Height);
    Reach("ExposureShading");
    ExposureShading(ctx);
    Reach("DemosaicBayer");
    DemosaicBayer(ctx);
  } else {
    // Nothing between (the shading has nothing to change): the demosaic maps the rows as it needs them.
    if (!(ctx.DebugFlags & kDebugSkipColourChain)) Reach("ExposureShading");
    Reach("DemosaicBayer");
    DemosaicBayer(ctx, PlaneRows{MapCurveRows, &mapper});
  }
  const int32_t firstPassRuns = std::min(ctx.PH_NR_Iterate0, kMaxFirstPassRuns);
  for (int32_t i = 0; i < firstPassRuns; ++i) {
    Reach("NoiseReductionPass0");
    NoiseReductionPass0(ctx);
  }
  Reach("CropAndRescale");
  CropAndRescale(ctx);

  if (!(ctx.DebugFlags & kDebugSkipAfterCrop)) {
    const uint32_t sc = ctx.PH_SensorCorrection;
    const bool whiteBalanceOn = !(ctx.DebugFlags & kDebugSkipWhiteBalance);
    const auto whiteBalance = [&](bool toneFirst, bool highlights) {
      if (toneFirst) {
        Reach("GainAndToneCurveRgb");
        GainAndToneCurveRgb(ctx);
      }
      Reach("AutoWhiteBalance");
      AutoWhiteBalance(ctx);
      if (highlights) {
        Reach("HighlightShadowColour");
        HighlightShadowColour(ctx);
      }
    };
    if (sc & 0x40000u) {
      Reach("GreenCastCorrection");
      GreenCastCorrection(ctx);
    }
    // PH_Gamma_Priority decides the place: 0 balances here, other values after NoiseReductionPass.
    // HighlightShadowColour is left out when bit 0x100000 is set, since the block below runs it
    // after RgbToneCurve.
    if (ctx.PH_Gamma_Priority == 0 && IsNormalFrame(ctx) && whiteBalanceOn)
      whiteBalance((sc & 0x4000u) != 0, !(sc & 0x100000u));
    const bool saturationOn = !(ctx.DebugFlags & kDebugSkipSaturation);
    // PH_HS_Priority 0 runs this pair here, 1 at the end of the normal branch; other values run it
    // in neither place.
    if (saturationOn && ctx.PH_HS_Priority == 0) ContrastAndSaturation(ctx);
    if (sc & 0x100000u) {
      Reach("ColourShadingRgb");
      ColourShadingRgb(ctx);
      Reach("RgbToneCurve");
      RgbToneCurve(ctx);
      Reach("HighlightShadowColour");
      HighlightShadowColour(ctx);
    }
    Reach("NoiseReductionPass");
    // Tested anew, since a white balance that found too few gray pixels marks the frame narrow and
    // sends it to the other branch.
    if (IsNormalFrame(ctx)) {
      NoiseReductionPass(ctx);
      if (ctx.PH_Gamma_Priority != 0 && whiteBalanceOn) whiteBalance(true, true);
      Reach("EnhanceEdges");
      EnhanceEdges(ctx);
      Reach("NoiseReductionPass1");
      NoiseReductionPass1(ctx);
      if (saturationOn && ctx.PH_HS_Priority == 1) ContrastAndSaturation(ctx);
    } else {
      NoiseReductionPass(ctx);
      // With the bit set the curve has already run above; a second run would apply it twice.
      if (!(sc & 0x100000u)) {
        Reach("RgbToneCurve");
        RgbToneCurve(ctx);
      }
      Reach("AdjustSaturation");
      AdjustSaturation(ctx);
    }
    if (ctx.PH_FCS != 0) {
      Reach("SuppressFalseColour");
      SuppressFalseColour(ctx);
    }
    Reach("AddBrightnessOffset");
    AddBrightnessOffset(ctx);
  }

  if (ctx.OutWidth != info.Width || ctx.OutHeight != info.Height) {
    Reach("FinalResize");
    FinalResize(ctx);
  }
  ctx.WorkPlane = nullptr;
  ctx.ScratchRed = ctx.ScratchBlue = nullptr;
}
