/*
 * Turns a filter number into one or two calls from a fixed table, each filter rewriting the
 * context's image in place. The three passes differ in the number they read and in the smoothing
 * values in force. Two of them lend the context their own set for the length of the call, while
 * the middle one runs on the main values.
 */
#include "engine/ip/filters/NoiseReductionPasses.h"

#include "engine/ip/filters/NoiseFilters.h"

namespace {

using Filter = void (*)(IPContext&);

struct Row {
  Filter first, second;
};

// The filter number is the index, so the order of rows is part of the settings' meaning. Row 0
// only keeps the numbering aligned and is never run. MedianRGB5x5 is overloaded; the Filter type
// picks the form taking the context alone.
constexpr Row kTable[48] = {
    {nullptr, nullptr},
    {MedianRGB, nullptr},
    {MedianRGBCentre3, nullptr},
    {MedianRGBCentre5, nullptr},
    {MedianLuma, nullptr},
    {MedianLumaCentre3, nullptr},
    {MedianLumaCentre5, nullptr},
    {MedianRGB5x5, nullptr},
    {WaveletFilterLuma, nullptr},
    {SmoothCropEnlarge, nullptr},
    {SmoothGaussianRB, MedianGreenCentre5},
    {MedianRedBlueGreenCentre5, nullptr},
    {MedianRedBlue, MedianGreenCentre3},
    {BinomialFilterRgb, nullptr},
    {PeakFilterRgb, nullptr},
    {BoxFilterRgb, nullptr},
    {BinomialFilterLuma, nullptr},
    {PeakFilterLuma, nullptr},
    {BoxFilterLuma, nullptr},
    {BinomialFilterLumaChroma, nullptr},
    {BinomialFilterGreen, nullptr},
    {SmoothDirectional, nullptr},
    {SigmaClippedMean, nullptr},
    {SmoothBilateral, nullptr},
    {SelectiveMeanCross, nullptr},
    {WienerCross, nullptr},
    {WienerCrossPooledVariance, nullptr},
    {WienerCrossPooledMean, nullptr},
    {ColourDiffPseudoMedian, nullptr},
    {SelectiveMeanWindow, nullptr},
    {BilateralFilter3x3, nullptr},
    {BilateralFilter5x5, nullptr},
    {GaussPairFilter3x3, nullptr},
    {GaussPairFilter5x5, nullptr},
    {BinomialPairFilter, nullptr},
    {BinomialPairFilterGreen, nullptr},
    {BinomialPairFilterGreenInverse, nullptr},
    {GaussPairFilterRadius, nullptr},
    {GaussDualFilterRadius, nullptr},
    {BinomialFilterRgb, GaussPairFilter3x3},
    {BlockNonLocalMeansLuma, nullptr},
    {SelectiveMeanCurvature, nullptr},
    {WienerSquareMaxVariance, nullptr},
    {RingPairFilter3x3, nullptr},
    {RingDualFilter5x5, nullptr},
    {RingPairFilter5x5, nullptr},
    {RingPairFilter7x7, nullptr},
    {RingPairFilter5x5Gamma, nullptr},
};

// Runs `value` with the set {radius, maximum difference, sigma} in place of the main values.
void PassWithSet(IPContext& ctx, int32_t value, const double (&set)[3]) {
  // Filters get only the context, so the set has to travel through these shared fields; the main
  // values are kept here for the restore.
  const double radius = ctx.PH_SmoothRadius, maxDiff = ctx.PH_SmoothMaxDiff, sigma = ctx.PH_SmoothSigma;
  ctx.PH_SmoothRadius = set[0];
  ctx.PH_SmoothMaxDiff = set[1];
  ctx.PH_SmoothSigma = set[2];
  RunNoiseFilter(ctx, value);
  // Also reached when the number was rejected and no filter ran.
  ctx.PH_SmoothRadius = radius;
  ctx.PH_SmoothMaxDiff = maxDiff;
  ctx.PH_SmoothSigma = sigma;
}

}  // namespace

void RunNoiseFilter(IPContext& ctx, int32_t value) {
  // With 0 and negatives stopped here, `first` is never null below.
  if (value < 1 || value > 47 || !ctx.Rgb || !ctx.Info) return;
  const Row& row = kTable[value];
  row.first(ctx);
  // Works on the first one's result: 39 runs BinomialFilterRgb, then GaussPairFilter3x3 on the
  // smoothed image.
  if (row.second) row.second(ctx);
}

void NoiseReductionPass0(IPContext& ctx) { PassWithSet(ctx, ctx.NR_Type0, ctx.SmoothingSet0); }
void NoiseReductionPass(IPContext& ctx) { RunNoiseFilter(ctx, ctx.NR_Type); }
void NoiseReductionPass1(IPContext& ctx) { PassWithSet(ctx, ctx.NR_Type1, ctx.SmoothingSet1); }
