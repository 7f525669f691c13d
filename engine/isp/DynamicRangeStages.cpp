// Dynamic-range stages: each builds one BT.709 tone curve stretched between dark and bright
// points of its own luma histogram, and passes every byte through it.
#include <cmath>
#include <string>

#include "engine/isp/DynamicRange.h"
#include "engine/isp/IspSettings.h"
#include "engine/isp/IspStages.h"
#include "engine/isp/LumaHistograms.h"
#include "engine/isp/PixelOps.h"
#include "engine/isp/ToneTables.h"

namespace {

// 1 / 1023 as the curve member holds it.
constexpr double kCurveToUnit = 0.0009775171065493646;
// Low exposures in DynamicRangeExposure take this level in place of the measured dark point, so
// with a bright point of 220 the stretch range is 200.
constexpr int64_t kExposureDarkPoint = 20;

enum class Scheme {
  PerVariant,  // variant 1 reads "_AF_" names, variant 2 "_FF_" names, each with the default
  Chained,     // the same names, defaulting to the plain key's value
  Exposure,    // variant 1 reads "_F_" names
};

// Resolves a stage key for one scene variant. With Chained and variant 1, "D0_A" is read first and
// its value becomes the default for "D0_AF_A", so a missing variant key falls back to the plain
// one. With PerVariant the plain key is not consulted at all in variants 1 and 2.
class KeyReader {
 public:
  KeyReader(Scheme scheme, int32_t variant) : scheme_(scheme), variant_(variant) {}

  double Real(const char* plain, double defaultValue) const {
    const std::string name = Variant(plain);
    // The comparison is by content: an equal name means that no infix applies, and a second read
    // of the same key is avoided.
    if (name == plain) return ReadStageReal(plain, defaultValue);
    if (scheme_ == Scheme::Chained) defaultValue = ReadStageReal(plain, defaultValue);
    return ReadStageReal(name.c_str(), defaultValue);
  }
  int64_t Int(const char* plain, int defaultValue) const {
    const std::string name = Variant(plain);
    if (name == plain) return ReadStageInt(plain, defaultValue);
    if (scheme_ == Scheme::Chained) defaultValue = ReadStageInt(plain, defaultValue);
    return ReadStageInt(name.c_str(), defaultValue);
  }

