// Black-level stages: each measures the dark end of the RGB24 image in its own domain and
// passes every byte through one table that pulls it down.
#include <cmath>

#include "engine/isp/BlackLevel.h"
#include "engine/isp/IspSettings.h"
#include "engine/isp/IspStages.h"
#include "engine/isp/LumaHistograms.h"
#include "engine/isp/PixelOps.h"
#include "engine/isp/ToneTables.h"

namespace {

// Pixel count a level needs to bound the stretch of stage 17.
constexpr uint32_t kStretchLevelCount = 50;

// The keys of the share-based rules; every stage reads only those it names.
struct BlackKeys {
  int64_t darkLimit = 0;    // B0_A
  int64_t base = 0;         // B0_B (or B3_A)
  int64_t brightLimit = 0;  // B0_C
  double share = 0.0001;    // B0_D
  int64_t lower = 15;       // B1_A
  int64_t upper = 46;       // B1_B
};

// Dark and bright levels of a histogram, each found or not.
struct Levels {
  bool dark = false, bright = false;
  int lo = 0, hi = 255;
};

Levels SearchLevels(const ISPContext& ctx, const LumaCounts counts, double share) {
  // Without a level beyond the share the image counts as reaching both ends: nothing to take.
  Levels levels;
  const double threshold = LevelThreshold(ctx, share);
  levels.dark = DarkLevel(counts, threshold, levels.lo);
  levels.bright = BrightLevel(counts, threshold, levels.hi);
  return levels;
}

// The image already holds no black to take away: dark end above B0_A, bright end below B0_C.
bool NoBlack(const Levels& levels, const BlackKeys& keys) {
  return levels.lo > keys.darkLimit && levels.hi < keys.brightLimit;
}

int64_t ClampOffset(int64_t offset, const BlackKeys& keys) {
  if (offset <= keys.lower) offset = keys.lower;
  if (offset >= keys.upper) offset = keys.upper;
  return offset;
}

// k = trunc(255 x sqrt(offset / 255)): an offset of the linear domain as a display code.
int64_t SquareRootOffset(int64_t offset) {
  if (offset <= 0) return 0;  // no root of a negative offset: nothing is taken
  return TruncToInt64(255.0 * std::sqrt(static_cast<double>(offset) / 255.0));
}

BlackKeys ReadShareKeys() {
  BlackKeys keys;
  keys.darkLimit = ReadStageInt("B0_A", 0);
  keys.base = ReadStageInt("B0_B", 0);
  keys.brightLimit = ReadStageInt("B0_C", 0);
  keys.share = ReadStageReal("B0_D", 0.0001);
  keys.lower = ReadStageInt("B1_A", 15);
  keys.upper = ReadStageInt("B1_B", 46);
  return keys;
}

// The offset rule of stages 54, 61 and 64, the histogram taken in the stage's domain.
int64_t ModeOffset(const ISPContext& ctx, const LumaCounts counts) {
  BlackKeys keys = ReadShareKeys();
  const int mode = ReadStageInt("B2_A", 0);
  const int baseVariant = ReadStageInt("B3_A", static_cast<int>(keys.base));
  const int32_t variant = ctx.Info ? ctx.Info->SceneVariant : 0;
  if (variant == 1 || variant == 2) keys.base = baseVariant;

  const Levels levels = SearchLevels(ctx, counts, keys.share);
  int64_t offset;
  if (mode == 0)
    offset = NoBlack(levels, keys) ? 0 : keys.base;
  else if (mode == 1)
    offset = NoBlack(levels, keys) ? 0 : (levels.lo > keys.base ? levels.lo - keys.base : 0);
  else
    offset = keys.base;
  return ClampOffset(offset, keys);
}

}  // namespace

void BlackLevelStretch(ISPContext& ctx) {
  const int64_t darkLimit = ReadStageInt("B0_A", 0);
  const int64_t base = ReadStageInt("B0_B", 0);
  const int64_t brightLimit = ReadStageInt("B0_C", 0);

  LumaCounts counts;
  LumaHistogram(ctx, counts);
  int lo = -1, hi = -1;
  for (int l = 0; l < 256 && lo < 0; ++l)
    if (counts[l] > kStretchLevelCount) lo = l;
  for (int l = 255; l >= 0 && hi < 0; --l)
    if (counts[l] > kStretchLevelCount) hi = l;

  int64_t d = 0;
  // A small image may have no level that full; it is left as it is.
  if (lo >= 0 && !(lo > darkLimit && hi < brightLimit) && lo > base) d = lo - base;
  // A stretch from 255 or more would divide by zero or turn the scale round: no stretch then.
  if (d >= 255) d = 0;
  if (d == 0) return;

  const double s = 255.0 / static_cast<double>(255 - d);
  uint8_t table[256];
  for (int j = 0; j < 256; ++j) table[j] = QuantiseByte(static_cast<double>(j - d) * s);
  MapImageBytes(ctx, table);
}

