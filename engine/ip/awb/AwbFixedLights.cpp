// White balance with five fixed candidate lights (PH_AM 1 to 6).
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/ip/Numeric.h"
#include "engine/ip/awb/AutoWhiteBalance.h"
#include "engine/ip/awb/AwbBlocks.h"
#include "engine/ip/awb/AwbLightCounts.h"
#include "platform/win/Trace.h"

namespace {

// Estimates red and blue gains by testing the image against five fixed lights and averaging the
// near-gray pixels of the best match. FixedLightMethod serves all entry points, and a Variant
// selects their differences. It counts matches per light, widening the gray ranges until the
// winner has enough pixels or the passes run out, then sums the winner's candidates under a looser
// threshold, and clamps and applies the gains. Widened ranges and changed gain limits are written
// to the context and outlast the call. The enum order indexes every per-light array.
enum Light { kA, kDay, kCwf, kTl84, kUv, kLights };
static_assert(kLights == kFixedLights, "one table set a light");
// Each line takes the count first and the range second, both as int, which is why Trace casts
// them.
const char* const kTraceLines[kLights] = {
    "AWB:A_Effect_Pixels=%d,A_Gray_Range=%d\n", "AWB:Day_Effect_Pixels=%d,Day_Gray_Range=%d\n",
    "AWB:CWF_Effect_Pixels=%d,CWF_Gray_Range=%d\n", "AWB:TL84_Effect_Pixels=%d,TL84_Gray_Range=%d\n",
    "AWB:UV_Effect_Pixels=%d,UV_Gray_Range=%d\n"};
// Light numbers of the shading polynomials.
const int kShadingNumber[kLights] = {4, 1, 3, 2, 0};

struct Variant {
  int method;
  bool absolute;         // absolute distance against the radius (methods 4 and 5)
  bool widenWindow;      // method 1
  bool uvFirstTies;      // ties UV, Day, TL84, CWF, A; else Day, TL84, CWF, A, UV
  bool adjustLimits;     // TL84 and A change the gain limits (methods 2 and 3)
  bool tables;           // final pass through the clamped tables (method 1)
};

struct FixedLight {
  double red, blue;
  int32_t* range;
  GainTable redTable, blueTable;
};

void Trace(const IPContext& ctx, const int64_t count[kLights], const FixedLight lights[kLights], bool lineFeed) {
  OutputDebugStringA(AwbSeparatorLong(lineFeed).c_str());
  for (int l = 0; l < kLights; ++l) {
    char text[96];
    std::snprintf(text, sizeof text, kTraceLines[l], int(count[l]), int(*lights[l].range));
    OutputDebugStringA(text);
  }
  OutputDebugStringA(AwbSeparatorLong(lineFeed).c_str());
  (void)ctx;
}

// Method 2: red and blue towards the green surface of the chosen light, by position.
void ShadeByLight(IPContext& ctx, int light) {
  PositionPolynomial pr, pg, pb;
  ReadLightShadingPolynomials(ctx, kShadingNumber[light], pr, pg, pb);
  const int32_t w = ctx.Info->Width, h = ctx.Info->Height;
  for (int32_t y = 0; y < h; ++y) {
    // Image positions are scaled to sensor positions, so one surface fits any output size: with a
    // sensor height of 1944 and 486 rows, row 100 maps to 400. The product is 64-bit so that it
    // cannot overflow.
    const double v = double((int64_t(ctx.PH_SensorHeight) * y) / h);
    for (int32_t x = 0; x < w; ++x) {
      const double u = double((int64_t(ctx.PH_SensorWidth) * x) / w);
      uint8_t* px = ctx.Rgb + (static_cast<size_t>(y) * w + x) * 3;
      // Green is the reference and stays unchanged. Where g is 120 and r is 100, a red of 50
      // becomes 60.
      const double r = pr.At(u, v), g = pg.At(u, v), b = pb.At(u, v);
      // A surface that is not positive here has no meaning: the channel is left.
      if (r > 0) px[2] = ClampToByte(px[2] * g / r);
      if (b > 0) px[0] = ClampToByte(px[0] * g / b);
    }
  }
}

// Method 5: gains without normalisation, then chroma and brightness by position.
void PositionSaturationIntensity(IPContext& ctx, double r, double b) {
  ApplyPlainTables(ctx, MakeGainTable(r), MakeGainTable(1.0), MakeGainTable(b));
  PositionPolynomial ps, pi;
  ReadSaturationIntensityPolynomials(ctx, ps, pi);
  const SplitPolynomial s = HalfScaleParts(ctx, ps), in = HalfScaleParts(ctx, pi);
  const int32_t w = ctx.Info->Width, h = ctx.Info->Height;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* px = ctx.Rgb + (static_cast<size_t>(y) * w + x) * 3;
      const int64_t luma = (px[0] + 2 * px[1] + px[2]) >> 2;
      double iv = in.At(y, x);
      // Brightness is held between 1 and 2 times the luma, as 256 stands for 1.0.
      iv = iv < 256 ? 256 : (iv > 512 ? 512 : iv);
      const int64_t bright = ClampIntToByte((int64_t(TruncToInt(iv)) * luma) >> 8);
      int64_t sat = TruncToInt(s.At(y, x));
      // A factor of 128 keeps the full colour difference because of the shift by 7, so the cap
      // means colour is never strengthened. A difference of 40 with 64 becomes 20.
      if (sat > 128) sat = 128;
      for (int c = 0; c < 3; ++c) px[c] = ClampIntToByte((((px[c] - luma) * sat) >> 7) + bright);
    }
}

