// White balance by illuminant classes, second key scheme: stages 46, 51, 53 and 60, whose
// gains follow a series of images through the scratch file.
#include "engine/isp/TrackingWhiteBalance.h"

#include <cmath>
#include <string>

#include "engine/isp/IspSettings.h"
#include "engine/isp/IspStages.h"
#include "engine/isp/PixelOps.h"
#include "engine/isp/ToneTables.h"

namespace {

constexpr int32_t kSeriesStart = 17;
constexpr int32_t kSeriesNext = 1;
constexpr double kSeriesStep = 0.02;
constexpr double kClassWindow = 0.1;
constexpr int32_t kExposureForcingClass4 = 61;
constexpr unsigned kClasses0To3 = 0x0Fu;
constexpr unsigned kClasses0To4 = 0x1Fu;
constexpr unsigned kClasses0To5 = 0x3Fu;
// (r + 2g + b) x 1023 / 1020: a luma sum to the curve's domain.
constexpr double kLumaSumToCurve = 1.0029411764705882;

const char kClassLetters[] = "ABCDEF";

struct TrackingKeys {
  int classes = 5;
  LightClass pair[kMaxLightClasses];
  int64_t limit[kMaxLightClasses] = {};
  int64_t gateLow = 210, gateHigh = 600;
  int64_t exposureLimit = 0;  // L4_A
  int64_t leastCount = 0;     // L5_A
  int paint = 0;              // common A
};

TrackingKeys ReadTrackingKeys(int classes, bool withLeastCount) {
  TrackingKeys keys;
  keys.classes = classes;
  for (int k = 0; k < classes; ++k) {
    const char letter[2] = {kClassLetters[k], 0};
    keys.pair[k].red = ReadStageReal((std::string("L0_") + letter).c_str(), 1.0);
    keys.pair[k].blue = ReadStageReal((std::string("L1_") + letter).c_str(), 1.0);
    keys.limit[k] = ReadStageInt((std::string("L3_") + letter).c_str(), k == 5 ? 0 : 30);
  }
  keys.gateLow = ReadStageInt("L2_A", 210);
  keys.gateHigh = ReadStageInt("L2_B", 600);
  keys.exposureLimit = ReadStageInt("L4_A", 0);
  if (withLeastCount) keys.leastCount = ReadStageInt("L5_A", 0);
  keys.paint = ReadCommonInt("A", 0);
  return keys;
}

// Statistics of the byte domain (stages 46 and 51).
ClassStats MeasureBytes(const ISPContext& ctx, const TrackingKeys& keys, const ClassTables& t) {
  return MeasureGrayBytes(ctx, t, keys.gateLow, keys.gateHigh, keys.limit, false).stats;
}

// A linear domain (stages 53 and 60): the test's green is lin[g], the gate is 3 x lin[g], and
// a gray pixel adds the linear values taken back from its class's table entries.
struct LinearDomain {
  uint8_t lin[256];
  ClassTables tables;
  int64_t backRed[kMaxLightClasses][256], backBlue[kMaxLightClasses][256];
  // From the real linear value of each code: lin and the class tables limited to 255, and the
  // linear values taken back from the tables.
  void Build(const TrackingKeys& keys, const double linear[256]) {
    tables.classes = keys.classes;
    for (int i = 0; i < 256; ++i) lin[i] = QuantiseByte(std::fmin(255.0, linear[i]));
    for (int k = 0; k < keys.classes; ++k)
      for (int i = 0; i < 256; ++i) {
        tables.red[k][i] = QuantiseByte(std::fmin(255.0, linear[i] * keys.pair[k].red));
        tables.blue[k][i] = QuantiseByte(std::fmin(255.0, linear[i] * keys.pair[k].blue));
      }
    for (int k = 0; k < keys.classes; ++k)
      for (int v = 0; v < 256; ++v) {
        backRed[k][v] = TruncToInt64(tables.red[k][v] / keys.pair[k].red);
        backBlue[k][v] = TruncToInt64(tables.blue[k][v] / keys.pair[k].blue);
      }
  }
};

ClassStats MeasureLinear(const ISPContext& ctx, const TrackingKeys& keys, const LinearDomain& d) {
  return MeasureGrayLinear(ctx, d.tables, LinearTerms{d.lin, d.backRed, d.backBlue}, keys.gateLow, keys.gateHigh,
                           keys.limit);
}

struct Sums {
  double green = 0, red = 0, blue = 0;
};
Sums SumClasses(const ClassStats& stats, unsigned classes) {
  int64_t g = 0, r = 0, b = 0;
  for (int k = 0; k < kMaxLightClasses; ++k)
    if (classes & (1u << k)) {
      g += stats.green[k];
      r += stats.red[k];
      b += stats.blue[k];
    }
  return {static_cast<double>(g), static_cast<double>(r), static_cast<double>(b)};
}

double StoredGain(const char* key, double classGain) {
  const double stored = ReadScratchReal(key, classGain);
  return std::isfinite(stored) && stored > 0 ? stored : classGain;
}

void Paint(ISPContext& ctx, const TrackingKeys& keys, const ClassTables& t, int winner, const uint8_t* green) {
  PaintRule rule;
  rule.gateLow = keys.gateLow;
  rule.gateHigh = keys.gateHigh;
  rule.green = green;
  rule.gateOnGreen = green != nullptr;
  rule.tableRed = t.red[winner];
  rule.tableBlue = t.blue[winner];
  rule.limit = keys.limit[winner];
  PaintGrayDiagnostics(ctx, rule);
}

bool VariantOneOrTwo(const ISPContext& ctx) {
  const int32_t v = SceneVariantOf(ctx);
  return v == 1 || v == 2;
}

// The winning class with the stages' corrections, in this order: too few gray pixels give
// class 0; at an exposure index up to L4_A class 4 yields to classes 0-3; in scene variants 1
// and 2 the exposure index `forcing` (when there is one) forces class 4.
int CorrectedWinner(const ISPContext& ctx, const ClassStats& stats, const TrackingKeys& keys, bool forces,
                    int64_t forcing) {
  const int64_t exposure = ExposureIndexOf(ctx);
  int winner = WinningClass(stats, keys.classes);
  if (stats.count[winner] < keys.leastCount) winner = 0;
  if (exposure <= keys.exposureLimit && winner == 4) winner = WinningClass(stats, keys.classes, kClasses0To3);
  if (forces && VariantOneOrTwo(ctx) && exposure == forcing) winner = 4;
  return winner;
}

// Square-law D[i] = 255 (i / 255)^2 within 0-255.
void SquareLaw(double d[256]) {
  for (int i = 0; i < 256; ++i) {
    const double x = i / 255.0;
    const double v = 255 * (x * x);
    d[i] = v <= 0 ? 0.0 : (v >= 255 ? 255.0 : v);
  }
}

}  // namespace

