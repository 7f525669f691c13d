/*
 * Shared parts of the white-balance methods. A method's red and blue gains can be clamped, limited
 * against the stored gains and normalised to three channel gains; these become 256-entry tables
 * through which the pixels in ctx.Rgb are rewritten in place. The plain form applies the tables
 * alone, the sum-keeping forms then rescale each pixel towards its old sum, and the low-light form
 * builds a power curve into the tables. The remaining functions read coefficient sets and build
 * trace text.
 */
#include "engine/ip/awb/AwbBlocks.h"

#include <cmath>

#include "engine/ip/Numeric.h"
#include "engine/ip/awb/AwbState.h"

GainTable MakeGainTable(double m) {
  GainTable t;
  for (int i = 0; i < 256; ++i) t.v[i] = ClampToByte(i * m);
  return t;
}

// Adding 1 as a double avoids overflow at the largest int32_t; 24 gives 5, 23 gives 4.
int32_t GrayRadius(int32_t range) { return range < -1 ? 0 : TruncToInt(std::sqrt(double(range) + 1)); }

void MarkEstimateFailed(IPContext& ctx) {
  ctx.NarrowHistogram = 1;
  ctx.NearGray = 0;
}

double ClampGain(double v, double lo, double hi) {
  // hi is tested first, so it wins if lo exceeds hi; with limits in order, a NaN fails v > lo and
  // ends at lo.
  if ((v > lo ? v : lo) > hi) return hi;
  if (!(v > lo)) return lo;
  return v;
}

void ContinueFromStoredGains(const IPContext& ctx, double& r, double& b) {
  const int32_t mode = ctx.Info->ContinueAwb;
  if (mode == 17) {
    WriteAwbState(ctx, r, b);
    return;
  }
  if (mode != 1) return;
  const AwbStoredGains s = ReadAwbState(ctx);
  // Written negated so that a NaN is refused too; the gains then stay as estimated and nothing is
  // stored.
  if (!(s.fConverge >= 0.01)) return;
  // Limits the step away from the stored gain: with 1.20 stored and fConverge 0.05, 1.40 becomes
  // 1.25 and 1.00 becomes 1.15.
  auto blend = [&](double& v, double stored) {
    if (v > stored && v - stored > s.fConverge) v = stored + s.fConverge;
    else if (!(v > stored) && stored - v > s.fConverge) v = stored - s.fConverge;
  };
  blend(r, s.r_gain);
  blend(b, s.b_gain);
  WriteAwbState(ctx, r, b);
}

ChannelGains NormaliseGains(double r, double b) {
  // r 0.8 and b 1.6 give 1, 1.25 and 2. With no gain below 1, a pixel at 255 in all channels stays
  // white. Both inputs must be above zero.
  double norm = 1;
  if (r < norm) norm = r;
  if (b < norm) norm = b;
  return {r / norm, 1 / norm, b / norm};
}

void ApplyPlainTables(IPContext& ctx, const GainTable& r, const GainTable& g, const GainTable& b) {
  const size_t n = AwbPixelCount(ctx);
  for (size_t p = 0; p < n; ++p) {
    uint8_t* px = ctx.Rgb + p * 3;
    px[0] = b.v[px[0]];
    px[1] = g.v[px[1]];
    px[2] = r.v[px[2]];
  }
}

void ApplyPlain(IPContext& ctx, const ChannelGains& g) {
  ApplyPlainTables(ctx, MakeGainTable(g.r), MakeGainTable(g.g), MakeGainTable(g.b));
}

