// White balance by illuminant classes, second key scheme: stages 46, 51, 53 and 60, whose
// gains follow a series of images through the scratch file.
#include "engine/isp/TrackingWhiteBalance.h"

#include <cmath>
#include <string>

#include "engine/isp/CurveGainLanes.h"
#include "engine/isp/IspSettings.h"
#include "engine/isp/IspStages.h"
#include "engine/isp/LumaHistograms.h"
#include "engine/isp/PixelOps.h"
#include "engine/isp/RgbLanesAvx512.h"
#include "engine/isp/ToneTables.h"
#include "platform/cpu/CpuLimit.h"

namespace {

// Tracking flag of the image that opens a series: its gains are held near the class's own pair and
// then stored for the next image.
constexpr int32_t kSeriesStart = 17;
// Tracking flag of a following image, whose gains are held near the stored ones.
constexpr int32_t kSeriesNext = 1;
constexpr double kSeriesStep = 0.02;
constexpr double kClassWindow = 0.1;
// Stages 46 and 60 use this exposure index as it stands; stage 51 reads its own from L9_A, with
// the same default.
constexpr int32_t kExposureForcingClass4 = 61;
// Class masks for SumClasses and WinningClass: bit k stands for class k.
constexpr unsigned kClasses0To3 = 0x0Fu;
constexpr unsigned kClasses0To4 = 0x1Fu;
constexpr unsigned kClasses0To5 = 0x3Fu;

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

// Class k takes its keys by letter, so class 2 reads L0_C, L1_C and L3_C. Letter F is read only
// when six classes are asked for, as stage 53 does. Without withLeastCount the least count stays
// 0, and the fall back to class 0 in CorrectedWinner has no effect.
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
  // Filled for the first `classes` classes only; the rows beyond them stay unset and must not be
  // read.
  int64_t backRed[kMaxLightClasses][256], backBlue[kMaxLightClasses][256];
  // From the real linear value of each code: lin and the class tables limited to 255, and the
  // linear values taken back from the tables.
  void Build(const TrackingKeys& keys, const double linear[256]) {
    // The class count travels with the tables, so the measuring code can keep to the rows that are
    // filled.
    tables.classes = keys.classes;
    for (int i = 0; i < 256; ++i) lin[i] = QuantiseByte(std::fmin(255.0, linear[i]));
    for (int k = 0; k < keys.classes; ++k)
      for (int i = 0; i < 256; ++i) {
        // The limit comes before the conversion to a byte because a gain can lift a value past the
        // top: 200 at a gain of 1.5 would be 300 and is held at 255.
        tables.red[k][i] = QuantiseByte(std::fmin(255.0, linear[i] * keys.pair[k].red));
        tables.blue[k][i] = QuantiseByte(std::fmin(255.0, linear[i] * keys.pair[k].blue));
      }
    for (int k = 0; k < keys.classes; ++k)
      for (int v = 0; v < 256; ++v) {
        // Taken back from the limited byte, not from the original linear value, so a clipped entry
        // counts for less than it was: 200 at a gain of 1.5 is stored as 255 and comes back as
        // 170. This must follow the loop that fills the tables.
        backRed[k][v] = TruncToInt64(tables.red[k][v] / keys.pair[k].red);
        backBlue[k][v] = TruncToInt64(tables.blue[k][v] / keys.pair[k].blue);
      }
  }
};

// The domain must have been built from these same keys: its tables and taken back values already
// contain the class pairs, while the gate and the limits are passed from the keys here.
ClassStats MeasureLinear(const ISPContext& ctx, const TrackingKeys& keys, const LinearDomain& d) {
  return MeasureGrayLinear(ctx, d.tables, LinearTerms{d.lin, d.backRed, d.backBlue}, keys.gateLow, keys.gateHigh,
                           keys.limit);
}

