// White balance with a light table of the sensor INI (PH_AM 7 to 15).
#include "engine/ip/awb/AwbLightTable.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/ip/EngineState.h"
#include "engine/ip/Numeric.h"
#include "engine/ip/SettingsReaders.h"
#include "engine/ip/awb/AutoWhiteBalance.h"
#include "engine/ip/awb/AwbLightCounts.h"
#include "platform/win/Trace.h"

namespace {

// Estimates gains from one to five lights described in the sensor INI and passes them to the
// method's colour stage. Estimate serves all the entry points, with a Member setting their
// differences: it builds tables for each light, counts near-gray pixels, sums the candidates of
// the best light, clamps the resulting gains and applies them. If too few candidates remain, light
// 0 supplies the correction instead. ReadAwbSections must run first, as it finds the INI section
// that holds the lights.
constexpr int kMaxLights = 5;
static_assert(kMaxLights == kFixedLights, "one table set a light");

// Method 8 linearises to bytes for the distances and sums but leaves the window on the raw pixels.
// Method 14 also linearises the window and keeps fractions when building the light tables.
enum class Linear { kNone, kMethod8, kMethod14 };

struct Member {
  int method;
  bool perLightCount;  // NL lights and per-light limits (methods 11 to 15)
  Linear linear;
  bool normalised;
};

// The tables already contain the linearisation where the method has one, so they are indexed by
// raw pixel bytes.
struct TableLight {
  int32_t range;  // the radius in styles 2 and 3
  double red, blue;
  GainTable redTable, blueTable;
};

std::string Key(const char* format, int i) {
  char text[32];
  std::snprintf(text, sizeof text, format, i);
  return text;
}

// Lin[i] = trunc(min(255 (i / 255)^(1 / PG), 255)).
GainTable LinearTable(double pg) {
  GainTable t;
  // A PG below 1 darkens the middle tones: with 0.5, byte 128 becomes 64.
  for (int i = 0; i < 256; ++i) t.v[i] = ClampToByte(255 * std::pow(i / 255.0, 1 / pg));
  return t;
}

// PG from the sensor section; a value that is not a positive number takes the method's default.
double ReadPg(const IPContext& ctx, double def) {
  const double pg = ReadIniReal(SensorSection(ctx), "PG", def, Engine().SensorIniPath);
  // Zero, negative and NaN values would spoil the exponent 1 / PG, so they are replaced here,
  // before any table is built.
  return pg > 0 && std::isfinite(pg) ? pg : def;
}

// Method 8's application tables: the gain on the linearised value, brought back by PG.
GainTable LinearGainTable(double g, double pg) {
  GainTable t;
  // The gain acts in linear light, so its effect on the byte is smaller: with PG 0.5 a gain of
  // 1.44 scales the byte by 1.2, taking 100 to about 120.
  for (int i = 0; i < 256; ++i) t.v[i] = ClampToByte(255 * std::pow(std::pow(i / 255.0, 1 / pg) * g, pg));
  return t;
}

void Estimate(IPContext& ctx, const Member& m) {
  const AwbSections sec = ReadAwbSections(ctx);
  const std::string& file = Engine().SensorIniPath;
  const std::string& lt = sec.lightTable;
  const int32_t style = static_cast<int32_t>(ReadIniInt(lt, "style", 0, file));
  int32_t count = kMaxLights;
  if (m.perLightCount) {
    // The table holds one to five lights.
    count = static_cast<int32_t>(ReadIniInt(lt, "NL", 5, file));
    // The light arrays have five places, so an NL outside 1 to 5 must be cut before the loops use
    // it.
    if (count < 1) count = 1;
    if (count > kMaxLights) count = kMaxLights;
  }
  const bool absolute = style == 2 || style == 3;

  if (m.method == 7 && (style == 4 || style == 5 || style == 6)) {
    const double p = style == 4 ? 0.55 : style == 5 ? 0.4 : 0.65;
    GainTable curve;
    for (int i = 0; i < 256; ++i) curve.v[i] = ClampToByte(255 * std::pow(i / 255.0, p));
    // Red is changed in the image itself before anything is measured, so window, distances, sums
    // and final gains all see the lifted red. In style 5 a red of 64 becomes about 146.
    for (size_t q = 0, n = AwbPixelCount(ctx); q < n; ++q) ctx.Rgb[q * 3 + 2] = curve.v[ctx.Rgb[q * 3 + 2]];
  }

  const double pg = m.linear == Linear::kMethod8 ? ReadPg(ctx, 0.625) : m.linear == Linear::kMethod14 ? ReadPg(ctx, 0.5) : 1;
  GainTable lin;
  // Starts as the identity, so lin can be used as a table even for methods without linearisation.
  for (int i = 0; i < 256; ++i) lin.v[i] = uint8_t(i);
  if (m.linear != Linear::kNone) lin = LinearTable(pg);

  TableLight lights[kMaxLights];
  for (int i = 0; i < count; ++i) {
    TableLight& l = lights[i];
    const int32_t range = static_cast<int32_t>(ReadIniInt(lt, Key("L%d_GR", i).c_str(), 900, file));
    l.range = absolute ? GrayRadius(range) : range;
    l.red = ReadIniReal(lt, Key("L%d_RG", i).c_str(), 1.0, file);
    l.blue = ReadIniReal(lt, Key("L%d_BG", i).c_str(), 1.0, file);
    for (int k = 0; k < 256; ++k) {
      double base = k;
      if (m.linear == Linear::kMethod8) base = lin.v[k];
      // The gain multiplies the unrounded value. With PG 0.5 and a gain of 2, byte 50 gives 9.8
      // and then 19, where method 8 rounds down to 9 first and gets 18.
      if (m.linear == Linear::kMethod14) base = 255 * std::pow(k / 255.0, 1 / pg);
      l.redTable.v[k] = ClampToByte(base * l.red);
      l.blueTable.v[k] = ClampToByte(base * l.blue);
    }
  }

  const size_t n = AwbPixelCount(ctx);
  const int32_t lo = ctx.PH_MinAWBLight, hi = ctx.PH_MaxAWBLight;
  // Used with distance only by the painting loop below; both must decide as the tables given to
  // the counting pass do, or the painted picture would show other candidates.
  auto window = [&](const uint8_t* px) {
    const int32_t s = m.linear == Linear::kMethod14 ? lin.v[px[0]] + lin.v[px[1]] + lin.v[px[2]]
                                                    : px[0] + px[1] + px[2];
    return InLightWindow(s, lo, hi);
  };
  auto distance = [&](const TableLight& l, const uint8_t* px) {
    const int64_t r = l.redTable.v[px[2]], b = l.blueTable.v[px[0]];
    const int64_t g = m.linear == Linear::kNone ? px[1] : lin.v[px[1]];
    return absolute ? AbsoluteGrayDistance(r, g, b) : SquaredGrayDistance(r, g, b);
  };

  // The counting pass: the same window and distances, by the counting form.
  FixedLightTables tables;
  tables.lights = count;
  tables.absolute = absolute;
  if (m.linear != Linear::kNone) tables.green = &lin;
  if (m.linear == Linear::kMethod14) tables.window = &lin;
  for (int i = 0; i < count; ++i) {
    tables.red[i] = &lights[i].redTable;
    tables.blue[i] = &lights[i].blueTable;
    tables.limit[i] = lights[i].range;
  }
  int64_t counts[kMaxLights] = {0, 0, 0, 0, 0};
  CountFixedLightMatches(ctx.Rgb, n, tables, lo, hi, counts);
  int k = 0;
  // A tie stays with the lower light number, and light 0 is kept if no pixel matches.
  for (int i = 1; i < count; ++i)
    if (counts[i] > counts[k]) k = i;
  if (AwbTracing(ctx)) {
    const bool named = m.method == 7 || m.method == 9 || m.method == 10;
    OutputDebugStringA(AwbSeparatorLong().c_str());
    for (int i = 0; i < count; ++i) {
      char text[96];
      std::snprintf(text, sizeof text,
                    named ? "AWB:L[%d]_Effect_Pixels=%d,A_Gray_Range=%d\n" : "AWB:L[%d]_Effect_Pixels=%d,Gray_Range=%d\n",
                    i, int(counts[i]), int(lights[i].range));
      OutputDebugStringA(text);
    }
    OutputDebugStringA(AwbSeparatorLong().c_str());
  }
  // A winner below a tenth of the pixels is not relied on and light 0 takes its place. An image of
  // 1,000,000 pixels needs 100,000 matches.
  if (counts[k] < int64_t(n / 10)) k = 0;

  const double wr = ctx.PH_AWBWhiteRange;
  // The sums accept a wider range than the count. With a white range of 8, a squared range of 900
  // grows by 192 to 1092, and a radius of 30 grows by 24 to 54.
  const int64_t threshold =
      int64_t(lights[k].range) + (absolute ? TruncToInt(3 * wr) : TruncToInt(3 * wr * wr));
  const bool paint = (ctx.DebugFlags & kDebugAwbDiagnostic) != 0;
  CandidateSums sums;
  if (!paint) {
    // Distances stay below 2^18: a threshold beyond the 32-bit range decides as its nearest end.
    FixedLightTables chosen = tables;
    chosen.lights = 1;
    chosen.red[0] = &lights[k].redTable;
    chosen.blue[0] = &lights[k].blueTable;
    chosen.limit[0] = int32_t(threshold > INT32_MAX ? INT32_MAX : threshold < INT32_MIN ? INT32_MIN : threshold);
    // Linear methods sum linearised bytes, because their gains are later applied to linear values.
    SumLightCandidates(ctx.Rgb, n, chosen, lo, hi, m.linear == Linear::kNone ? nullptr : &lin, sums);
  }
  for (size_t p = 0; paint && p < n; ++p) {
    uint8_t* px = ctx.Rgb + p * 3;
    const bool inside = window(px);
    if (inside && distance(lights[k], px) < threshold) {
      if (m.linear == Linear::kNone) sums.Add(px[2], px[1], px[0]);
      else sums.Add(lin.v[px[2]], lin.v[px[1]], lin.v[px[0]]);
    } else {
      PaintNonCandidate(px, inside, false);
    }
  }

  if (sums.TooFew()) {
    MarkEstimateFailed(ctx);
    if (m.method == 14) {
      // Method 14 still needs its matrix and tone stage, so light 0's ratios go through it as
      // gains, with no clamping or normalisation.
      const double r0 = ReadIniReal(lt, "L0_RG", 1.0, file), b0 = ReadIniReal(lt, "L0_BG", 1.0, file);
      LinearMatrixRec709Stretch(ctx, ChannelGains{r0, 1.0, b0}, pg);
      return;
    }
    // The other methods apply light 0's tables directly and skip their own colour stage.
    const GainTable& red = lights[0].redTable;
    const GainTable& blue = lights[0].blueTable;
    for (size_t p = 0; p < n; ++p) {
      uint8_t* px = ctx.Rgb + p * 3;
      px[2] = red.v[px[2]];
      px[0] = blue.v[px[0]];
      // Method 8's red and blue tables give linearised values, so green must go through lin to
      // stay on the same scale.
      if (m.linear == Linear::kMethod8) px[1] = lin.v[px[1]];
    }
    return;
  }

  double r = double(sums.g) / double(sums.r), b = double(sums.g) / double(sums.b);
  if (!m.perLightCount) {
    const double cr = ReadIniReal(lt, "CR", 0.2, file);
    const double rg = ReadIniReal(lt, Key("L%d_RG", k).c_str(), 1.0, file);
    const double bg = ReadIniReal(lt, Key("L%d_BG", k).c_str(), 1.0, file);
    // The gain may move CR away from the light's own ratio: 1.5 with the default 0.2 allows 1.3 to
    // 1.7.
    r = ClampGain(r, rg - cr, rg + cr);
    b = ClampGain(b, bg - cr, bg + cr);
  } else {
    // Each limit defaults to 1.0, so a light without these keys has no room to move from 1.0.
    r = ClampGain(r, ReadIniReal(lt, Key("L%d_MinRG", k).c_str(), 1.0, file),
                  ReadIniReal(lt, Key("L%d_MaxRG", k).c_str(), 1.0, file));
    b = ClampGain(b, ReadIniReal(lt, Key("L%d_MinBG", k).c_str(), 1.0, file),
                  ReadIniReal(lt, Key("L%d_MaxBG", k).c_str(), 1.0, file));
  }
  ContinueFromStoredGains(ctx, r, b);

  const ChannelGains g = NormaliseGains(r, b);
  // Methods 9, 10 and 12 receive the clamped gains r and b, while the rest use the normalised g.
  switch (m.method) {
    case 7:
    case 8:
    case 11: {
      // Styles 1 and 3 select the plain tables for all three methods; 4 and 5 do so only for 7 and
      // 8.
      const bool plain = m.method == 11 ? (style == 1 || style == 3)
                                        : (style == 1 || style == 3 || style == 4 || style == 5);
      GainTable tr, tg, tb;
      if (m.method == 8) {
        tr = LinearGainTable(g.r, pg), tg = LinearGainTable(g.g, pg), tb = LinearGainTable(g.b, pg);
      } else {
        tr = MakeGainTable(g.r), tg = MakeGainTable(g.g), tb = MakeGainTable(g.b);
      }
      if (plain) ApplyPlainTables(ctx, tr, tg, tb);
      else ApplySumKeepingInteger(ctx, tr, tg, tb);
      break;
    }
    case 9: IntensityAndRedBlueFactors(ctx, r, b); break;
    case 10:
    case 12: ExposureSwitchedLuminance(ctx, r, b); break;
    case 13: MatrixWithCoringAndIntensity(ctx, g); break;
    case 14: LinearMatrixRec709Stretch(ctx, g, pg); break;
    case 15: GreenOffsetCoringThenMatrix(ctx, g); break;
    default: break;
  }
}

}  // namespace