 private:
  // "D10_B" becomes "D10_AF_B", "D10_FF_B" or "D10_F_B"; other variants keep the plain names.
  std::string Variant(const char* plain) const {
    const char* infix = nullptr;
    if (scheme_ == Scheme::Exposure) {
      if (variant_ == 1) infix = "_F";
    } else if (variant_ == 1) {
      infix = "_AF";
    } else if (variant_ == 2) {
      infix = "_FF";
    }
    const std::string name = plain;
    const size_t cut = name.find('_');
    if (infix == nullptr || cut == std::string::npos) return name;
    return name.substr(0, cut) + infix + name.substr(cut);
  }
  Scheme scheme_;
  int32_t variant_;
};

// A context without Info counts as variant 0, which keeps the plain key names and the Normal
// family.
bool VariantOneOrTwo(const ISPContext& ctx) {
  const int32_t v = ctx.Info ? ctx.Info->SceneVariant : 0;
  return v == 1 || v == 2;
}
int32_t VariantOf(const ISPContext& ctx) { return ctx.Info ? ctx.Info->SceneVariant : 0; }

// Shares of dark and bright pixels to clip, steered by the caller's contrast.
void ApplyContrast(const ISPContext& ctx, double sensitivity, double& dark, double& bright) {
  // The test is on the truncated contrast, so 1.5 leaves the shares alone just as 1.0 does.
  // Otherwise contrast and sensitivity multiply: contrast 2 at sensitivity 20 turns a dark share
  // of 0.01 into 0.4. A contrast of 0 makes both shares 0, and the walks then stop at the first
  // level that holds a pixel.
  if (TruncToInt64(ctx.Contrast) == 1) return;
  dark *= ctx.Contrast * sensitivity;
  bright *= ctx.Contrast * sensitivity;
}

// The first level walking up (or down) whose running count exceeds `threshold`; `giveUp` is the
// last level the walk visits. False when none does.
bool WalkUp(const LumaCounts h, double threshold, int64_t giveUp, int64_t& level) {
  // `level` is written only on success, so a caller may preset it with its fallback. The count
  // must exceed the threshold, not just reach it: with 5 pixels at level 0, 10 at level 1 and a
  // threshold of 5, the answer is level 1.
  uint64_t sum = 0;
  // The bound of 256 keeps the index inside the histogram when a key sets giveUp beyond it; a
  // negative giveUp visits no level.
  for (int64_t l = 0; l < 256 && l <= giveUp; ++l)
    if (static_cast<double>(sum += h[l]) > threshold) {
      level = l;
      return true;
    }
  return false;
}
bool WalkDown(const LumaCounts h, double threshold, int64_t giveUp, int64_t& level) {
  uint64_t sum = 0;
  for (int64_t l = 255; l >= 0 && l >= giveUp; --l)
    if (static_cast<double>(sum += h[l]) > threshold) {
      level = l;
      return true;
    }
  return false;
}

// Dark and bright points of the standard members: the walks give up at D1_B + 1 and at the first
// level below D1_C, then D1_A and D1_D bound them.
struct StandardKeys {
  double dark = 0.01, bright = 0.02;
  int64_t lowest = 0, darkGiveUp = 10, brightGiveUp = 240, highest = 255;
  // cappedOffset takes effect only in a stage that asks StandardStretch to replace the offset, and
  // only once the gain reaches gainCap.
  double gainCap = 1.2, cappedOffset = 0, sensitivity = 20, factor = 1.0;
  // The stages compare this in opposite directions: the squared and curve members choose the power
  // family at a mean of this or less, the linear member at this or more.
  int64_t meanThreshold = 0;
};

// Only the defaults of D1_C and D2_A differ between the stages, so they are passed in. The D names
// are shared with ReadZoneKeys but carry other meanings there: D1_A is a level here and a gain
// bound there.
StandardKeys ReadStandardKeys(const KeyReader& keys, int brightGiveUp, double gainCap) {
  StandardKeys k;
  k.dark = keys.Real("D0_A", 0.01);
  k.bright = keys.Real("D0_B", 0.02);
  k.lowest = keys.Int("D1_A", 0);
  k.darkGiveUp = keys.Int("D1_B", 10);
  k.brightGiveUp = keys.Int("D1_C", brightGiveUp);
  k.highest = keys.Int("D1_D", 255);
  k.gainCap = keys.Real("D2_A", gainCap);
  k.cappedOffset = keys.Real("D2_B", 0);
  k.sensitivity = keys.Real("D3_A", 20);
  k.factor = keys.Real("D4_A", 1.0);
  k.meanThreshold = keys.Int("D5_A", 0);
  return k;
}

// Applied as gain x value - offset to curve values on the 0-255 scale; the default leaves them
// unchanged.
struct Stretch {
  double gain = 1.0, offset = 0.0;
};

// gain 255 / range and offset low x 255 / range; a range of 0 or less (bounds that cross, or an
// image without spread) gives the identity stretch.
Stretch StretchBetween(int64_t low, int64_t high) {
  // Low 20 and high 220 give a gain of 1.275 and an offset of 25.5, so level 20 lands on 0 and
  // level 220 on 280.5 - 25.5 = 255.
  Stretch s;
  const int64_t range = high - low;
  if (range <= 0) return s;
  s.gain = 255.0 / static_cast<double>(range);
  s.offset = static_cast<double>(low) * 255.0 / static_cast<double>(range);
  return s;
}

// The keys come by value because ApplyContrast scales the two shares in place; the caller's copy
// stays as read.
Stretch StandardStretch(const ISPContext& ctx, const LumaCounts h, StandardKeys k, bool replaceOffset) {
  ApplyContrast(ctx, k.sensitivity, k.dark, k.bright);
  const double n = static_cast<double>(PixelCount(ctx));
  // These presets are the results when a walk gives up, which is why the return values below are
  // not tested. With give-up levels 10 and 240 they are 11 and 239, a range of 228 and a gain of
  // about 1.12.
  int64_t k0 = k.darkGiveUp + 1, l0 = k.brightGiveUp - 1;
  WalkUp(h, n * k.dark, k.darkGiveUp, k0);
  WalkDown(h, n * k.bright, k.brightGiveUp, l0);
  const int64_t low = k0 > k.lowest ? k0 : k.lowest;
  const int64_t high = l0 < k.highest ? l0 : k.highest;
  Stretch s = StretchBetween(low, high);
  // A narrow range would otherwise amplify too much: points 11 and 200 give a gain of about 1.35,
  // held to 1.2. Unless replaceOffset is set, the offset of about 14.8 from the uncapped gain
  // remains.
  if (s.gain >= k.gainCap) {
    s.gain = k.gainCap;
    if (replaceOffset) s.offset = k.cappedOffset;
  }
  return s;
}

enum class Family { Normal, Power };

// The tone curve: z = (gain x 255 x BT709(x) - offset) x F + brightness, limited to 0-255.
void BuildCurve(const ISPContext& ctx, const double x[256], Family family, const Stretch& s, double factor,
                bool round, uint8_t curve[256]) {
  for (int i = 0; i < 256; ++i) {
    double stretched;
    if (family == Family::Normal) {
      // 1147.5 is 255 x 4.5, the straight segment of BT.709 near black. The inputs are expected
      // within 0-1.
      stretched = x[i] > 0.018 ? s.gain * 255 * (1.099 * std::pow(x[i], 0.45) - 0.099) : s.gain * 1147.5 * x[i];
    } else {
      const double v = x[i] > 0.018 ? 1.099 * std::pow(x[i], 0.45) - 0.099 : 4.5 * x[i];
      // The exponent 0.9 lifts the midtones while 0 and 1 stay put: 0.5 becomes about 0.54.
      stretched = s.gain * 255 * std::pow(v, 0.9);
    }
    const double z = (stretched - s.offset) * factor + ctx.Brightness;
    // Written as a negation so that a NaN also ends up as 0 instead of reaching the byte
    // conversion.
    if (!(z > 0)) {
      curve[i] = 0;
      continue;
    }
    const double limited = z < 255 ? z : 255;
    // The half is added after limiting, so QuantiseByte can receive up to 255.5; only
    // DynamicRangeExposure asks for it.
    curve[i] = QuantiseByte(round ? limited + 0.5 : limited);
  }
}

// The histogram has to pass through the table of the family that BuildCurve will use, because the
// stretch is applied to values after the curve.
void FamilyTable(Family family, uint8_t table[256]) {
  if (family == Family::Power)
    Rec709PowerTable(table);
  else
    Rec709Table(table);
}

// H[table[k]] += source[k].
void Remap(const LumaCounts source, const uint8_t table[256], LumaCounts h) {
  // The result is cleared before the source is read, so the two must be different arrays. Levels
  // that share a table value add up, and the total count is kept.
  for (int l = 0; l < 256; ++l) h[l] = 0;
  for (int l = 0; l < 256; ++l) h[table[l]] += source[l];
}

void LinearInput(double x[256]) {
  for (int i = 0; i < 256; ++i) x[i] = i / 255.0;
}
void SquaredInput(double x[256]) {
  for (int i = 0; i < 256; ++i) {
    const double v = i / 255.0;
    x[i] = v * v;
  }
}

// The histogram of the plain luma through the family table, the power family taken in
// variants 1 and 2 at a luma mean of `threshold` or more (stages 50 and 45).
Family PlainLumaInFamily(const ISPContext& ctx, int64_t threshold, LumaCounts h, int64_t& mean) {
  LumaCounts plain;
  LumaHistogram(ctx, plain);
  // The mean is taken before the family table is applied, since it decides which table that is;
  // DynamicRangeZones also passes it on to the zone floor.
  mean = HistogramMean(plain);
  const Family family = VariantOneOrTwo(ctx) && mean >= threshold ? Family::Power : Family::Normal;
  uint8_t table[256];
  FamilyTable(family, table);
  Remap(plain, table, h);
  return family;
}

// Every byte through the curve of inputs x.
void ApplyCurve(ISPContext& ctx, const double x[256], Family family, const Stretch& s, double factor, bool round) {
  uint8_t curve[256];
  BuildCurve(ctx, x, family, s, factor, round, curve);
  MapImageBytes(ctx, curve);
}

// Stages 55 and 63: the squared-luma histogram through the family table.
void SquaredMember(ISPContext& ctx) {
  const KeyReader keys(Scheme::PerVariant, VariantOf(ctx));
  const StandardKeys k = ReadStandardKeys(keys, 240, 1.2);
  LumaCounts squared, h;
  SquaredLumaHistogram(ctx, squared);
  const int64_t mean = HistogramMean(squared);
  // At the default threshold of 0 only a mean of 0 selects the power family here, whereas the
  // stages that test for `threshold` or more select it for any mean in variants 1 and 2.
  const Family family = VariantOneOrTwo(ctx) && mean <= k.meanThreshold ? Family::Power : Family::Normal;
  uint8_t table[256];
  FamilyTable(family, table);
  Remap(squared, table, h);
  double x[256];
  // The inputs are squared to match the squared-luma histogram from which the dark and bright
  // points are taken.
  SquaredInput(x);
  ApplyCurve(ctx, x, family, StandardStretch(ctx, h, k, false), k.factor, false);
}

// The keys of the zone members (45 and the automatic step).
struct ZoneKeys {
  // The three zones are bounds on the computed gain, not on luma levels.
  double dark, bright, zoneA, zoneB, zoneC, sensitivity, factor, fullScale, gainLow, gainHigh;
  int64_t meanThreshold, offsetLow, offsetHigh, floorAddend, floorReference, floorMin, floorMax, fixedFloor;
};

ZoneKeys ReadZoneKeys(const KeyReader& keys) {
  ZoneKeys k;
  k.dark = keys.Real("D0_A", 0.01);
  k.bright = keys.Real("D0_B", 0.02);
  k.zoneA = keys.Real("D1_A", 0.02);
  k.zoneB = keys.Real("D1_B", 0.02);
  k.zoneC = keys.Real("D1_C", 0.02);
  k.sensitivity = keys.Real("D2_A", 20.0);
  k.factor = keys.Real("D3_A", 1.0);
  k.meanThreshold = keys.Int("D4_A", 0);
  k.fullScale = keys.Real("D5_A", 240.0);
  k.gainLow = keys.Real("D6_A", 1.1);
  k.gainHigh = keys.Real("D6_B", 1.1);
  k.offsetLow = keys.Int("D7_A", 0);
  k.offsetHigh = keys.Int("D7_B", 0);
  k.floorAddend = keys.Int("D8_A", 0);
  k.floorReference = keys.Int("D9_A", 86);
  k.floorMin = keys.Int("D10_A", 0);
  k.floorMax = keys.Int("D10_B", 255);
  k.fixedFloor = keys.Int("D11_A", 0);
  return k;
}

// Finds the two points over the full level range, raises the dark one to a floor, then lets the
// resulting gain choose between the measured stretch, one scaled to fullScale and two fixed ones.
Stretch ZoneStretch(const ISPContext& ctx, const LumaCounts h, ZoneKeys k, int64_t mean) {
  ApplyContrast(ctx, k.sensitivity, k.dark, k.bright);
  const double n = static_cast<double>(PixelCount(ctx));
  int64_t low = 0, high = 0;
  // An image whose shares leave no dark or bright point keeps its tone unstretched.
  if (!WalkUp(h, n * k.dark, 255, low) || !WalkDown(h, n * k.bright, 0, high)) return Stretch();
  int64_t floor = k.fixedFloor;
  // An addend of 0 selects the fixed floor. Otherwise darker images get a higher one: with addend
  // 5, reference 86 and limits 0 and 255, a mean of 50 gives 5 + 36 = 41 and a mean of 100 gives 5
  // + 0. The minimum is applied last and wins if the limits cross.
  if (k.floorAddend != 0) {
    int64_t term = k.floorReference - mean;
    term = term < k.floorMax ? term : k.floorMax;
    term = term > k.floorMin ? term : k.floorMin;
    floor = k.floorAddend + term;
  }
  if (low < floor) low = floor;
  const int64_t range = high - low;
  // The floor may have lifted the dark point up to or past the bright one; the divisions by range
  // below depend on this exit.
  if (range <= 0) return Stretch();
  Stretch s = StretchBetween(low, high);
  const double g = s.gain;
  // With zones A 1.2, B 1.5 and C 2.0, a gain of 1.1 stays as measured, 1.275 is rescaled to
  // fullScale, 1.7 takes the low pair and 2.5 the high pair. At the default bounds of 0.02 every
  // stretch ends in the last branch, with gain 1.1 and offset 0.
  if (g < k.zoneB) {
    if (g >= k.zoneA) {
      // Maps the bright point to fullScale instead of 255: points 20 and 220 with 240 give gain
      // 1.2 and offset 24, so level 220 becomes 240.
      s.gain = k.fullScale / static_cast<double>(range);
      s.offset = static_cast<double>(low) * k.fullScale / static_cast<double>(range);
    } else if (g >= k.zoneC) {
      s.gain = k.gainHigh;
      s.offset = static_cast<double>(k.offsetHigh);
    }
  } else if (g < k.zoneC) {
    s.gain = k.gainLow;
    s.offset = static_cast<double>(k.offsetLow);
  } else {
    s.gain = k.gainHigh;
    s.offset = static_cast<double>(k.offsetHigh);
  }
  return s;
}

}  // namespace