void FixedLightMethod(IPContext& ctx, const Variant& v) {
  FixedLight lights[kLights] = {{ctx.PH_A_M_RG, ctx.PH_A_M_BG, &ctx.PH_A_M_GR, {}, {}},
                                {ctx.PH_D_M_RG, ctx.PH_D_M_BG, &ctx.PH_D_M_GR, {}, {}},
                                {ctx.PH_C_M_RG, ctx.PH_C_M_BG, &ctx.PH_C_M_GR, {}, {}},
                                {ctx.PH_T_M_RG, ctx.PH_T_M_BG, &ctx.PH_T_M_GR, {}, {}},
                                {ctx.PH_U_M_RG, ctx.PH_U_M_BG, &ctx.PH_U_M_GR, {}, {}}};
  for (FixedLight& l : lights) {
    l.redTable = MakeGainTable(l.red);
    l.blueTable = MakeGainTable(l.blue);
  }
  const Light uvFirst[kLights] = {kUv, kDay, kTl84, kCwf, kA};
  const Light dayFirst[kLights] = {kDay, kTl84, kCwf, kA, kUv};
  const Light* ties = v.uvFirstTies ? uvFirst : dayFirst;
  const size_t n = AwbPixelCount(ctx);
  // The winner must match at least a twentieth of the pixels, or the ranges are widened and
  // counted again.
  const size_t need = n / 20;
  int32_t lo = ctx.PH_MinAWBLight, hi = ctx.PH_MaxAWBLight;
  Light chosen = ties[0];
  int32_t chosenRange = 0;
  for (int budget = 8; budget > 0;) {
    int64_t count[kLights] = {0, 0, 0, 0, 0};
    FixedLightTables tables;
    tables.absolute = v.absolute;
    for (int l = 0; l < kLights; ++l) {
      tables.red[l] = &lights[l].redTable;
      tables.blue[l] = &lights[l].blueTable;
      // The setting is on the squared scale, so the absolute variants convert it to a radius
      // first.
      tables.limit[l] = v.absolute ? GrayRadius(*lights[l].range) : *lights[l].range;
    }
    CountFixedLightMatches(ctx.Rgb, n, tables, lo, hi, count);
    --budget;
    chosen = ties[0];
    // The strict comparison leaves a tie with the light named earlier in ties; if nothing matches
    // at all, ties[0] is chosen.
    for (int k = 1; k < kLights; ++k)
      if (count[ties[k]] > count[chosen]) chosen = ties[k];
    // Taken before the widening below, so the final threshold rests on the range the last count
    // really used.
    chosenRange = *lights[chosen].range;
    // The limit changes on each pass that picks this light, so three such passes multiply it by
    // 1.331.
    if (v.adjustLimits && chosen == kTl84) ctx.PH_AwbMaxBGain *= 1.1;
    if (v.adjustLimits && chosen == kA) {
      ctx.PH_AwbMaxBGain *= 1.2;
      ctx.PH_AwbMaxRGain = 1.0;
    }
    if (AwbTracing(ctx)) Trace(ctx, count, lights, v.method != 2);
    // Leaving here skips the widening, so ranges that found enough pixels stay as they are.
    if (count[chosen] >= int64_t(need)) break;
    // Truncation matters for small ranges: 900 becomes 990, but 9 stays 9 however many passes run.
    for (FixedLight& l : lights) *l.range = TruncToInt(*l.range * 1.1);
    if (v.widenWindow) {
      hi = TruncToInt(hi * 1.05);
      lo = TruncToInt(lo * 0.95);
    }
    // After the eighth pass the next counting pass would not be used: the loop ends here.
  }
  // Shading comes after the count but before the sums, so the gains are estimated from the shaded
  // pixels.
  if (v.method == 2) ShadeByLight(ctx, chosen);

  const FixedLight& k = lights[chosen];
  const double wr = ctx.PH_AWBWhiteRange;
  int64_t threshold;
  // With a range of 900 and a white range of 10, the squared form gives 900 + 300 = 1200, while
  // method 6 adds only 30 and gives 930.
  if (v.absolute) threshold = int64_t(GrayRadius(chosenRange)) + TruncToInt(3 * wr);
  else if (v.method == 6) threshold = int64_t(chosenRange) + TruncToInt(3 * wr);
  else threshold = int64_t(TruncToInt(3 * wr * wr)) + chosenRange;
  const bool paint = (ctx.DebugFlags & kDebugAwbDiagnostic) != 0;
  CandidateSums sums;
  // Painting has to visit every rejected pixel, so the diagnostic takes the pixel loop even for
  // method 1.
  const bool byTables = v.tables && !paint;
  if (byTables) {
    // Distances stay below 2^18: a threshold beyond the 32-bit range decides as its nearest end.
    FixedLightTables chosenTables;
    chosenTables.lights = 1;
    chosenTables.absolute = v.absolute;
    chosenTables.red[0] = &k.redTable;
    chosenTables.blue[0] = &k.blueTable;
    chosenTables.limit[0] = int32_t(threshold > INT32_MAX ? INT32_MAX : threshold < INT32_MIN ? INT32_MIN : threshold);
    // No table is passed for the sums: the light's tables only decide which pixels count, and the
    // unchanged bytes are added up.
    SumLightCandidates(ctx.Rgb, n, chosenTables, lo, hi, nullptr, sums);
  }
  for (size_t p = 0; !byTables && p < n; ++p) {
    uint8_t* px = ctx.Rgb + p * 3;
    const bool inside = InLightWindow(px[0] + px[1] + px[2], lo, hi);
    bool isCandidate = false;
    if (inside) {
      // Without tables the product is not capped, so 200 with gain 1.5 is compared as 300 rather
      // than 255.
      const int64_t r = v.tables ? k.redTable.v[px[2]] : TruncToInt(px[2] * k.red);
      const int64_t b = v.tables ? k.blueTable.v[px[0]] : TruncToInt(px[0] * k.blue);
      const int64_t d = v.absolute ? AbsoluteGrayDistance(r, px[1], b) : SquaredGrayDistance(r, px[1], b);
      isCandidate = d < threshold;
    }
    if (isCandidate) sums.Add(px[2], px[1], px[0]);
    else if (paint) PaintNonCandidate(px, inside, false);
  }
  if (sums.TooFew()) {
    // Returning here leaves the image without gains, though method 2 has already shaded it.
    MarkEstimateFailed(ctx);
    return;
  }
  // Sums of 12000 for green and 8000 for red give a red gain of 1.5.
  double r = double(sums.g) / double(sums.r), b = double(sums.g) / double(sums.b);
  if (v.method == 1 && AwbTracing(ctx)) {
    char text[128];
    std::snprintf(text, sizeof text, "AWB: Final Result: r_gain=%f,b_gain=%f\n", r, b);
    OutputDebugStringA(AwbSeparatorShort().c_str());
    OutputDebugStringA(text);
    OutputDebugStringA(AwbSeparatorShort().c_str());
  }
  r = ClampGain(r, ctx.PH_AwbMinRGain, ctx.PH_AwbMaxRGain);
  b = ClampGain(b, ctx.PH_AwbMinBGain, ctx.PH_AwbMaxBGain);
  ContinueFromStoredGains(ctx, r, b);
  // This stage applies the gains itself, so the return keeps them from being applied a second time
  // below.
  if (v.method == 5) {
    PositionSaturationIntensity(ctx, r, b);
    return;
  }
  const ChannelGains g = NormaliseGains(r, b);
  if (v.method == 1 || v.method == 2) {
    if (ctx.FrameMeanValue > ctx.PH_LowLight) ApplySumKeepingReal(ctx, g);
    else ApplyLowLightPower(ctx, g);
  } else {
    ApplyPlain(ctx, g);
  }
}

}  // namespace

// The braces fill Variant by position: method, absolute, widenWindow, uvFirstTies, adjustLimits,
// tables. A new field must go last or every line here changes.
void AwbMethod1(IPContext& ctx) { FixedLightMethod(ctx, {1, false, true, true, false, true}); }
void AwbMethod2(IPContext& ctx) { FixedLightMethod(ctx, {2, false, false, true, true, false}); }
// The flags equal those of method 2; the number alone turns off the shading and selects the plain
// gain stage.
void AwbMethod3(IPContext& ctx) { FixedLightMethod(ctx, {3, false, false, true, true, false}); }
void AwbMethod4(IPContext& ctx) { FixedLightMethod(ctx, {4, true, false, false, false, false}); }
void AwbMethod5(IPContext& ctx) { FixedLightMethod(ctx, {5, true, false, false, false, false}); }
void AwbMethod6(IPContext& ctx) { FixedLightMethod(ctx, {6, false, false, false, false, false}); }
