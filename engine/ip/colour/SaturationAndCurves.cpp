/*
 * Adjusts the demosaiced image in ctx.Rgb, whose pixels are stored as blue, green, red.
 * AdjustSaturation selects a colour space or a matrix by PH_RetinexDomain and uses the lane forms
 * where they can run. GainAndToneCurveRgb and HighlightShadowColour build 256-entry tables first
 * and then look up each pixel, rescaling it in between to keep its channel sum.
 * GainAndToneCurveRgb also updates ctx.LevelPoints, so running it twice changes both the image and
 * those points twice.
 */
#include "engine/ip/colour/SaturationAndCurves.h"

#include <cmath>
#include <string>

#include "engine/ip/EngineState.h"
#include "engine/ip/Numeric.h"
#include "engine/ip/PositionPolynomial.h"
#include "engine/ip/SettingsReaders.h"
#include "engine/ip/colour/ColourConversions.h"
#include "engine/ip/colour/SaturationLanes.h"

namespace {

size_t PixelCount(const IPContext& ctx) {
  return static_cast<size_t>(ctx.Info->Width) * static_cast<size_t>(ctx.Info->Height);
}

// Caps the product just below 1: 0.6 with a factor of 2 gives 0.99999. There is no lower bound.
// The lane forms apply the same cap, so the two must change together.
double ScaledSaturation(double saturation, double s) {
  const double v = saturation * s;
  return v > 0.99999 ? 0.99999 : v;
}

// Each row adds up to 1, so gray pixels stay gray. With sr = 1.4 the other two weights are -0.2,
// and red 200 with green and blue 100 becomes 280 - 40 = 240.
ColourMatrix Spread(double sr, double s, double sb) {
  const double hr = (1 - sr) / 2, h = (1 - s) / 2, hb = (1 - sb) / 2;
  return {{{sr, hr, hr}, {h, s, h}, {hb, hb, sb}}};
}

// Every pixel into a colour space, its saturation scaled, and back.
template <typename To, typename From>
void ScaleSaturationIn(IPContext& ctx, double s, To to, From from) {
  const size_t n = PixelCount(ctx);
  for (size_t p = 0; p < n; ++p) {
    uint8_t* px = ctx.Rgb + p * 3;
    const ColourTriple c = to(PackPixel(px));
    from(c.hue, ScaledSaturation(c.saturation, s), c.third, px);
  }
}

}  // namespace

ColourMatrix ReadColourMatrix(const IPContext& ctx) {
  ColourMatrix c;
  const std::string section = SensorSection(ctx);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const std::string key = "C" + std::to_string(i) + std::to_string(j);
      c.m[i][j] = ReadIniReal(section, key.c_str(), i == j ? 1.0 : 0.0, Engine().SensorIniPath);
    }
  return c;
}

namespace {
// The step with the per-pixel or the lane forms of the colour spaces and the matrix.
template <bool lanes>
void AdjustSaturationWith(IPContext& ctx) {
  const double s = ctx.PH_Saturation;
  // The cast turns a negative setting into a large value, which falls to the default case.
  const uint32_t domain = static_cast<uint32_t>(ctx.PH_RetinexDomain);
  const auto matrix = lanes ? ApplyMatrixTables : ApplyMatrixTablesReference;
  switch (domain) {
    case 0:
      // The lane form returns false before touching a pixel, if AVX-512 is not available or s is
      // not finite, so the per-pixel form never scales a second time.
      if (!(lanes && ScaleSaturationHslLanes(ctx, s))) ScaleSaturationIn(ctx, s, RgbToHsl, HslToRgb);
      break;
    case 2: ScaleSaturationIn(ctx, s, RgbToHsi, HsiToRgb); break;
    case 3: matrix(ctx, Spread(s, s, s), false); break;
    case 4: matrix(ctx, Spread(ctx.PH_Saturation_R, s, ctx.PH_Saturation_B), false); break;
    case 5: matrix(ctx, Spread(ctx.PH_Saturation_R, s, ctx.PH_Saturation_B), true); break;
    case 6: {
      ColourMatrix c = ReadColourMatrix(ctx);
      // Moves the matrix away from identity by s: 0 gives identity and 1 the matrix as read. At s
      // = 2 a row of 1.5, -0.25, -0.25 becomes 2, -0.5, -0.5 and still adds up to 1.
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) c.m[i][j] = i == j ? (c.m[i][j] - 1) * s + 1 : c.m[i][j] * s;
      matrix(ctx, c, false);
      break;
    }
    case 7: break;
    default:  // 1 and every value above 7
      if (!(lanes && ScaleSaturationHsvLanes(ctx, s))) ScaleSaturationIn(ctx, s, RgbToHsv, HsvToRgb);
      break;
  }
}
}  // namespace

void AdjustSaturation(IPContext& ctx) { AdjustSaturationWith<true>(ctx); }
void AdjustSaturationReference(IPContext& ctx) { AdjustSaturationWith<false>(ctx); }