void BlackLevelOffset(ISPContext& ctx) {
  const BlackKeys keys = ReadShareKeys();

  LumaCounts counts;
  LumaHistogram(ctx, counts);
  const Levels levels = SearchLevels(ctx, counts, keys.share);
  int64_t offset = 0;
  if (!NoBlack(levels, keys)) offset = ClampOffset(levels.lo > keys.base ? levels.lo - keys.base : 0, keys);

  uint8_t table[256];
  SubtractionTable(offset, table);
  MapImageBytes(ctx, table);
}

void BlackLevelMean(ISPContext& ctx) {
  const BlackKeys keys = ReadShareKeys();
  const int64_t meanReference = ReadStageInt("B0_E", 0);

  LumaCounts counts;
  LumaHistogram(ctx, counts);
  const int64_t mean = HistogramMean(counts);
  const Levels levels = SearchLevels(ctx, counts, keys.share);
  int64_t offset = 0;
  if (!NoBlack(levels, keys))
    offset = meanReference == 0 ? keys.base : ClampOffset(mean + keys.base - meanReference, keys);

  uint8_t table[256];
  SubtractionTable(offset, table);
  MapImageBytes(ctx, table);
}

void BlackLevelSquared(ISPContext& ctx) {
  LumaCounts counts;
  SquaredLumaHistogram(ctx, counts);
  uint8_t table[256];
  SubtractionTable(SquareRootOffset(ModeOffset(ctx, counts)), table);
  MapImageBytes(ctx, table);
}

void BlackLevelSquaredSubtract(ISPContext& ctx) {
  LumaCounts counts;
  SquaredLumaHistogram(ctx, counts);
  const int64_t offset = ModeOffset(ctx, counts);
  uint8_t table[256];
  // The offset comes off the square of the code itself, unscaled.
  for (int64_t j = 0; j < 256; ++j) {
    const int64_t rest = j * j - offset;
    table[j] = rest > 0 ? ClampByte64(TruncToInt64(std::sqrt(static_cast<double>(rest)))) : 0;
  }
  MapImageBytes(ctx, table);
}

void BlackLevelCurve(ISPContext& ctx) {
  LumaCounts counts;
  CurveLumaHistogram(ctx, CurveBLow(), CurveBHigh(), counts);
  const int64_t offset = ModeOffset(ctx, counts);
  // The offset's place on the encoding curve, limited to the curve.
  int64_t index = TruncToInt64(static_cast<double>(offset) * kByteToCurve + 0.5);
  index = index < 0 ? 0 : (index > kCurveSize - 1 ? kCurveSize - 1 : index);
  const int64_t k = TruncToInt64(CurveA()[index] * kCurveToByte + 0.5);
  uint8_t table[256];
  SubtractionTable(k, table);
  MapImageBytes(ctx, table);
}

void BlackLevelAuto(ISPContext& ctx) {
  const int64_t darkLimit = ReadStageInt("B0_A", 0);
  const int64_t base = ReadStageInt("B0_B", 0);
  ReadStageInt("B0_C", 0);  // read with the others, used by none of its rules
  const double share = ReadStageReal("B0_D", 0.0001);
  const int64_t meanReference = ReadStageInt("B0_E", 0);
  BlackKeys bounds;
  bounds.lower = ReadStageInt("B1_A", 15);
  bounds.upper = ReadStageInt("B1_B", 46);

  LumaCounts counts;
  Rec709SquaredLumaHistogram(ctx, counts);
  const int64_t mean = SquaredLumaMean(ctx);
  int lo = 0;
  int64_t offset;
  if (!DarkLevel(counts, LevelThreshold(ctx, share), lo))
    offset = base;
  else if (lo <= darkLimit)
    offset = base / 2;
  else if (meanReference == 0)
    offset = base;
  else
    offset = ClampOffset(mean + base - meanReference, bounds);

  uint8_t table[256];
  SubtractionTable(SquareRootOffset(offset), table);
  MapImageBytes(ctx, table);
}
