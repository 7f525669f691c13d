// White balance by illuminant classes, first key scheme: stage 4 on the raw frame, stages 9
// and 28 on the RGB image; and stage 5, the BT.709 tone table on the raw frame.
#include <cstdlib>

#include "engine/isp/IspSettings.h"
#include "engine/isp/IspStages.h"
#include "engine/isp/PixelOps.h"
#include "engine/isp/RawCells.h"
#include "engine/isp/ToneTables.h"
#include "engine/isp/WhiteBalance.h"

namespace {

// Must not exceed kMaxLightClasses, the size of the class tables and the statistics.
// WhiteBalanceClasses and WhiteBalanceSquared also pick classes 0, 3 and 4 by number, so
// reordering the key arrays changes what their rules select.
constexpr int kFirstSchemeClasses = 5;
constexpr int kGreenMismatch = 5;        // raw cells whose greens differ this much are skipped
constexpr int kExposureForcingClass4 = 61;
constexpr double kClassWindow = 0.1;

const char* const kRedKeys[kFirstSchemeClasses] = {"L0_A", "L1_C", "L2_E", "L3_G", "L4_I"};
const char* const kBlueKeys[kFirstSchemeClasses] = {"L0_B", "L1_D", "L2_F", "L3_H", "L4_J"};
const LightClass kRawDefaults[kFirstSchemeClasses] = {
    {1.439, 1.129}, {1.228, 1.444}, {1.104, 1.392}, {1.056, 1.528}, {1.339, 1.095}};

// Null `defaults` makes 1.0 the fallback for both gains, a neutral class; only the raw stage
// passes its own table.
void ReadClasses(const LightClass* defaults, LightClass* classes) {
  for (int k = 0; k < kFirstSchemeClasses; ++k) {
    classes[k].red = ReadStageReal(kRedKeys[k], defaults ? defaults[k].red : 1.0);
    classes[k].blue = ReadStageReal(kBlueKeys[k], defaults ? defaults[k].blue : 1.0);
  }
}

struct RgbStatsKeys {
  int64_t gateLow, gateHigh, limit;
};

// The gate and gray limit of stages 9 and 28.
RgbStatsKeys ReadRgbStatsKeys() {
  RgbStatsKeys keys;
  keys.gateLow = ReadStageInt("L5_K", 210);
  keys.gateHigh = ReadStageInt("L5_L", 600);
  keys.limit = ReadStageInt("L6_M", 30);
  return keys;
}

GrayMeasure MeasureRgb(const ISPContext& ctx, const ClassTables& t, const RgbStatsKeys& keys, bool squared) {
  int64_t limits[kMaxLightClasses];
  // MeasureGrayBytes takes a limit per class; these stages give every class the same one.
  for (int64_t& l : limits) l = keys.limit;
  return MeasureGrayBytes(ctx, t, keys.gateLow, keys.gateHigh, limits, squared);
}

// Gains measured on the winner's gray pixels, kept within its window, normalised.
ChannelGains ClassWindowGains(const ClassStats& stats, int winner, const LightClass& pair) {
  // The sums start at 1, so a winner without gray pixels, possible when a green share forced it,
  // measures 1.0, which the window then pulls towards the class: a class red of 1.2 gives 1.1.
  const double red = static_cast<double>(stats.green[winner]) / static_cast<double>(stats.red[winner]);
  const double blue = static_cast<double>(stats.green[winner]) / static_cast<double>(stats.blue[winner]);
  return Normalise(WindowClamp(red, pair.red - kClassWindow, pair.red + kClassWindow),
                   WindowClamp(blue, pair.blue - kClassWindow, pair.blue + kClassWindow));
}

void FinishRgb(ISPContext& ctx, const ChannelGains& gains, bool paint, const ClassTables& t, int winner,
               const RgbStatsKeys& keys, bool squared) {
  // Painting replaces the balance: the early return leaves the gains unapplied, so pixels the
  // painting keeps show their original bytes.
  if (paint) {
    PaintRule rule;
    rule.gateLow = keys.gateLow;
    rule.gateHigh = keys.gateHigh;
    rule.squared = squared;
    rule.tableRed = t.red[winner];
    rule.tableBlue = t.blue[winner];
    rule.limit = keys.limit;
    PaintGrayDiagnostics(ctx, rule);
    return;
  }
  GainTables tables;
  BuildGainTables(gains, tables);
  ApplySumPreserving(ctx, tables);
}

}  // namespace