struct Sums {
  double green = 0, red = 0, blue = 0;
};
// Adds up in integers, so the totals are exact, and converts at the end, so the callers' green /
// red is a real quotient. The mask decides which classes take part: 0x0F leaves out 4 and 5.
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
  // A stored value becomes the centre of the window in TrackGains, so one that is not finite or
  // not above 0 is replaced by the class gain before it can spoil both bounds.
  return std::isfinite(stored) && stored > 0 ? stored : classGain;
}

// Draws the diagnosis with the winning class's tables and limit. The byte domain stages pass a
// null `green`, which leaves the gate off the green table; the linear stages pass their lin table,
// so the gate works on the same scale as their statistics.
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
  // With L5_A at 0 this changes nothing, as a count is not below 0.
  if (stats.count[winner] < keys.leastCount) winner = 0;
  // Concerns class 4 alone: a winner of 5, possible in stage 53, stays.
  if (exposure <= keys.exposureLimit && winner == 4) winner = WinningClass(stats, keys.classes, kClasses0To3);
  // Comes last and so overrides both rules above: with L4_A = 100, variant 1 and an exposure index
  // of 61 as `forcing`, class 4 first yields to classes 0-3 and is then put back.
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

// Stage 51's gains kept to the weighted sum of the pixel: each channel its table value times the
// pixel's weighted sum over the tables' weighted sum.
struct WeightedShares {
  // Held by reference: the gain tables must outlive this object.
  const GainTables& f;
  int64_t red, green, blue;  // the weights
  // The gain tables again as 32-bit values in the byte order of a pixel, so that Look can use one
  // index for both channel and byte.
  alignas(32) int32_t tables[3][256];  // blue, green, red
  WeightedShares(const GainTables& gains, int64_t weightRed, int64_t weightGreen, int64_t weightBlue)
      : f(gains), red(weightRed), green(weightGreen), blue(weightBlue) {
    for (int v = 0; v < 256; ++v) {
      tables[0][v] = f.blue[v];
      tables[1][v] = f.green[v];
      tables[2][v] = f.red[v];
    }
  }
  void Pixel(uint8_t* p) const {
    const int b = p[0], g = p[1], r = p[2];
    const int64_t w = red * f.red[r] + green * f.green[g] + blue * f.blue[b];
    // Guards the division below; a pixel whose gained values carry no weight turns black.
    if (w <= 0) {
      p[0] = p[1] = p[2] = 0;
      return;
    }
    const double factor = static_cast<double>(red * r + green * g + blue * b) / static_cast<double>(w);
    p[2] = QuantiseByte(factor * f.red[r]);
    p[1] = QuantiseByte(factor * f.green[g]);
    p[0] = QuantiseByte(factor * f.blue[b]);
  }
#if defined(__x86_64__) || defined(__i386__)
  // Weights from 0 to 2^20 keep both weighted sums exact in 32-bit lanes.
  bool FitLanes() const {
    // The largest pixel sum is then 3 x 255 x 2^20 = 802,160,640, well under the 2^31 limit of a
    // signed lane. Larger or negative weights are left to Pixel.
    const auto fits = [](int64_t w) { return w >= 0 && w <= (int64_t{1} << 20); };
    return fits(red) && fits(green) && fits(blue);
  }
  // Room for the looked up values of 64 pixels. The lane step uses aligned loads, so the struct
  // must lie on a 32-byte boundary and `slot` must be a multiple of 8 there.
  struct Looked {
    int32_t share[3][64];  // blue, green, red
  };
  void Look(const uint8_t* p, int slot, Looked& l) const {
    for (int c = 0; c < 3; ++c) l.share[c][slot] = tables[c][p[c]];
  }
  // Pixel's calculation for eight pixels whose table values Look has already placed at `slot`
  // onwards. The results go out as blue, green, red.
  __attribute__((target(RGB_LANES_TARGET), always_inline)) void operator()(__m256i b, __m256i g, __m256i r,
                                                                           const Looked& l, int slot,
                                                                           __m256i out[3]) const {
    const __m256i wr = _mm256_set1_epi32(static_cast<int32_t>(red)), wg = _mm256_set1_epi32(static_cast<int32_t>(green)),
                  wb = _mm256_set1_epi32(static_cast<int32_t>(blue));
    const auto load = [&](int c) __attribute__((target(RGB_LANES_TARGET), always_inline)) {
      return _mm256_load_si256(reinterpret_cast<const __m256i*>(l.share[c] + slot));
    };
    const __m256i fb = load(0), fg = load(1), fr = load(2);
    const auto weighted = [&](__m256i x, __m256i y, __m256i z) __attribute__((target(RGB_LANES_TARGET), always_inline)) {
      return _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(wr, x), _mm256_mullo_epi32(wg, y)), _mm256_mullo_epi32(wb, z));
    };
    // The helper takes red, green, blue in that order, the reverse of the storage order, to match
    // the weights.
    const __m256i w = weighted(fr, fg, fb);
    const __mmask8 some = _mm256_cmpgt_epi32_mask(w, _mm256_setzero_si256());
    // Lanes without weight divide by 1 and are cleared.
    const __m512d factor = _mm512_div_pd(_mm512_cvtepi32_pd(weighted(r, g, b)),
                                         _mm512_cvtepi32_pd(_mm256_max_epi32(w, _mm256_set1_epi32(1))));
    const __m256i shares[3] = {fb, fg, fr};
    // The factor and the table values are not negative: only the top to limit.
    for (int c = 0; c < 3; ++c)
      out[c] = _mm512_maskz_cvttpd_epi32(some, _mm512_min_pd(_mm512_mul_pd(factor, _mm512_cvtepi32_pd(shares[c])),
                                                             _mm512_set1_pd(255)));
  }