AwbSections ReadAwbSections(const IPContext& ctx) {
  const std::string& file = Engine().SensorIniPath;
  AwbSections s;
  s.sensor = std::to_string(ctx.Info->SensorId);
  // Sensor 5 at exposure index 2 looks up section "5.2". If it has no Ref entry, the section
  // serves as its own white-balance section.
  const std::string exposure = s.sensor + "." + std::to_string(ctx.Info->ExposureIndex);
  // Names are cut to seven characters, so "12345.678" is used as "12345.6" in the next lookup.
  s.whiteBalance = ReadIniText(exposure, "Ref", exposure, file).substr(0, 7);
  s.lightTable = ReadIniText(s.whiteBalance, "AWB_Session", "AWB", file).substr(0, 7);
  return s;
}

void AwbMethod7(IPContext& ctx) { Estimate(ctx, {7, false, Linear::kNone, true}); }
void AwbMethod8(IPContext& ctx) { Estimate(ctx, {8, false, Linear::kMethod8, true}); }
void AwbMethod9(IPContext& ctx) { Estimate(ctx, {9, false, Linear::kNone, false}); }
void AwbMethod10(IPContext& ctx) { Estimate(ctx, {10, false, Linear::kNone, false}); }
// From this method on, the second value is true: the number of lights comes from NL and each light
// has its own gain limits instead of the shared CR.
void AwbMethod11(IPContext& ctx) { Estimate(ctx, {11, true, Linear::kNone, true}); }
void AwbMethod12(IPContext& ctx) { Estimate(ctx, {12, true, Linear::kNone, false}); }
void AwbMethod13(IPContext& ctx) { Estimate(ctx, {13, true, Linear::kNone, true}); }
void AwbMethod14(IPContext& ctx) { Estimate(ctx, {14, true, Linear::kMethod14, true}); }
void AwbMethod15(IPContext& ctx) { Estimate(ctx, {15, true, Linear::kNone, true}); }