void DynamicRangeSquared(ISPContext& ctx) { SquaredMember(ctx); }

void DynamicRangeSquaredMapped(ISPContext& ctx) { SquaredMember(ctx); }

void DynamicRangeCurve(ISPContext& ctx) {
  const KeyReader keys(Scheme::PerVariant, VariantOf(ctx));
  const StandardKeys k = ReadStandardKeys(keys, 240, 1.2);
  const int32_t *bLow = CurveBLow(), *bHigh = CurveBHigh();
  uint8_t g[256];
  CurveByteTable(bLow, bHigh, g);
  // The family choice compares the squared-luma mean, taken through the same byte mapping.
  const int64_t mean = g[ClampByte64(SquaredLumaMean(ctx))];
  const Family family = VariantOneOrTwo(ctx) && mean <= k.meanThreshold ? Family::Power : Family::Normal;
  uint8_t table[256];
  FamilyTable(family, table);
  LumaCounts gLuma, h;
  MappedLumaHistogram(ctx, g, gLuma);
  // Luma passes through the curve's byte mapping first and the family table second, the same order
  // in which x and BuildCurve treat each byte.
  Remap(gLuma, table, h);
  double x[256];
  // The half rounds to the nearest curve position, and the scale brings a member of 1023 to an
  // input of 1.
  for (int i = 0; i < 256; ++i)
    x[i] = CurveBAt(bLow, bHigh, static_cast<int>(i * kByteToCurve + 0.5)) * kCurveToUnit;
  ApplyCurve(ctx, x, family, StandardStretch(ctx, h, k, false), k.factor, false);
}