void WhiteBalanceRaw(ISPContext& ctx) {
  LightClass classes[kFirstSchemeClasses];
  ReadClasses(kRawDefaults, classes);
  const int64_t gateLow = ReadStageInt("L5_K", 150);
  const int64_t gateHigh = ReadStageInt("L5_L", 600);
  const int64_t limit = ReadStageInt("L6_M", 30);
  const int paint = ReadStageInt("AWBbDebug", 0);
  CellSites cell;  // none for a phase outside 0..3: no colour layout to read
  if (ctx.Raw == nullptr || !CellSitesOf(ctx.Info ? ctx.Info->BayerPhase : 0, cell)) return;

  ClassTables t;
  // Without rounding the scaled bytes truncate: 100 x 1.439 becomes 143, where the RGB stages' 0.5
  // would give 144.
  BuildClassTables(classes, kFirstSchemeClasses, 0.0, t);
  const size_t width = static_cast<size_t>(ctx.Width);
  // Bit 0 of a site offset is the column in the cell, the bits above it the row: offset 3 is the
  // lower right byte.
  const auto at = [&](uint8_t* top, int offset) -> uint8_t& { return top[(offset >> 1) * width + (offset & 1)]; };

  // Must precede the painting, which overwrites the bytes measured here.
  const ClassStats stats =
      MeasureRawCells(ctx.Raw, ctx.Width, ctx.Height, cell, t, gateLow, gateHigh, limit, kGreenMismatch);

  const int winner = WinningClass(stats, kFirstSchemeClasses);
  // The largest of the three sums is the reference, so no gain is below 1: green 1000, red 800 and
  // blue 500 give 1, 1.25 and 2. Without gray cells all sums are 1 and the gains neutral. No class
  // window applies here.
  int64_t most = stats.green[winner];
  if (stats.red[winner] > most) most = stats.red[winner];
  if (stats.blue[winner] > most) most = stats.blue[winner];
  ChannelGains gains;
  gains.red = static_cast<double>(most) / static_cast<double>(stats.red[winner]);
  gains.green = static_cast<double>(most) / static_cast<double>(stats.green[winner]);
  gains.blue = static_cast<double>(most) / static_cast<double>(stats.blue[winner]);

  // Unlike the RGB stages, painting does not end the stage: the gains still run over the plane.
  // The marks survive because 0 stays 0 and 255 stays at the limit under gains of at least 1.
  if (paint == 1)
    for (int row = 0; row + 1 < ctx.Height; row += 2)
      for (int col = 0; col + 1 < ctx.Width; col += 2) {
        uint8_t* top = ctx.Raw + row * width + col;
        uint8_t &g1 = at(top, cell.green1), &g2 = at(top, cell.green2);
        uint8_t &r = at(top, cell.red), &b = at(top, cell.blue);
        if (std::abs(g1 - g2) >= kGreenMismatch) {
          g1 = g2 = 255;
          r = b = 0;
          continue;
        }
        // Taken before any site is overwritten, since g1, g2, r and b refer into the plane; greens
        // of 100 and 103 give 101.
        const int g = (g1 + g2) / 2;
        const int sum = r + b + g;
        if (!(gateLow < sum && sum < gateHigh)) {
          r = 255;
          g1 = g2 = b = 0;
        } else if (GrayDistance(t.red[winner][r], t.blue[winner][b], g, false) > limit) {
          b = 255;
          g1 = g2 = r = 0;
        }
      }

  GainTables tables;
  BuildGainTables(gains, tables);
  MapRawSites(ctx.Raw, ctx.Width, ctx.Height, cell, tables.red, tables.green, tables.blue);
}