void TrackGains(const ISPContext& ctx, const LightClass& pair, double& red, double& blue) {
  const int32_t flag = TrackingFlagOf(ctx);
  if (flag == kSeriesNext) {
    const double storedRed = StoredGain("A_R_G", pair.red);
    const double storedBlue = StoredGain("A_B_G", pair.blue);
    red = WindowClamp(red, storedRed - kSeriesStep, storedRed + kSeriesStep);
    blue = WindowClamp(blue, storedBlue - kSeriesStep, storedBlue + kSeriesStep);
  } else {
    red = WindowClamp(red, pair.red - kClassWindow, pair.red + kClassWindow);
    blue = WindowClamp(blue, pair.blue - kClassWindow, pair.blue + kClassWindow);
  }
  if (flag == kSeriesNext || flag == kSeriesStart) {
    WriteScratchReal("A_R_G", red);
    WriteScratchReal("A_B_G", blue);
  }
}

void WhiteBalanceTracked(ISPContext& ctx) {
  const TrackingKeys keys = ReadTrackingKeys(5, false);
  if (ctx.Rgb == nullptr) return;
  ClassTables t;
  BuildClassTables(keys.pair, keys.classes, 0.5, t);
  const ClassStats stats = MeasureBytes(ctx, keys, t);

  const int winner = CorrectedWinner(ctx, stats, keys, true, kExposureForcingClass4);
  double red = static_cast<double>(stats.green[winner]) / static_cast<double>(stats.red[winner]);
  double blue = static_cast<double>(stats.green[winner]) / static_cast<double>(stats.blue[winner]);
  TrackGains(ctx, keys.pair[winner], red, blue);
  if (keys.paint == 1) return Paint(ctx, keys, t, winner, nullptr);
  GainTables tables;
  BuildGainTables(Normalise(red, blue), tables);
  ApplySumPreserving(ctx, tables);
}

