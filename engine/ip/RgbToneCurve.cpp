/*
 * Builds one 256-entry table and maps every byte of the RGB image through it in place. The table
 * joins a base curve, either a power curve fitted to the image's mean luma or the BT.709 curve,
 * with a stretch between two histogram percentiles. Those percentiles are measured on luma as it
 * would be after the base curve, so the pixels are rewritten only once, at the end.
 */
#include "engine/ip/RgbToneCurve.h"

#include <cmath>
#include <cstring>

#include "engine/ip/EngineState.h"
#include "engine/common/ByteTable.h"
#include "engine/ip/Numeric.h"
#include "engine/ip/PositionPolynomial.h"
#include "engine/ip/SettingsReaders.h"

namespace {

constexpr double kByteScale = 0.00392156862745098;

size_t PixelCount(const IPContext& ctx) {
  return static_cast<size_t>(ctx.Info->Width) * static_cast<size_t>(ctx.Info->Height);
}

// Levels 0 to 4 fall on the linear part, where 4 gives 18; from 5 on the power part applies.
double Bt709(int32_t j) {
  const double x = j * kByteScale;
  return 255 * (x <= 0.018 ? 4.5 * x : 1.099 * std::pow(x, 0.45) - 0.099);
}

// s limited by the offset and h by the light; the low 8 bits are kept.
void LimitPoints(const IPContext& ctx, int32_t& s, int32_t& h) {
  if (s > ctx.PH_MaxACEOffset) s = ctx.PH_MaxACEOffset & 0xFF;
  if (h < ctx.PH_MinACELight) h = ctx.PH_MinACELight & 0xFF;
}

// For s = 10 and h = 240 the gain is 255 / 229, about 1.11. With h = s + 1 the division gives
// infinity, which the cap brings down to PH_MaxACEGain.
double StretchGain(const IPContext& ctx, int32_t s, int32_t h) {
  const double gain = 255.0 / double(h - s - 1);
  return gain > ctx.PH_MaxACEGain ? ctx.PH_MaxACEGain : gain;
}

}  // namespace

void LumaHistogram(const IPContext& ctx, LumaBins h, const uint8_t t[256]) {
  std::memset(h, 0, sizeof(LumaBins));
  const size_t n = PixelCount(ctx);
  for (size_t p = 0; p < n; ++p) {
    const uint8_t* px = ctx.Rgb + p * 3;
    // The weights 1, 2, 1 add up to 4, so the shifted sum stays within 0..255.
    ++h[(t[px[2]] + 2 * t[px[1]] + t[px[0]]) >> 2];
  }
}

int32_t PercentileFromLow(const IPContext& ctx, const LumaBins h, double fraction) {
  // For 640 x 480 pixels and 0.001 the target is 307. A target of 0 is met at the first bin.
  const int64_t t = TruncToInt(double(PixelCount(ctx)) * fraction);
  int64_t sum = 0;
  for (int32_t i = 0; i < 256; ++i) {
    sum += h[i];
    if (sum >= t) return i;
  }
  return 256;
}

int32_t PercentileFromHigh(const IPContext& ctx, const LumaBins h, double fraction) {
  const int64_t t = TruncToInt(double(PixelCount(ctx)) * fraction);
  int64_t sum = 0;
  for (int32_t i = 255; i >= 1; --i) {
    sum += h[i];
    if (sum >= t) return i;
  }
  return 0;
}