#endif
};

#if defined(__x86_64__) || defined(__i386__)
// The lane code needs instructions beyond the file's ordinary target, so it carries its own, and
// whatever it is inlined into must be compiled for that target as well.
#define TRACKING_LANES __attribute__((target(RGB_LANES_TARGET), always_inline))

// Stage 53's weighted form, eight pixels a step: the pixel loop's sums and quotient in double
// lanes, its table values by gather.
struct SquareLawShares {
  const double *red, *green, *blue;  // lr, lg, lb
  int64_t weightRed, weightGreen, weightBlue;
  // Weights within 2^20 either way keep the byte sum exact in 32-bit lanes.
  bool FitLanes() const {
    // Negative weights are accepted here, unlike in WeightedShares, because the lane step tests
    // the signs of the sum and of the factor itself.
    const auto fits = [](int64_t w) { return w >= -(int64_t{1} << 20) && w <= (int64_t{1} << 20); };
    return fits(weightRed) && fits(weightGreen) && fits(weightBlue);
  }
  // Looked up values of 64 pixels, read back with 64-byte aligned loads: the struct needs that
  // alignment, and `slot` steps in eights.
  struct Looked {
    double value[3][64];  // lb, lg, lr
  };
  void Look(const uint8_t* p, int slot, Looked& l) const {
    l.value[0][slot] = blue[p[0]];
    l.value[1][slot] = green[p[1]];
    l.value[2][slot] = red[p[2]];
  }
  TRACKING_LANES void operator()(__m256i b, __m256i g, __m256i r, const Looked& l, int slot, __m256i out[3]) const {
    const __m256i v = _mm256_add_epi32(
        _mm256_add_epi32(_mm256_mullo_epi32(_mm256_set1_epi32(static_cast<int32_t>(weightRed)), r),
                         _mm256_mullo_epi32(_mm256_set1_epi32(static_cast<int32_t>(weightGreen)), g)),
        _mm256_mullo_epi32(_mm256_set1_epi32(static_cast<int32_t>(weightBlue)), b));
    const __m512d lr = _mm512_load_pd(l.value[2] + slot), lg = _mm512_load_pd(l.value[1] + slot),
                  lb = _mm512_load_pd(l.value[0] + slot);
    // Added red, green, then blue, as the pixel loop does, since another grouping could round
    // differently.
    const __m512d w = _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(_mm512_set1_pd(static_cast<double>(weightRed)), lr),
                                                  _mm512_mul_pd(_mm512_set1_pd(static_cast<double>(weightGreen)), lg)),
                                    _mm512_mul_pd(_mm512_set1_pd(static_cast<double>(weightBlue)), lb));
    // A divisor of 0 gives an infinity or a NaN here, not a trap; the mask below removes such
    // lanes.
    const __m512d factor = _mm512_div_pd(_mm512_cvtepi32_pd(v), w);
    // Clearing the sign bit gives the absolute value, so a single comparison with infinity finds
    // both infinities, and being an ordered comparison it fails for a NaN too.
    const __m512d size = _mm512_castsi512_pd(_mm512_and_si512(_mm512_castpd_si512(factor), _mm512_set1_epi64(INT64_MAX)));
    // The pixel loop's three conditions for keeping a pixel: a sum above 0, a finite factor and
    // one not below 0. A sum of 300 over a divisor of -50 gives -6 and is dropped.
    const __mmask8 keep = _mm256_cmpgt_epi32_mask(v, _mm256_setzero_si256()) &
                          _mm512_cmp_pd_mask(size, _mm512_set1_pd(HUGE_VAL), _CMP_LT_OQ) &
                          _mm512_cmp_pd_mask(factor, _mm512_setzero_pd(), _CMP_GE_OQ);
    // A kept factor is finite and not negative, the tables within 0-255: only the top to limit.
    const __m512d top = _mm512_set1_pd(255);
    // Lanes that are not kept come out as 0 in all three channels, the black of the pixel loop.
    out[0] = _mm512_maskz_cvttpd_epi32(keep, _mm512_min_pd(_mm512_mul_pd(factor, lb), top));
    out[1] = _mm512_maskz_cvttpd_epi32(keep, _mm512_min_pd(_mm512_mul_pd(factor, lg), top));
    out[2] = _mm512_maskz_cvttpd_epi32(keep, _mm512_min_pd(_mm512_mul_pd(factor, lr), top));
  }
};