void WhiteBalanceWeighted(ISPContext& ctx) {
  const TrackingKeys keys = ReadTrackingKeys(5, true);
  const int64_t weightRed = ReadStageInt("L7_A", 1), weightGreen = ReadStageInt("L7_B", 1),
                weightBlue = ReadStageInt("L7_C", 1);
  const int64_t forcingExposure = ReadStageInt("L9_A", 61);
  if (ctx.Rgb == nullptr) return;
  ClassTables t;
  BuildClassTables(keys.pair, keys.classes, 0.5, t);
  const ClassStats stats = MeasureBytes(ctx, keys, t);

  const int64_t exposure = ExposureIndexOf(ctx);
  const int winner = CorrectedWinner(ctx, stats, keys, true, forcingExposure);

  const Sums s = SumClasses(stats, exposure <= keys.exposureLimit ? kClasses0To3 : kClasses0To4);
  double red = s.green / s.red, blue = s.green / s.blue;
  TrackGains(ctx, keys.pair[winner], red, blue);
  if (keys.paint != 0) return Paint(ctx, keys, t, winner, nullptr);

  GainTables f;
  BuildGainTables(Normalise(red, blue), f);
  uint8_t* p = ctx.Rgb;
  const size_t n = PixelCount(ctx);
  for (size_t i = 0; i < n; ++i, p += 3) {
    const int b = p[0], g = p[1], r = p[2];
    const int64_t w = weightRed * f.red[r] + weightGreen * f.green[g] + weightBlue * f.blue[b];
    if (w <= 0) {
      p[0] = p[1] = p[2] = 0;
      continue;
    }
    const double factor = static_cast<double>(weightRed * r + weightGreen * g + weightBlue * b) / static_cast<double>(w);
    p[2] = QuantiseByte(factor * f.red[r]);
    p[1] = QuantiseByte(factor * f.green[g]);
    p[0] = QuantiseByte(factor * f.blue[b]);
  }
}

