/*
 * Turns the numbered codes of a tuning section into stage calls on one image context, then flips
 * the finished picture top to bottom. The script loop fetches each code as it gets there, drops
 * those out of range or passed over in a nonzero processing mode, and hands the rest to the
 * runner, by default the big dispatch switch. The processing mode is read once before the loop, so
 * a whole script runs under one value. Each stage receives the same context and so starts from
 * what the earlier ones left there, which makes the order of the codes part of the result.
 */
#include "engine/isp/StageScript.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "engine/isp/DemosaicStage.h"
#include "engine/isp/IspSettings.h"
#include "engine/isp/IspStages.h"

bool StageSkippedInFastMode(int code) {
  switch (code) {
    case 1: case 2: case 11: case 48: case 57: case 58: case 59:
      return true;
    default:
      // The two ranges leave out 28 and 29, a white balance and a black level stage, which
      // therefore still run in fast mode.
      return (code >= 18 && code <= 27) || (code >= 30 && code <= 41);
  }
}

// Where several codes share one function, the code itself is passed on so that the function can
// tell them apart. A new code above 80 also needs the range test in RunStageScript raised, or
// scripts will pass over it.
void RunStage(ISPContext& ctx, int code, int quality, int32_t processingMode) {
  switch (code) {
    case 1: BadPixelClamp8(ctx); break;
    case 2: FilterRawChoice(ctx); break;
    case 3: StretchRawLevels(ctx); break;
    case 4: WhiteBalanceRaw(ctx); break;
    case 5: ApplyRec709GammaRaw(ctx); break;
    case 6: DemosaicStage(ctx, processingMode); break;
    case 7: SaturationCurveS0(ctx); break;
    case 8: SaturationMatrix(ctx); break;
    case 9: WhiteBalanceClasses(ctx); break;
    case 10: ApplyRec709Gamma(ctx); break;
    case 11: EnhanceEdgesE0(ctx); break;
    case 12: ChromaSmooth5x5(ctx); break;
    case 13: AutoLevels(ctx); break;
    case 14: ColourMatrix(ctx); break;
    case 15: DynamicRangeExposure(ctx); break;
    case 16: RemosaicRgb(ctx); break;
    case 17: BlackLevelStretch(ctx); break;
    case 18: case 19: case 20: case 30: case 31: case 32: RangeFilterD1(ctx, code); break;
    case 21: case 22: case 33: case 34: case 35: case 36: RangeFilterD2(ctx, code); break;
    case 23: SmoothBinomial3x3(ctx); break;
    case 24: case 25: PatchFilterD2(ctx, code); break;
    case 26: case 27: PatchFilterD1(ctx, code); break;
    case 28: WhiteBalanceSquared(ctx); break;
    case 29: BlackLevelOffset(ctx); break;
    case 37: case 38: case 39: case 40: case 41: case 48: RangeFilterD1D2(ctx, code); break;
    case 42: BlackLevelMean(ctx); break;
    case 43: AutoLevelsRec709(ctx); break;
    case 44: SubtractRawBlack(ctx); break;
    case 45: DynamicRangeZones(ctx); break;
    case 46: WhiteBalanceTracked(ctx); break;
    case 47: FilterRawSites(ctx); break;
    case 49: AutoAdjust(ctx); break;
    case 50: DynamicRangeLinear(ctx); break;
    case 51: WhiteBalanceWeighted(ctx); break;
    case 52: BadPixelClamp4(ctx); break;
    case 53: WhiteBalanceSquareLaw(ctx); break;
    case 54: BlackLevelSquared(ctx); break;
    case 55: DynamicRangeSquared(ctx); break;
    case 56: ColourMatrixSquareLaw(ctx); break;
    case 57: EnhanceEdgesE0Q(ctx, quality); break;
    case 58: DirectionalSmoothH0(ctx, quality); break;
    case 59: DirectionalSmoothWide(ctx); break;
    case 60: WhiteBalanceCurve(ctx); break;
    case 61: BlackLevelCurve(ctx); break;
    case 62: DynamicRangeCurve(ctx); break;
    case 63: DynamicRangeSquaredMapped(ctx); break;
    case 64: BlackLevelSquaredSubtract(ctx); break;
    case 65: DynamicRangeBlack(ctx); break;
    case 66: ColourShadingPolynomial(ctx); break;
    case 67: ColourMatrixCommon(ctx); break;
    case 68: ShadeLensQuadratic(ctx); break;
    case 69: RepairBorder4(ctx); break;
    case 70: RepairBorder2(ctx); break;
    case 71: ColourShadingPolynomialLinear(ctx); break;
    case 72: ShadeLensQuadraticLinear(ctx); break;
    case 73: ColourShadingGrid(ctx); break;
    case 74: ShadeLensGrid(ctx); break;
    case 75: BadPixelMedian(ctx); break;
    case 76: DirectionalSmoothH1(ctx, quality); break;
    case 77: ShadeColourGridLinear(ctx); break;
    case 78: OffsetRawLevels(ctx); break;
    case 79: OffsetRawLevelsSquared(ctx); break;
    case 80: ShadeColourGrid(ctx); break;
    default: break;
  }
}

void RunStageScript(ISPContext& ctx, int quality, const StageRunner& runner) {
  const int32_t mode = GetProcessingMode();
  for (int i = 0;; ++i) {
    const std::string key = "f" + std::to_string(i);
    const int code = ReadStageInt(key.c_str(), 0);
    // A key that is absent reads as 0 too, so a gap in the numbering ends the script: with f0 = 3,
    // f2 = 6 and no f1, only stage 3 runs.
    if (code == 0) break;
    if (code < 1 || code > 80) continue;
    if (mode != 0 && StageSkippedInFastMode(code)) continue;
    runner(ctx, code, quality, mode);
  }
  // Done even when the script holds no stage at all.
  ReverseRows(ctx);
}

void ReverseRows(ISPContext& ctx) {
  if (ctx.Rgb == nullptr || ctx.Width <= 0 || ctx.Height <= 1) return;
  const size_t stride = static_cast<size_t>(ctx.Width) * 3;
  std::vector<uint8_t> buffer(stride);
  // With an odd height the middle row stays where it is: for 5 rows, 0 and 4 then 1 and 3 change
  // places. Rows lie back to back at 3 bytes a pixel, without padding.
  for (int r = 0; r < ctx.Height / 2; ++r) {
    uint8_t* top = ctx.Rgb + static_cast<size_t>(r) * stride;
    uint8_t* bottom = ctx.Rgb + static_cast<size_t>(ctx.Height - 1 - r) * stride;
    std::memcpy(buffer.data(), top, stride);
    std::memcpy(top, bottom, stride);
    std::memcpy(bottom, buffer.data(), stride);
  }
}