void DynamicRangeBlack(ISPContext& ctx) {
  const KeyReader keys(Scheme::Chained, VariantOf(ctx));
  const StandardKeys k = ReadStandardKeys(keys, 240, 1.2);
  // The B keys are read by their plain names in every variant; only the D keys go through the
  // reader.
  const int64_t darkLimit = ReadStageInt("B0_A", 0);
  const int64_t plainBase = ReadStageInt("B0_B", 0);
  const int64_t brightLimit = ReadStageInt("B0_C", 256);
  const double share = ReadStageReal("B0_D", 0.0001);
  const int64_t lower = ReadStageInt("B1_A", 0);
  const int64_t upper = ReadStageInt("B1_B", 256);
  const int mode = ReadStageInt("B2_A", 0);
  // Variants 1 and 2 have their own base, which defaults to the plain one.
  const int64_t variantBase = ReadStageInt("B3_A", static_cast<int>(plainBase));
  const int64_t base = VariantOneOrTwo(ctx) ? variantBase : plainBase;

  LumaCounts h0, h;
  SquaredLumaHistogram(ctx, h0);
  int64_t c0 = base;
  if (mode == 1) {
    int lo = 0, hi = 255;  // levels not found: the image reaches both ends
    const double threshold = LevelThreshold(ctx, share);
    DarkLevel(h0, threshold, lo);
    BrightLevel(h0, threshold, hi);
    // An image that stays clear of both limits gets no black subtraction; otherwise the dark
    // level's excess over the base is used. With darkLimit 0, brightLimit 200 and base 4, levels
    // 10 and 230 give 6, while 10 and 180 give 0.
    c0 = lo > darkLimit && hi < brightLimit ? 0 : (lo > base ? lo - base : 0);
  }
  // The lower bound is applied last, so it wins if the two cross.
  int64_t c = c0 < upper ? c0 : upper;
  c = c > lower ? c : lower;

  uint8_t rec[256];
  Rec709Table(rec);
  for (int l = 0; l < 256; ++l) h[l] = 0;
  // Shifts the histogram down by c before the tone table: with c = 6, level 20 is counted at
  // rec[14]. Levels 0-5 drop out of the counts, though the walk thresholds still come from the
  // full pixel count.
  for (int64_t j = 0; j < 256; ++j) {
    const int64_t from = j + c;
    if (from >= 0 && from <= 255) h[rec[j]] += h0[from];
  }
  double x[256];
  // The curve inputs lose the same c, on the squared 0-255 scale: byte 128 squares to about 64.25,
  // and with c = 6 its input is 58.25 / 255, about 0.228. Values below c become 0.
  for (int i = 0; i < 256; ++i) {
    const double v = i / 255.0;
    double s = 255 * (v * v);
    s = s <= 0 ? 0.0 : (s >= 255 ? 255.0 : s);
    x[i] = s >= static_cast<double>(c) ? (s - static_cast<double>(c)) / 255 : 0.0;
  }
  ApplyCurve(ctx, x, Family::Normal, StandardStretch(ctx, h, k, false), k.factor, false);
}