void WhiteBalanceSquareLaw(ISPContext& ctx) {
  const TrackingKeys keys = ReadTrackingKeys(6, true);
  const int alternative = ReadStageInt("L6_A", 0);
  const int64_t weightRed = ReadStageInt("L7_A", 1), weightGreen = ReadStageInt("L7_B", 2),
                weightBlue = ReadStageInt("L7_C", 1);
  const int64_t meanLimit = ReadStageInt("L8_A", 40);
  const int trace = ReadCommonInt("B", 0);
  if (ctx.Rgb == nullptr) return;

  double d[256];
  SquareLaw(d);
  LinearDomain domain;
  domain.Build(keys, d);

  const size_t n = PixelCount(ctx);
  uint64_t lumaSum = 0;
  const uint8_t* p = ctx.Rgb;
  for (size_t i = 0; i < n; ++i, p += 3)
    lumaSum += (domain.lin[p[0]] + 2 * domain.lin[p[1]] + domain.lin[p[2]]) / 4;
  const int64_t meanY = n == 0 ? 0 : static_cast<int64_t>(lumaSum / n);
  const ClassStats stats = MeasureLinear(ctx, keys, domain);

  const int64_t exposure = ExposureIndexOf(ctx);
  int winner = CorrectedWinner(ctx, stats, keys, false, 0);
  if (trace != 0) IspTrace("EI=%d,optimal_light=%d", static_cast<int>(exposure), winner);

  bool anyGray = false;
  for (int k = 0; k < keys.classes; ++k) anyGray = anyGray || stats.count[k] > 0;
  double red, blue;
  if (!anyGray) {
    winner = 0;
    red = keys.pair[0].red;
    blue = keys.pair[0].blue;
  } else {
    if (VariantOneOrTwo(ctx) && meanY < meanLimit) winner = 4;
    const Sums s = SumClasses(stats, exposure <= keys.exposureLimit ? kClasses0To3 : kClasses0To5);
    red = s.green / s.red;
    blue = s.green / s.blue;
  }
  TrackGains(ctx, keys.pair[winner], red, blue);
  if (keys.paint != 0) return Paint(ctx, keys, domain.tables, winner, domain.lin);

  const ChannelGains gains = Normalise(red, blue);
  double lr[256], lg[256], lb[256];
  for (int v = 0; v < 256; ++v) {
    lr[v] = std::fmin(255.0, 255 * std::pow(gains.red * d[v] / 255, 0.5));
    lg[v] = std::fmin(255.0, 255 * std::pow(gains.green * d[v] / 255, 0.5));
    lb[v] = std::fmin(255.0, 255 * std::pow(gains.blue * d[v] / 255, 0.5));
  }
  const bool weighted = alternative != 1;
  const bool redClass = winner >= 1 && winner <= 3 && exposure > keys.exposureLimit;
  uint8_t* q = ctx.Rgb;
  for (size_t i = 0; i < n; ++i, q += 3) {
    const int b = q[0], g = q[1], r = q[2];
    double factor = 1.0, test;
    if (weighted) {
      const int64_t v = weightRed * r + weightGreen * g + weightBlue * b;
      const double w = weightRed * lr[r] + weightGreen * lg[g] + weightBlue * lb[b];
      test = static_cast<double>(v);
      factor = static_cast<double>(v) / w;
    } else if (redClass) {
      const double y1 = (4 * r + g + b) / 6.0 / 255;
      const double y2 = (4 * lr[r] + lg[g] + lb[b]) / 6 / 255;
      test = 255 * (y1 * y1);
      factor = test / (255 * (y2 * y2));
    } else {
      const double y = (r + 2 * g + b) / 4.0 / 255;
      test = 255 * (y * y);
    }
    // A divisor of 0 or less (weights or gains of 0 and below) leaves no share to keep: black.
    if (!(test > 0) || !std::isfinite(factor) || factor < 0) {
      q[0] = q[1] = q[2] = 0;
      continue;
    }
    q[0] = QuantiseByte(factor * lb[b]);
    q[1] = QuantiseByte(factor * lg[g]);
    q[2] = QuantiseByte(factor * lr[r]);
  }
}

