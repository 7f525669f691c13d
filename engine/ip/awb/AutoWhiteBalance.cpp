/*
 * Chooses the white-balance method by PH_AM and holds the default one. That method adapts its
 * limits if the check for a strongly red light is on and succeeds, collects near-gray pixels,
 * widening the accepted distance while too few are found, and turns their channel sums into red
 * and blue gains. Gray is judged on metered values, while the sums and the gains use the stored
 * pixels. The result overwrites ctx.Rgb, whose bytes lie in the order blue, green, red.
 */
#include "engine/ip/awb/AutoWhiteBalance.h"

#include <vector>

#include "engine/ip/Numeric.h"
#include "engine/ip/awb/AwbBlocks.h"

bool DetectALight(const IPContext& ctx) {
  const size_t n = AwbPixelCount(ctx);
  if (n == 0) return false;
  size_t count = 0;
  for (size_t p = 0; p < n; ++p) {
    const uint8_t* px = ctx.Rgb + p * 3;
    const int32_t r = px[2];
    // Red must exceed the weighted mean by more than ALightMin: r 200, g 120, b 60 gives 200 - 125
    // = 75.
    if (r - ((r + px[0] + 2 * px[1]) >> 2) > ctx.ALightMin) ++count;
  }
  return count > n / 2;
}

void AwbMethodDefault(IPContext& ctx) {
  if (ctx.ALightCheck != 0 && DetectALight(ctx)) {
    // These factors change the context itself and remain in force after the method returns.
    ctx.PH_AwbMeterRGain *= 0.8;
    ctx.PH_AwbMeterBGain *= 1.2;
    ctx.PH_AwbMinRGain *= 0.8;
    ctx.PH_AwbMaxRGain *= 0.8;
    ctx.PH_AwbMinBGain *= 1.25;
    ctx.PH_AwbMaxBGain *= 1.25;
    if (ctx.FrameMeanValue >= ctx.PH_LowLight) {
      ctx.PH_Saturation *= 0.75;
      ctx.PH_Saturation_R *= 0.75;
      ctx.PH_Saturation_B *= 0.75;
    } else {
      ctx.PH_Saturation = ctx.PH_Saturation_R = ctx.PH_Saturation_B = 1.5;
    }
  }
  int32_t lo = ctx.PH_MinAWBLight, hi = ctx.PH_MaxAWBLight;
  if (ctx.FrameMeanValue < ctx.PH_LowLight) lo = 195, hi = 705;
  // Compared with a sum of three squared differences: a range of 10 gives 300, and metered 110,
  // 100, 100 passes with 200.
  int64_t t = TruncToInt(3 * ctx.PH_AWBWhiteRange * ctx.PH_AWBWhiteRange);
  const size_t n = AwbPixelCount(ctx);
  const size_t need = n / 10;
  int budget = 8;

  // Metered values through tables: trunc(X x meter gain), not limited.
  int64_t mr[256], mg[256], mb[256];
  for (int i = 0; i < 256; ++i) {
    mr[i] = TruncToInt(i * ctx.PH_AwbMeterRGain);
    mg[i] = TruncToInt(i * ctx.PH_AwbMeterGGain);
    mb[i] = TruncToInt(i * ctx.PH_AwbMeterBGain);
  }
  auto candidate = [&](const uint8_t* px) {
    return InLightWindow(px[0] + px[1] + px[2], lo, hi) && SquaredGrayDistance(mr[px[2]], mg[px[1]], mb[px[0]]) < t;
  };
  const bool paint = (ctx.DebugFlags & kDebugAwbDiagnostic) != 0;
  if (paint) {
    // Finds the final distance before the painting passes destroy pixels; spends the same budget.
    for (;;) {
      size_t count = 0;
      for (size_t p = 0; p < n; ++p) count += candidate(ctx.Rgb + p * 3);
      if (budget == 0) break;
      --budget;
      if (count >= need) break;
      t = TruncToInt(double(t) * 1.1);
    }
  }
  CandidateSums sums;
  // Sums restart with each pass, so no pixel counts twice. With the full budget of 8 there are at
  // most 9 passes; the last one's sums stand even below need.
  for (;;) {
    sums = CandidateSums();
    size_t count = 0;
    for (size_t p = 0; p < n; ++p) {
      uint8_t* px = ctx.Rgb + p * 3;
      if (candidate(px)) {
        ++count;
        sums.Add(px[2], px[1], px[0]);
      } else if (paint) {
        PaintNonCandidate(px, true, true);
      }
    }
    if (count >= need) break;
    t = TruncToInt(double(t) * 1.3);
    if (budget == 0) break;
    --budget;
  }
  // Also keeps the divisions below from a zero sum.
  if (sums.TooFew()) {
    MarkEstimateFailed(ctx);
    return;
  }
  const double r = ClampGain(double(sums.g) / double(sums.r), ctx.PH_AwbMinRGain, ctx.PH_AwbMaxRGain);
  const double b = ClampGain(double(sums.g) / double(sums.b), ctx.PH_AwbMinBGain, ctx.PH_AwbMaxBGain);
  const ChannelGains g = NormaliseGains(r, b);
  if (ctx.FrameMeanValue > ctx.PH_LowLight) ApplySumKeepingReal(ctx, g);
  else ApplyLowLightPower(ctx, g);
}

void AutoWhiteBalance(IPContext& ctx) {
  if (ctx.PH_SensorCorrection & 0x80000u) return;
  using Method = void (*)(IPContext&);
  static const Method kMethods[16] = {AwbMethodDefault, AwbMethod1,  AwbMethod2,  AwbMethod3,
                                      AwbMethod4,       AwbMethod5,  AwbMethod6,  AwbMethod7,
                                      AwbMethod8,       AwbMethod9,  AwbMethod10, AwbMethod11,
                                      AwbMethod12,      AwbMethod13, AwbMethod14, AwbMethod15};
  // The unsigned cast turns negative values into numbers far above 16, so they take the default
  // method too.
  const uint32_t m = static_cast<uint32_t>(ctx.PH_AM);
  (m < 16 ? kMethods[m] : AwbMethodDefault)(ctx);
}