void DynamicRangeLinear(ISPContext& ctx) {
  const KeyReader keys(Scheme::Chained, VariantOf(ctx));
  // With a default bright give-up of 255 the downward walk visits that one level, so the bright
  // point is 255 or else the preset 254.
  const StandardKeys k = ReadStandardKeys(keys, 255, 3.0);
  LumaCounts h;
  int64_t mean = 0;
  const Family family = PlainLumaInFamily(ctx, k.meanThreshold, h, mean);
  double x[256];
  LinearInput(x);
  // Unlike the other standard members, this one swaps the offset for D2_B when the gain is capped.
  ApplyCurve(ctx, x, family, StandardStretch(ctx, h, k, true), k.factor, false);
}

void DynamicRangeExposure(ISPContext& ctx) {
  const KeyReader keys(Scheme::Exposure, VariantOf(ctx));
  double dark = keys.Real("D0_A", 0.01), bright = keys.Real("D0_B", 0.02);
  const int64_t darkLimit = keys.Int("D1_A", 0), brightLimit = keys.Int("D1_B", 0);
  const int64_t lowExposure = keys.Int("D2_A", 20), highExposure = keys.Int("D2_B", 60);
  const double sensitivity = keys.Real("D3_A", 20), factor = keys.Real("D4_A", 1.0);
  const int64_t darkPoint = keys.Int("D5_A", 0), brightPoint = keys.Int("D5_B", 255);

  LumaCounts plain, h;
  LumaHistogram(ctx, plain);
  uint8_t rec[256];
  Rec709Table(rec);
  Remap(plain, rec, h);
  ApplyContrast(ctx, sensitivity, dark, bright);
  const double n = static_cast<double>(PixelCount(ctx));
  int64_t low = 0, high = 255;
  // If either walk fails, the points chosen below are ignored and the curve is applied
  // unstretched.
  const bool found = WalkUp(h, n * dark, 255, low) && WalkDown(h, n * bright, 0, high);

  // Without Info the exposure index is 0, which falls in the low range at the default limit of 20.
  const int64_t e = ctx.Info ? ctx.Info->ExposureIndex : 0;
  if (e < lowExposure) {
    if (low > darkLimit && high < brightLimit)
      low = kExposureDarkPoint;
    else if (e >= highExposure && high < brightLimit)
      high = 255;
  } else if (e >= highExposure) {
    if (high < brightLimit) high = 255;
  } else if (low >= darkLimit && high <= brightLimit) {
    // At a middle exposure, points inside both limits give way to the fixed pair; its defaults 0
    // and 255 amount to no stretch.
    low = darkPoint;
    high = brightPoint;
  }
  double x[256];
  LinearInput(x);
  ApplyCurve(ctx, x, Family::Normal, found ? StretchBetween(low, high) : Stretch(), factor, true);
}