#endif

}  // namespace

// Takes the measured gains and replaces them with limited ones. For a class red of 1.50 and a
// measured 1.72, the first image of a series gets 1.60 and stores it; the next, measured the same,
// gets 1.62. Images with any other flag are held to the class window and store nothing, so they
// leave a running series undisturbed.
void TrackGains(const ISPContext& ctx, const LightClass& pair, double& red, double& blue) {
  const int32_t flag = TrackingFlagOf(ctx);
  if (flag == kSeriesNext) {
    // Where nothing usable is stored, the class gain is the centre, and the image gets the narrow
    // 0.02 window around it, not the 0.1 of a series start.
    const double storedRed = StoredGain("A_R_G", pair.red);
    const double storedBlue = StoredGain("A_B_G", pair.blue);
    red = WindowClamp(red, storedRed - kSeriesStep, storedRed + kSeriesStep);
    blue = WindowClamp(blue, storedBlue - kSeriesStep, storedBlue + kSeriesStep);
  } else {
    red = WindowClamp(red, pair.red - kClassWindow, pair.red + kClassWindow);
    blue = WindowClamp(blue, pair.blue - kClassWindow, pair.blue + kClassWindow);
  }
  // The limited gains are stored, not the measured ones, so a series approaches a sudden change of
  // light in steps.
  if (flag == kSeriesNext || flag == kSeriesStart) {
    WriteScratchReal("A_R_G", red);
    WriteScratchReal("A_B_G", blue);
  }
}

