/*
 * Balances a raw frame in place by finding which of five lights brings the most blocks near gray.
 * Counting is retried with wider ranges until enough blocks agree; a second pass sums the winner's
 * blocks, and the ratios of those sums become limited, normalised gains, applied by tables per
 * site. Ranges, gain limits and meter gains live in the context, so their changes outlast the
 * call, even a failed one.
 */
#include "engine/ip/colour/GrayRangeWhiteBalance.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "engine/ip/Numeric.h"
#include "engine/ip/colour/RawBlocks.h"
#include "platform/win/Trace.h"

namespace {

enum Light { kDay, kA, kCwf, kTl84, kUv, kLights };

// Pointers into the context, so a range widened through one is written back there.
struct LightRef {
  double* red;
  double* blue;
  int32_t* range;
};

// Block values: G is the mean of the two greens.
struct Block {
  int32_t r, g, b, gr, gb;
  bool greensAgree, inWindow;
};

// The greens may differ by at most 4, and both window limits are exclusive. The green mean rounds
// down: 101 and 104 give 102.
Block ReadBlock(const RawBlocks& blocks, const IPContext& ctx, int32_t by, int32_t bx) {
  const BlockSamples s = blocks.Read(ctx.Raw, by, bx);
  Block b{s.s[kSiteR], (s.s[kSiteGr] + s.s[kSiteGb]) >> 1, s.s[kSiteB], s.s[kSiteGr], s.s[kSiteGb], false, false};
  const int32_t diff = b.gr - b.gb;
  b.greensAgree = diff < 5 && diff > -5;
  const int32_t light = b.r + b.g + b.b;
  b.inWindow = light > ctx.PH_MinAWBLight && light < ctx.PH_MaxAWBLight;
  return b;
}

// Zero for equal channels; (100, 100, 90) gives 100 + 100 + 0 = 200. Ranges are compared with this
// sum of squares, not its root.
int64_t Distance(int64_t r, int64_t g, int64_t b) { return (g - b) * (g - b) + (r - b) * (r - b) + (r - g) * (r - g); }

int64_t Scaled(int32_t v, double m) { return TruncToInt(v * m); }

void TraceCounts(const int64_t count[kLights], const LightRef lights[kLights]) {
  const std::string separator = "AWB:" + std::string(86, '-') + "\n";
  OutputDebugStringA(separator.c_str());
  const struct {
    Light light;
    const char* format;
  } lines[] = {{kA, "AWB:A_Effect_Pixels=%d,A_Gray_Range=%d\n"},
               {kDay, "AWB:Day_Effect_Pixels=%d,Day_Gray_Range=%d\n"},
               {kCwf, "AWB:CWF_Effect_Pixels=%d,CWF_Gray_Range=%d\n"},
               {kTl84, "AWB:TL84_Effect_Pixels=%d,TL84_Gray_Range=%d\n"},
               {kUv, "AWB:UV_Effect_Pixels=%d,UV_Gray_Range=%d\n"}};
  for (const auto& l : lines) {
    char text[96];
    std::snprintf(text, sizeof text, l.format, int(count[l.light]), int(*lights[l.light].range));
    OutputDebugStringA(text);
  }
  OutputDebugStringA(separator.c_str());
}

// The ratio SG / S limited to [lo, hi] as the step does it; a sum of 0 is an unlimited ratio.
double LimitedRatio(uint64_t sg, uint64_t s, double lo, double hi) {
  // A zero sum becomes infinity and so ends at hi, the limit applied last.
  double x = s ? double(sg) / double(s) : std::numeric_limits<double>::infinity();
  if (!(lo < x)) x = lo;
  if (hi < x) x = hi;
  return x;
}

}  // namespace