void DynamicRangeZones(ISPContext& ctx) {
  const KeyReader keys(Scheme::PerVariant, VariantOf(ctx));
  const ZoneKeys k = ReadZoneKeys(keys);
  LumaCounts h;
  int64_t mean = 0;
  const Family family = PlainLumaInFamily(ctx, k.meanThreshold, h, mean);
  double x[256];
  LinearInput(x);
  // The plain-luma mean that chose the family also sets the dark floor.
  ApplyCurve(ctx, x, family, ZoneStretch(ctx, h, k, mean), k.factor, false);
}

void DynamicRangeAuto(ISPContext& ctx) {
  const KeyReader keys(Scheme::PerVariant, VariantOf(ctx));
  const ZoneKeys k = ReadZoneKeys(keys);
  // Here both the family choice and the dark floor use the mean of the squared luma, not of the
  // plain luma.
  const int64_t mean = SquaredLumaMean(ctx);
  const Family family = VariantOneOrTwo(ctx) && mean >= k.meanThreshold ? Family::Power : Family::Normal;
  LumaCounts h;
  Rec709SquaredLumaHistogram(ctx, h);
  double x[256];
  // Both families take their points from the same histogram of squared bytes; only the Normal
  // curve also squares its inputs, while the power curve starts from the plain bytes.
  if (family == Family::Normal)
    SquaredInput(x);
  else
    LinearInput(x);
  ApplyCurve(ctx, x, family, ZoneStretch(ctx, h, k, mean), k.factor, false);
}