void WhiteBalanceCurve(ISPContext& ctx) {
  const TrackingKeys keys = ReadTrackingKeys(5, true);
  if (ctx.Rgb == nullptr) return;
  const int32_t* a = CurveA();
  const int32_t *bLow = CurveBLow(), *bHigh = CurveBHigh();

  // lin(i): the code decoded through curve B, back on the byte scale.
  double lin[256];
  int curveIndex[256];
  for (int i = 0; i < 256; ++i) {
    curveIndex[i] = static_cast<int>(i * kByteToCurve + 0.5);
    lin[i] = CurveBAt(bLow, bHigh, curveIndex[i]) * kCurveToByte;
  }
  LinearDomain domain;
  domain.Build(keys, lin);
  const ClassStats stats = MeasureLinear(ctx, keys, domain);

  const int64_t exposure = ExposureIndexOf(ctx);
  const int winner = CorrectedWinner(ctx, stats, keys, true, kExposureForcingClass4);

  unsigned classes = kClasses0To4;
  if (exposure <= keys.exposureLimit)
    classes = kClasses0To3;
  else if (VariantOneOrTwo(ctx) && winner == 4)
    classes = 1u << 4;
  const Sums s = SumClasses(stats, classes);
  double red = s.green / s.red, blue = s.green / s.blue;
  TrackGains(ctx, keys.pair[winner], red, blue);
  if (keys.paint != 0) return Paint(ctx, keys, domain.tables, winner, domain.lin);

  const ChannelGains gains = Normalise(red, blue);
  const auto table = [&](double gain, double out[256]) {
    for (int v = 0; v < 256; ++v) {
      int64_t t = TruncToInt64(CurveBAt(bLow, bHigh, curveIndex[v]) * gain + 0.5);
      t = t < 0 ? 0 : (t > kCurveSize - 1 ? kCurveSize - 1 : t);
      out[v] = std::fmin(255.0, a[t] * 255.0 / 1023);
    }
  };
  double lr[256], lg[256], lb[256];
  table(gains.red, lr);
  table(gains.green, lg);
  table(gains.blue, lb);
  const auto curveOfSum = [&](double sum) {
    int64_t j = TruncToInt64(sum * kLumaSumToCurve + 0.5);
    j = j < 0 ? 0 : (j > kCurveSize - 1 ? kCurveSize - 1 : j);
    return CurveBAt(bLow, bHigh, static_cast<int>(j));
  };
  uint8_t* p = ctx.Rgb;
  const size_t n = PixelCount(ctx);
  for (size_t i = 0; i < n; ++i, p += 3) {
    const int b = p[0], g = p[1], r = p[2];
    const int32_t y1 = curveOfSum(r + 2 * g + b);
    const int32_t y2 = curveOfSum(lr[r] + 2 * lg[g] + lb[b]);
    // y2 of 0 only when every gained value is near nothing: nothing left to scale.
    if (y1 <= 0 || y2 <= 0) {
      p[0] = p[1] = p[2] = 0;
      continue;
    }
    const double f = static_cast<double>(y1) / y2;
    p[0] = QuantiseByte(f * lb[b] + 0.5);
    p[1] = QuantiseByte(f * lg[g] + 0.5);
    p[2] = QuantiseByte(f * lr[r] + 0.5);
  }
}

void WhiteBalanceAuto(ISPContext& ctx) {
  const TrackingKeys keys = ReadTrackingKeys(5, false);
  if (ctx.Rgb == nullptr) return;
  double d[256];
  SquareLaw(d);
  LinearDomain domain;
  domain.Build(keys, d);
  const ClassStats stats = MeasureLinear(ctx, keys, domain);
  const int winner = CorrectedWinner(ctx, stats, keys, false, 0);
  double red = static_cast<double>(stats.green[winner]) / static_cast<double>(stats.red[winner]);
  double blue = static_cast<double>(stats.green[winner]) / static_cast<double>(stats.blue[winner]);
  TrackGains(ctx, keys.pair[winner], red, blue);

  const ChannelGains gains = Normalise(red, blue);
  uint8_t ar[256], ag[256], ab[256];
  for (int v = 0; v < 256; ++v) {
    const double x = v / 255.0;
    ar[v] = QuantiseByte(std::fmin(255.0, 255 * std::sqrt(x * x * gains.red)));
    ag[v] = QuantiseByte(std::fmin(255.0, 255 * std::sqrt(x * x * gains.green)));
    ab[v] = QuantiseByte(std::fmin(255.0, 255 * std::sqrt(x * x * gains.blue)));
  }
  uint8_t* p = ctx.Rgb;
  const size_t n = PixelCount(ctx);
  for (size_t i = 0; i < n; ++i, p += 3) {
    const int r1 = ar[p[2]], g1 = ag[p[1]], b1 = ab[p[0]];
    const double f = (p[0] + p[1] + p[2] + 0.001) / (r1 + g1 + b1 + 0.001);
    p[2] = QuantiseByte(f * r1);
    p[1] = QuantiseByte(f * g1);
    p[0] = QuantiseByte(f * b1);
  }
}