void GrayRangeWhiteBalance(IPContext& ctx) {
  const LightRef lights[kLights] = {{&ctx.PH_D_M_RG, &ctx.PH_D_M_BG, &ctx.PH_D_M_GR},
                                    {&ctx.PH_A_M_RG, &ctx.PH_A_M_BG, &ctx.PH_A_M_GR},
                                    {&ctx.PH_C_M_RG, &ctx.PH_C_M_BG, &ctx.PH_C_M_GR},
                                    {&ctx.PH_T_M_RG, &ctx.PH_T_M_BG, &ctx.PH_T_M_GR},
                                    {&ctx.PH_U_M_RG, &ctx.PH_U_M_BG, &ctx.PH_U_M_GR}};
  // A later light must count strictly more to win, so equal counts go to the one listed first.
  const Light tieOrder[kLights] = {kUv, kDay, kTl84, kCwf, kA};
  const RawBlocks blocks(ctx);
  const bool phaseKnown = IsBayerPhase(ctx.Info->BayerPhase);
  // One block per 64 pixels: 640 x 480 needs 4800.
  const int64_t need = (int64_t(ctx.Info->Width) * ctx.Info->Height) >> 6;
  int32_t winnerRange = 0;
  bool found = false;
  for (int attempt = 0; attempt < 8 && !found; ++attempt) {
    int64_t count[kLights] = {0, 0, 0, 0, 0};
    if (phaseKnown)
      for (int32_t by = 0; by < blocks.Rows(); ++by)
        for (int32_t bx = 0; bx < blocks.Cols(); ++bx) {
          const Block b = ReadBlock(blocks, ctx, by, bx);
          if (!b.greensAgree || !b.inWindow) continue;
          for (int l = 0; l < kLights; ++l)
            if (Distance(Scaled(b.r, *lights[l].red), b.g, Scaled(b.b, *lights[l].blue)) < *lights[l].range)
              ++count[l];
        }
    Light winner = tieOrder[0];
    for (Light l : tieOrder)
      if (count[l] > count[winner]) winner = l;
    ctx.PH_AwbMeterRGain = *lights[winner].red;
    ctx.PH_AwbMeterGGain = 1.0;
    ctx.PH_AwbMeterBGain = *lights[winner].blue;
    winnerRange = *lights[winner].range;
    // Applied at each attempt this light wins, before the limits are used below.
    if (winner == kTl84) ctx.PH_AwbMaxBGain *= 1.1;
    if (winner == kA) {
      ctx.PH_AwbMaxBGain *= 1.2;
      ctx.PH_AwbMaxRGain = 1.0;
    }
    if (ctx.DebugFlags & kDebugTrace) TraceCounts(count, lights);
    // Without a layout no block counts, so every attempt fails (even when tiny frames need none).
    if (phaseKnown && count[winner] >= need) {
      found = true;
    } else {
      // Every light is widened, not just the winner: 100 goes to 110, 121, 133. Truncation leaves
      // a range of 0 to 9 as it is.
      for (const LightRef& l : lights) *l.range = TruncToInt(*l.range * 1.1);
    }
  }
  if (!found) {
    ctx.NarrowHistogram = 1;
    ctx.NearGray = 0;
    return;
  }

  uint64_t sr = 0, sg = 0, sb = 0;
  const bool paint = (ctx.DebugFlags & kDebugAwbDiagnostic) != 0;
  for (int32_t by = 0; by < blocks.Rows(); ++by)
    for (int32_t bx = 0; bx < blocks.Cols(); ++bx) {
      const Block b = ReadBlock(blocks, ctx, by, bx);
      bool summed = false;
      // With the green gain at 1.0 this repeats the winner's own test; the sums take the unscaled
      // values.
      if (b.greensAgree && b.inWindow &&
          Distance(Scaled(b.r, ctx.PH_AwbMeterRGain), Scaled(b.g, ctx.PH_AwbMeterGGain),
                   Scaled(b.b, ctx.PH_AwbMeterBGain)) < winnerRange) {
        sr += uint64_t(b.r);
        sg += uint64_t(b.g);
        sb += uint64_t(b.b);
        summed = true;
      }
      if (!paint || summed) continue;
      // Marks show why a block was left out: green for disagreeing greens, black for light outside
      // the window, red for too far from gray. The tables below keep 0 and 255, so the marks
      // survive the gains.
      uint8_t v[4];
      if (!b.greensAgree) v[kSiteR] = 0, v[kSiteGr] = 255, v[kSiteGb] = 255, v[kSiteB] = 0;
      else if (!b.inWindow) v[kSiteR] = v[kSiteGr] = v[kSiteGb] = v[kSiteB] = 0;
      else v[kSiteR] = 255, v[kSiteGr] = v[kSiteGb] = v[kSiteB] = 0;
      for (int k = 0; k < 4; ++k) ctx.Raw[blocks.Cell(by, bx, k)] = v[k];
    }

  const double x = LimitedRatio(sg, sr, ctx.PH_AwbMinRGain, ctx.PH_AwbMaxRGain);
  const double y = LimitedRatio(sg, sb, ctx.PH_AwbMinBGain, ctx.PH_AwbMaxBGain);
  // Green's own ratio is 1, so dividing by n makes the smallest gain 1: x = 0.8 and y = 1.6 give
  // 1, 1.25, 1.25, 2.
  double n = 1;
  if (x < n) n = x;
  if (y < n) n = y;
  // A smallest ratio of 0 (a minimum limit of 0) leaves no gain to normalise by.
  if (!(n > 0) || !std::isfinite(x) || !std::isfinite(y)) return;
  const double gains[4] = {x / n, 1 / n, 1 / n, y / n};
  ctx.PH_MonitorGamma = 0.0;
  // The greens share one gain, so gains[2] is not compared. M = 1 gives a gamma of 0.45, M = 2
  // about 0.82.
  double m = gains[0];
  if (gains[1] > m) m = gains[1];
  if (gains[3] > m) m = gains[3];
  // Beyond M = e^1.540327 the exponent would be infinite or negative; the curve keeps its gamma.
  const double divisor = std::log(m) - 1.540327;
  if (divisor < 0) ctx.PH_Gamma = std::log(0.5) / divisor;

  uint8_t table[4][256];
  for (int s = 0; s < 4; ++s)
    for (int i = 0; i < 256; ++i) table[s][i] = i == 255 ? 255 : ClampToByte(i * gains[s]);
  // The search above succeeds only with a known phase, so SiteAt gets a valid one here.
  const int phase = ctx.Info->BayerPhase;
  const int32_t w = blocks.Width(), h = blocks.Height();
  for (int32_t yy = 0; yy < h; ++yy)
    for (int32_t xx = 0; xx < w; ++xx) {
      uint8_t& v = ctx.Raw[static_cast<size_t>(yy) * w + xx];
      v = table[SiteAt(phase, yy, xx)][v];
    }
}