namespace {
// Each pixel through the gain tables, then rescaled to its old R + G + B by `keep`; a pixel whose
// gained values are all 0 stays as it is.
template <typename Keep>
void SumKeeping(IPContext& ctx, const GainTable& tr, const GainTable& tg, const GainTable& tb, Keep keep) {
  const size_t n = AwbPixelCount(ctx);
  for (size_t p = 0; p < n; ++p) {
    uint8_t* px = ctx.Rgb + p * 3;
    const int32_t b = px[0], gg = px[1], r = px[2];
    const int32_t r1 = tr.v[r], g1 = tg.v[gg], b1 = tb.v[b];
    const int32_t s1 = r1 + g1 + b1;
    if (s1 <= 0) continue;
    const int32_t s = r + gg + b;
    px[0] = keep(b1, s, s1);
    px[1] = keep(g1, s, s1);
    px[2] = keep(r1, s, s1);
  }
}
}  // namespace

void ApplySumKeepingRealReference(IPContext& ctx, const ChannelGains& g) {
  SumKeeping(ctx, MakeGainTable(g.r), MakeGainTable(g.g), MakeGainTable(g.b),
             [](int32_t v, int32_t s, int32_t s1) { return ClampToByte(v * (double(s) / s1)); });
}

void ApplySumKeepingInteger(IPContext& ctx, const GainTable& tr, const GainTable& tg, const GainTable& tb) {
  // Multiplying before dividing keeps precision; the product is at most 255 x 765 = 195075, well
  // within 32 bits.
  SumKeeping(ctx, tr, tg, tb, [](int32_t v, int32_t s, int32_t s1) { return ClampIntToByte(v * s / s1); });
}

void ApplyLowLightPower(IPContext& ctx, const ChannelGains& g) {
  // Gains of 1 give q = 1; r 1.5, g 1, b 2 give a weighted mean of 1.26 and q = 1.52, which takes
  // green 128 to 89.
  const double q = 2 * (0.11 * g.b + 0.59 * g.g + 0.3 * g.r) - 1;
  const double scale = 1.0 / 255;
  GainTable tr, tg, tb;
  for (int i = 0; i < 256; ++i) {
    tr.v[i] = ClampToByte(255 * std::pow(i * g.r * scale, q));
    tg.v[i] = ClampToByte(255 * std::pow(i * g.g * scale, q));
    tb.v[i] = ClampToByte(255 * std::pow(i * g.b * scale, q));
  }
  ApplyPlainTables(ctx, tr, tg, tb);
}

void ReadLightShadingPolynomials(const IPContext& ctx, int light, PositionPolynomial& r, PositionPolynomial& g,
                                 PositionPolynomial& b) {
  // Light 2 and any other number take T; light 3 reads the sets Cr, Cg and Cb.
  const char letter = light == 0 ? 'U' : light == 1 ? 'D' : light == 3 ? 'C' : light == 4 ? 'A' : 'T';
  r = ReadCspSet(ctx, std::string(1, letter) + "r", 1.0);
  g = ReadCspSet(ctx, std::string(1, letter) + "g", 1.0);
  b = ReadCspSet(ctx, std::string(1, letter) + "b", 1.0);
}

PositionPolynomial ReadIntensityPolynomial(const IPContext& ctx) { return ReadCspSet(ctx, "I", 1.0); }

void ReadIntensityRBPolynomials(const IPContext& ctx, PositionPolynomial& i, PositionPolynomial& r,
                                PositionPolynomial& b) {
  i = ReadCspSet(ctx, "I", 1.0);
  r = ReadCspSet(ctx, "R", 256.0);
  b = ReadCspSet(ctx, "B", 256.0);
}

void ReadSaturationIntensityPolynomials(const IPContext& ctx, PositionPolynomial& s, PositionPolynomial& i) {
  s = ReadCspSet(ctx, "S", 1.0);
  i = ReadCspSet(ctx, "I", 1.0);
}

std::string AwbSeparatorLong(bool lineFeed) { return "AWB:" + std::string(86, '-') + (lineFeed ? "\n" : ""); }
std::string AwbSeparatorShort() { return "AWB: " + std::string(71, '-') + "\n"; }
bool AwbTracing(const IPContext& ctx) { return (ctx.DebugFlags & kDebugTrace) != 0; }