void RgbToneCurve(IPContext& ctx) {
  if (ReadIniInt(SensorSection(ctx), "PH_BYPASS_GA", 0, Engine().SensorIniPath) != 0) return;
  const int32_t variant = ctx.Info->SceneVariant;
  const bool automatic = variant == 1 || variant == 2 || ctx.PH_MidTone != 0;
  const bool midTone = automatic && variant != 1 && variant != 2;
  uint8_t finalTable[256];
  LumaBins h;
  bool bt709 = !automatic;
  double g = 1.0;
  if (automatic) {
    uint8_t identity[256];
    for (int i = 0; i < 256; ++i) identity[i] = uint8_t(i);
    LumaHistogram(ctx, h, identity);
    const int32_t lo = PercentileFromLow(ctx, h, 0.001) & 0xFF, hi = PercentileFromHigh(ctx, h, 0.001) & 0xFF;
    uint64_t weighted = 0, count = 0;
    if (lo < hi)
      for (int32_t i = lo; i < hi; ++i) {
        weighted += uint64_t(i) * h[i];
        count += h[i];
      }
    int64_t m;
    if (count) {
      m = int64_t(weighted / count);
      if (m > 255) m = 255;
      // The mean is measured from the low point, unless it does not lie above it.
      if (m > lo) m -= lo;
    } else {
      m = variant == 2 ? 100 : 128;
    }
    const double target = midTone ? ctx.PH_MidTone * kByteScale : 0.5;
    // Picks the exponent that moves the mean to the target: m = 64 and 0.5 give about 0.50. The
    // small addend keeps the logarithm finite for m = 0.
    g = std::log(target) / std::log(m * kByteScale + 0.00001);
    const double lowLimit = variant == 1 ? ctx.PH_MinGamma1 : variant == 2 ? ctx.PH_MinGamma2 : ctx.PH_MinGamma0;
    const double highLimit = variant == 1 ? ctx.PH_MaxGamma1 : variant == 2 ? ctx.PH_MaxGamma2 : ctx.PH_MaxGamma0;
    if (g < lowLimit) g = lowLimit;
    else if (g > highLimit) g = highLimit;
    // With shadows already this low, the mid-tone case drops the fitted exponent and takes the
    // BT.709 branch.
    if (midTone && lo <= 4) bt709 = true;
  }
  if (!bt709) {
    uint8_t power[256];
    for (int j = 0; j < 256; ++j) power[j] = ClampToByte(255 * std::pow(j * kByteScale, g));
    LumaHistogram(ctx, h, power);
    int32_t s = PercentileFromLow(ctx, h, ctx.PH_ShadowRatio + 0.001) & 0xFF;
    int32_t hh = PercentileFromHigh(ctx, h, ctx.PH_HighlightRatio + 0.001) & 0xFF;
    // Changes the context, from 30 to 45 for example, so the settings must be loaded afresh for
    // each image.
    if (!midTone) ctx.PH_MaxACEOffset = TruncToInt(ctx.PH_MaxACEOffset * 1.5);
    LimitPoints(ctx, s, hh);
    const double gain = StretchGain(ctx, s, hh);
    // The smoothing sigma grows with the stretch: a gain of 1.2 turns 3.0 into 3.6. The BT.709
    // branch leaves it alone.
    ctx.PH_SmoothSigma *= gain;
    for (int j = 0; j < 256; ++j) {
      const int32_t v = power[j];
      finalTable[j] = v < s ? 0 : ClampToByte((v - s) * gain);
    }
  } else {
    uint8_t curve[256];
    for (int j = 0; j < 256; ++j) curve[j] = ClampToByte(Bt709(j));
    LumaHistogram(ctx, h, curve);
    int32_t s = PercentileFromLow(ctx, h, ctx.PH_ShadowRatio) & 0xFF;
    int32_t hh = PercentileFromHigh(ctx, h, ctx.PH_HighlightRatio) & 0xFF;
    LimitPoints(ctx, s, hh);
    const double gain = StretchGain(ctx, s, hh);
    for (int j = 0; j < 256; ++j) {
      // Uses the unrounded curve value, so the fraction is cut only once, after the gain.
      const double o = Bt709(j);
      finalTable[j] = o < s ? 0 : ClampToByte((o - s) * gain);
    }
  }
  const size_t bytes = PixelCount(ctx) * 3;
  MapBytes(finalTable, ctx.Rgb, bytes);
}