// Takes its gains from the winning class's pixels alone, where stages 51, 53 and 60 can add up
// several classes.
void WhiteBalanceTracked(ISPContext& ctx) {
  const TrackingKeys keys = ReadTrackingKeys(5, false);
  if (ctx.Rgb == nullptr) return;
  ClassTables t;
  BuildClassTables(keys.pair, keys.classes, 0.5, t);
  const ClassStats stats = MeasureBytes(ctx, keys, t);

  const int winner = CorrectedWinner(ctx, stats, keys, true, kExposureForcingClass4);
  // Converted before dividing, or the integer quotient would lose the fraction: green 12000 over
  // red 8000 must give 1.5, not 1.
  double red = static_cast<double>(stats.green[winner]) / static_cast<double>(stats.red[winner]);
  double blue = static_cast<double>(stats.green[winner]) / static_cast<double>(stats.blue[winner]);
  TrackGains(ctx, keys.pair[winner], red, blue);
  // Placed after TrackGains, so a painted image still moves the series on. Here the key must be
  // exactly 1; the other painting stages take any nonzero value.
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

  // Up to L4_A class 4 is left out of the sums as well as out of the choice of winner. The winner
  // itself does not select the pixels here; its pair sets the window in TrackGains.
  const Sums s = SumClasses(stats, exposure <= keys.exposureLimit ? kClasses0To3 : kClasses0To4);
  double red = s.green / s.red, blue = s.green / s.blue;
  TrackGains(ctx, keys.pair[winner], red, blue);
  if (keys.paint != 0) return Paint(ctx, keys, t, winner, nullptr);

  GainTables f;
  BuildGainTables(Normalise(red, blue), f);
  const WeightedShares shares(f, weightRed, weightGreen, weightBlue);
  const size_t n = PixelCount(ctx);
  size_t i = 0;
#if defined(__x86_64__) || defined(__i386__)
  if (shares.FitLanes() && HasRgbLanesAvx512()) i = RgbLanesAvx512(ctx.Rgb, n, shares);
#endif
  // Finishes what the lanes left over, or does the whole image when i is still 0.
  for (uint8_t* p = ctx.Rgb + 3 * i; i < n; ++i, p += 3) shares.Pixel(p);
}

// Measures and applies the gains on squared codes. Brightness is then restored per pixel in one of
// three ways: by the L7 weights, by a luma heavy in red, or not at all.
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
  // The mean of the lumas (lin[b] + 2 lin[g] + lin[r]) / 4.
  const uint64_t lumaSum = MappedLumaSum(ctx, domain.lin);
  // An image without pixels would otherwise divide by 0.
  const int64_t meanY = n == 0 ? 0 : static_cast<int64_t>(lumaSum / n);
  const ClassStats stats = MeasureLinear(ctx, keys, domain);

  const int64_t exposure = ExposureIndexOf(ctx);
  // No forcing by exposure index here: this stage forces class 4 by the mean luma further down.
  int winner = CorrectedWinner(ctx, stats, keys, false, 0);
  // Logs the winner as it stands now, before the rules below may change it to 0 or 4.
  if (trace != 0) IspTrace("EI=%d,optimal_light=%d", static_cast<int>(exposure), winner);

  bool anyGray = false;
  for (int k = 0; k < keys.classes; ++k) anyGray = anyGray || stats.count[k] > 0;
  double red, blue;
  // Without a gray pixel the sums would give 0 / 0, so class 0's own pair serves as the measured
  // gains.
  if (!anyGray) {
    winner = 0;
    red = keys.pair[0].red;
    blue = keys.pair[0].blue;
  } else {
    // A dark image in variants 1 and 2 is taken as class 4. This changes the window in TrackGains
    // and the tables for painting, not which classes are summed.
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
    // The gain acts on the squared value and the root brings it back, so a code grows by the root
    // of the gain: 128 at a gain of 1.5 becomes about 156.8.
    lr[v] = std::fmin(255.0, 255 * std::pow(gains.red * d[v] / 255, 0.5));
    lg[v] = std::fmin(255.0, 255 * std::pow(gains.green * d[v] / 255, 0.5));
    lb[v] = std::fmin(255.0, 255 * std::pow(gains.blue * d[v] / 255, 0.5));
  }
  const bool weighted = alternative != 1;
  // Takes effect only when L6_A is 1, as the weighted form is tested first.
  const bool redClass = winner >= 1 && winner <= 3 && exposure > keys.exposureLimit;
  size_t i = 0;