void GainAndToneCurveRgb(IPContext& ctx) {
  uint8_t curve[256];
  for (int i = 0; i < 256; ++i) {
    const double x = i / 255.0;
    const double y = x > ctx.PH_MLL ? ctx.PH_GS * std::pow(x, ctx.PH_Gamma) - ctx.PH_GO : x * ctx.PH_LLS;
    // Contrast pivots on PH_Brightness: a level equal to it maps to itself.
    curve[i] = ClampToByte(ctx.PH_Brightness + (255 * y - ctx.PH_Brightness) * ctx.PH_Contrast);
  }
  auto gR = [&](int64_t v) { return ClampToByte(ctx.PH_R_OFfset + double(v) * ctx.PH_R_Gain); };
  auto gG = [&](int64_t v) { return ClampToByte(ctx.PH_G_Offset + double(v) * ctx.PH_G_Gain); };
  auto gB = [&](int64_t v) { return ClampToByte(ctx.PH_B_Offset + double(v) * ctx.PH_B_Gain); };
  int32_t* lp = ctx.LevelPoints;
  // The level points take the same gains and curve as the pixels, but not the per-pixel rescaling
  // by k.
  lp[kLowR] = curve[gR(lp[kLowR])];
  lp[kLowG] = curve[gG(lp[kLowG])];
  lp[kLowB] = curve[gB(lp[kLowB])];
  lp[kHighR] = curve[gR(lp[kHighR])];
  lp[kHighG] = curve[gG(lp[kHighG])];
  lp[kHighB] = curve[gB(lp[kHighB])];
  uint8_t tr[256], tg[256], tb[256];
  for (int i = 0; i < 256; ++i) tr[i] = gR(i), tg[i] = gG(i), tb[i] = gB(i);
  const size_t n = PixelCount(ctx);
  for (size_t p = 0; p < n; ++p) {
    uint8_t* px = ctx.Rgb + p * 3;
    const int32_t b = px[0], g = px[1], r = px[2];
    const int32_t r1 = tr[r], g1 = tg[g], b1 = tb[b];
    const int32_t sum1 = r1 + g1 + b1;
    // Restores the sum from before the gains, so they shift colour rather than brightness. Gray
    // 100 with a red gain of 2 becomes 200, 100, 100; k = 0.75 makes that 150, 75, 75. An
    // all-black result would divide by zero, hence the 1.0.
    const double k = sum1 < 1 ? 1.0 : double(r + g + b) / sum1;
    px[2] = curve[ClampToByte(k * r1)];
    px[1] = curve[ClampToByte(k * g1)];
    px[0] = curve[ClampToByte(k * b1)];
  }
}

void HighlightShadowColour(IPContext& ctx) {
  if (!(ctx.PH_SensorCorrection & 0x1000u)) return;
  uint8_t hr[256], hg[256], hb[256], lr[256], lg[256], lb[256];
  for (int i = 0; i < 256; ++i) {
    hr[i] = ClampToByte(ctx.PH_HSCO_R + i * ctx.PH_HSCG_R);
    hg[i] = ClampToByte(ctx.PH_HSCO_G + i * ctx.PH_HSCG_G);
    hb[i] = ClampToByte(ctx.PH_HSCO_B + i * ctx.PH_HSCG_B);
    lr[i] = ClampToByte(ctx.PH_LSCO_R + i * ctx.PH_LSCG_R);
    lg[i] = ClampToByte(ctx.PH_LSCO_G + i * ctx.PH_LSCG_G);
    lb[i] = ClampToByte(ctx.PH_LSCO_B + i * ctx.PH_LSCG_B);
  }
  const size_t n = PixelCount(ctx);
  for (size_t p = 0; p < n; ++p) {
    uint8_t* px = ctx.Rgb + p * 3;
    const int32_t b = px[0], g = px[1], r = px[2];
    const int32_t sum = r + g + b;
    int32_t r1 = hr[r], g1 = hg[g], b1 = hb[b];
    const int32_t s1 = r1 + g1 + b1;
    const double k = s1 == 0 ? 1.0 : double(sum) / s1;
    // The clamp also keeps the values valid as indices into the second set of tables.
    r1 = ClampToByte(k * r1);
    g1 = ClampToByte(k * g1);
    b1 = ClampToByte(k * b1);
    const int32_t r2 = lr[r1], g2 = lg[g1], b2 = lb[b1];
    // Spreads the change in the sum equally over the channels. If 300 became 90 + 95 + 100 = 285,
    // each gains 5. The division drops a remainder of up to 2.
    const int32_t c = (sum - r2 - g2 - b2) / 3;
    px[2] = ClampIntToByte(r2 + c);
    px[1] = ClampIntToByte(g2 + c);
    px[0] = ClampIntToByte(b2 + c);
  }
}