void ApplyRec709GammaRaw(ISPContext& ctx) {
  if (ctx.Raw == nullptr) return;
  uint8_t table[256];
  Rec709Table(table);
  MapBytes(ctx.Raw, PixelCount(ctx), table);
}

void WhiteBalanceClasses(ISPContext& ctx) {
  LightClass classes[kFirstSchemeClasses];
  ReadClasses(nullptr, classes);
  const RgbStatsKeys keys = ReadRgbStatsKeys();
  // With both bounds at the fallback 1.0, a range matches only a share of exactly 1, an image
  // whose green alone is non-zero.
  const double share4Low = ReadStageReal("L7_N", 1.0), share4High = ReadStageReal("L8_N", 1.0);
  const double share0Low = ReadStageReal("L7_O", 1.0), share0High = ReadStageReal("L8_O", 1.0);
  const int64_t class3Exposure = ReadStageInt("L9_P", 0);
  const int paint = ReadStageInt("AWBbDebug", 0);
  if (ctx.Rgb == nullptr) return;

  const int32_t exposure = ExposureIndexOf(ctx);
  // Has to come before the tables are built. With five equal classes the winner's index no longer
  // matters: every choice, forced ones included, uses class 4's window.
  if (exposure == kExposureForcingClass4 && SceneVariantOf(ctx) == 1)
    for (int k = 0; k < 4; ++k) classes[k] = classes[4];

  ClassTables t;
  BuildClassTables(classes, kFirstSchemeClasses, 0.5, t);
  const GrayMeasure m = MeasureRgb(ctx, t, keys, false);

  int winner = WinningClass(m.stats, kFirstSchemeClasses);
  // Mask 0x17 leaves out bit 3, so the vote falls to the best of the others: counts 5, 9, 2, 12, 4
  // give class 1. Without a record the exposure reads 0, which meets the fallback threshold of 0.
  if (exposure <= class3Exposure && winner == 3) winner = WinningClass(m.stats, kFirstSchemeClasses, 0x17u);
  if (m.total > 0) {  // an all-black image has no green share
    const double q = static_cast<double>(m.greenTotal) / static_cast<double>(m.total);
    // The green share overrides the vote and the exclusion of class 3. Where both ranges hold,
    // class 0 wins because it is tested last.
    if (share4Low <= q && q <= share4High) winner = 4;
    if (share0Low <= q && q <= share0High) winner = 0;
  }
  const ChannelGains gains = ClassWindowGains(m.stats, winner, classes[winner]);
  FinishRgb(ctx, gains, paint == 1, t, winner, keys, false);
}

void WhiteBalanceSquared(ISPContext& ctx) {
  LightClass classes[kFirstSchemeClasses];
  ReadClasses(nullptr, classes);
  const RgbStatsKeys keys = ReadRgbStatsKeys();
  const double share4 = ReadStageReal("L7_N", 1.0), share0 = ReadStageReal("L7_O", 1.0);
  const int paint = ReadStageInt("A", 0);
  if (ctx.Rgb == nullptr) return;

  ClassTables t;
  BuildClassTables(classes, kFirstSchemeClasses, 0.5, t);
  // The limit is now held against squares: scaled red 104 with blue and green 100 is 8 away in
  // absolute terms but 32 here, beyond the fallback limit of 30.
  const GrayMeasure m = MeasureRgb(ctx, t, keys, true);

  int winner = WinningClass(m.stats, kFirstSchemeClasses);
  if (m.total > 0) {
    const double q = static_cast<double>(m.greenTotal) / static_cast<double>(m.total);
    // Lower bounds only, unlike the ranges in WhiteBalanceClasses; class 0 again takes precedence
    // when both are reached.
    if (q >= share4) winner = 4;
    if (q >= share0) winner = 0;
  }
  const ChannelGains gains = ClassWindowGains(m.stats, winner, classes[winner]);
  FinishRgb(ctx, gains, paint == 1, t, winner, keys, true);
}