#if defined(__x86_64__) || defined(__i386__)
  const SquareLawShares shares{lr, lg, lb, weightRed, weightGreen, weightBlue};
  if (weighted && shares.FitLanes() && HasRgbLanesAvx512()) i = RgbLanesAvx512(ctx.Rgb, n, shares);
#endif
  for (uint8_t* q = ctx.Rgb + 3 * i; i < n; ++i, q += 3) {
    const int b = q[0], g = q[1], r = q[2];
    double factor = 1.0, test;
    if (weighted) {
      const int64_t v = weightRed * r + weightGreen * g + weightBlue * b;
      const double w = weightRed * lr[r] + weightGreen * lg[g] + weightBlue * lb[b];
      test = static_cast<double>(v);
      factor = static_cast<double>(v) / w;
    } else if (redClass) {
      // Both lumas count red four times and are squared before the quotient is taken: lumas of 100
      // before and 125 after the gains give (100 / 125)^2 = 0.64.
      const double y1 = (4 * r + g + b) / 6.0 / 255;
      const double y2 = (4 * lr[r] + lg[g] + lb[b]) / 6 / 255;
      test = 255 * (y1 * y1);
      factor = test / (255 * (y2 * y2));
    } else {
      // The factor stays 1 here, so the gained values are written as they are and the luma serves
      // only to find black pixels.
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

// Works on the 10-bit curve pair in place of the square law: codes are decoded through B, gained,
// and encoded again through A.
void WhiteBalanceCurve(ISPContext& ctx) {
  const TrackingKeys keys = ReadTrackingKeys(5, true);
  if (ctx.Rgb == nullptr) return;
  const int32_t* a = CurveA();
  const int32_t *bLow = CurveBLow(), *bHigh = CurveBHigh();

  // lin(i): the code decoded through curve B, back on the byte scale.
  double lin[256];
  int curveIndex[256];
  for (int i = 0; i < 256; ++i) {
    // Rounded to the nearest curve index: 128 gives 514, where B holds 252, or about 62.8 on the
    // byte scale. Code 255 lands on 1023, the last entry.
    curveIndex[i] = static_cast<int>(i * kByteToCurve + 0.5);
    lin[i] = CurveBAt(bLow, bHigh, curveIndex[i]) * kCurveToByte;
  }
  LinearDomain domain;
  domain.Build(keys, lin);
  const ClassStats stats = MeasureLinear(ctx, keys, domain);

  const int64_t exposure = ExposureIndexOf(ctx);
  const int winner = CorrectedWinner(ctx, stats, keys, true, kExposureForcingClass4);

  // Three choices, with low exposure tested first: classes 0-3 are then summed even if class 4 was
  // forced as winner. Otherwise a winner of 4 in variants 1 and 2 is measured by its own pixels
  // alone.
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
  // Each code's gained value through curve A, and that on the byte scale.
  const auto table = [&](double gain, int32_t code[256], double out[256]) {
    for (int v = 0; v < 256; ++v) {
      // Code 128 at a gain of 1.5: B gives 252, the product rounds to 378, A turns that into 677,
      // and the byte scale value is about 168.8.
      int64_t t = TruncToInt64(CurveBAt(bLow, bHigh, curveIndex[v]) * gain + 0.5);
      // t indexes curve A, so a gain that carries it past either end must be stopped at the last
      // entry.
      t = t < 0 ? 0 : (t > kCurveSize - 1 ? kCurveSize - 1 : t);
      code[v] = a[t];
      out[v] = std::fmin(255.0, a[t] * 255.0 / 1023);
    }
  };
  double lr[256], lg[256], lb[256];
  int32_t codeR[256], codeG[256], codeB[256];
  table(gains.red, codeR, lr);
  table(gains.green, codeG, lg);
  table(gains.blue, codeB, lb);
  // Decodes a luma sum r + 2 g + b through curve B, so that the two brightnesses are compared on
  // the decoded scale. It takes a real number because the gained values have fractions.
  const auto curveOfSum = [&](double sum) {
    int64_t j = TruncToInt64(sum * kLumaSumToCurve + 0.5);
    j = j < 0 ? 0 : (j > kCurveSize - 1 ? kCurveSize - 1 : j);
    return CurveBAt(bLow, bHigh, static_cast<int>(j));
  };
  const size_t n = PixelCount(ctx);
  size_t i = 0;
#if defined(__x86_64__) || defined(__i386__)
  if (HasAvx2()) {
    CurveGainTables lanes;
    lanes.value[0] = lb;
    lanes.value[1] = lg;
    lanes.value[2] = lr;
    const int32_t* gainedCodes[3] = {codeB, codeG, codeR};
    for (int c = 0; c < 3; ++c)
      for (int v = 0; v < 256; ++v) {
        // Codes run to 1023 and do not fit one byte, so they are split in two: 677 becomes low 165
        // and high 2. codesFit records whether every code is in range.
        const int32_t code = gainedCodes[c][v];
        lanes.codesFit = lanes.codesFit && code >= 0 && code < kCurveSize;
        lanes.codeLow[c][v] = static_cast<uint8_t>(code & 0xFF);
        lanes.codeHigh[c][v] = static_cast<uint8_t>((code >> 8) & 0xFF);
      }
    // Sums of unchanged bytes are whole numbers, so their decoded lumas can all be worked out in
    // advance.
    for (int sum = 0; sum < CurveGainTables::kSums; ++sum) lanes.ofByteSum[sum] = curveOfSum(sum);
    for (int j = 0; j < kCurveSize; ++j) lanes.curve[j] = CurveBAt(bLow, bHigh, j);
    i = CurveGains(ctx.Rgb, n, lanes);
  }
#endif
  for (uint8_t* p = ctx.Rgb + 3 * i; i < n; ++i, p += 3) {
    const int b = p[0], g = p[1], r = p[2];
    const int32_t y1 = curveOfSum(r + 2 * g + b);
    const int32_t y2 = curveOfSum(lr[r] + 2 * lg[g] + lb[b]);
    // y2 of 0 only when every gained value is near nothing: nothing left to scale.
    if (y1 <= 0 || y2 <= 0) {
      p[0] = p[1] = p[2] = 0;
      continue;
    }
    // Converted before dividing, as 200 / 250 in integers would be 0 and blacken the pixel.
    const double f = static_cast<double>(y1) / y2;
    p[0] = QuantiseByte(f * lb[b] + 0.5);
    p[1] = QuantiseByte(f * lg[g] + 0.5);
    p[2] = QuantiseByte(f * lr[r] + 0.5);
  }
}

// A square law balance with five classes that takes its gains from the winner alone. It has
// neither a least count nor forcing of class 4.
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
    // Equals v times the root of the gain, held to 255: code 100 at a gain of 1.44 becomes 120.
    ar[v] = QuantiseByte(std::fmin(255.0, 255 * std::sqrt(x * x * gains.red)));
    ag[v] = QuantiseByte(std::fmin(255.0, 255 * std::sqrt(x * x * gains.green)));
    ab[v] = QuantiseByte(std::fmin(255.0, 255 * std::sqrt(x * x * gains.blue)));
  }
  uint8_t* p = ctx.Rgb;
  const size_t n = PixelCount(ctx);
  for (size_t i = 0; i < n; ++i, p += 3) {
    const int r1 = ar[p[2]], g1 = ag[p[1]], b1 = ab[p[0]];
    // Scales the gained pixel back to its old sum: 300 before and 330 after gives about 0.909. The
    // 0.001 on both sides keeps a black pixel from dividing 0 by 0; its factor is 1 and it stays
    // black.
    const double f = (p[0] + p[1] + p[2] + 0.001) / (r1 + g1 + b1 + 0.001);
    p[2] = QuantiseByte(f * r1);
    p[1] = QuantiseByte(f * g1);
    p[0] = QuantiseByte(f * b1);
  }
}
