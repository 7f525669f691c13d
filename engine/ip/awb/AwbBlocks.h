// What every white-balance method is built from: light window, gray distances, candidate sums,
// gain clamping, continuation from the stored gains, normalisation, the application forms, the
// debug paint, the coefficient readers and the traces.
#pragma once
#include <cstdint>
#include <string>

#include "engine/ip/IPContext.h"
#include "engine/ip/PositionPolynomial.h"

struct GainTable {
  uint8_t v[256];
};
// trunc(min(i x m, 255)).
GainTable MakeGainTable(double m);

inline bool InLightWindow(int32_t sum, int32_t lo, int32_t hi) { return lo < sum && sum < hi; }
inline int64_t SquaredGrayDistance(int64_t r, int64_t g, int64_t b) {
  return (g - b) * (g - b) + (r - b) * (r - b) + (r - g) * (r - g);
}
inline int64_t AbsoluteGrayDistance(int64_t r, int64_t g, int64_t b) {
  return (g > b ? g - b : b - g) + (r > b ? r - b : b - r) + (r > g ? r - g : g - r);
}
// trunc(sqrt(range + 1)); 0 for ranges below -1.
int32_t GrayRadius(int32_t range);

// Candidate sums in 64 bits: 32-bit sums would overflow on large frames.
struct CandidateSums {
  uint64_t r = 0, g = 0, b = 0;
  void Add(int32_t rr, int32_t gg, int32_t bb) { r += uint64_t(rr), g += uint64_t(gg), b += uint64_t(bb); }
  bool TooFew() const { return r < 1000 || g < 1000 || b < 1000; }
};
// The failed estimate: the pipeline takes its narrow-frame branch.
void MarkEstimateFailed(IPContext& ctx);

// hi when max(v, lo) > hi, else lo when v is not above lo, else v.
double ClampGain(double v, double lo, double hi);
// Blending with, and storing into, the stored gains by ContinueAwb (1: blend and store, 17: store).
void ContinueFromStoredGains(const IPContext& ctx, double& r, double& b);

struct ChannelGains {
  double r, g, b;
};
// The smallest of r, 1 and b becomes exactly 1.
ChannelGains NormaliseGains(double r, double b);

void ApplyPlain(IPContext& ctx, const ChannelGains& g);
void ApplyPlainTables(IPContext& ctx, const GainTable& r, const GainTable& g, const GainTable& b);
void ApplySumKeepingReal(IPContext& ctx, const ChannelGains& g);
// The same pixel by pixel through the gain tables: what the fast form is held to.
void ApplySumKeepingRealReference(IPContext& ctx, const ChannelGains& g);
void ApplySumKeepingInteger(IPContext& ctx, const GainTable& r, const GainTable& g, const GainTable& b);
void ApplyLowLightPower(IPContext& ctx, const ChannelGains& g);

// Non-candidates of the final pass with DebugFlags bit 0x2: black inside the window, dark red
// outside (the default method paints every one black).
inline void PaintNonCandidate(uint8_t* bgr, bool insideWindow, bool allBlack) {
  bgr[0] = bgr[1] = 0;
  bgr[2] = (insideWindow || allBlack) ? 0 : 128;
}

// Coefficient sets of the sensor section.
void ReadLightShadingPolynomials(const IPContext& ctx, int light, PositionPolynomial& r, PositionPolynomial& g,
                                 PositionPolynomial& b);
PositionPolynomial ReadIntensityPolynomial(const IPContext& ctx);
void ReadIntensityRBPolynomials(const IPContext& ctx, PositionPolynomial& i, PositionPolynomial& r,
                                PositionPolynomial& b);
void ReadSaturationIntensityPolynomials(const IPContext& ctx, PositionPolynomial& s, PositionPolynomial& i);

// "AWB:" and 86 hyphens; "AWB: " and 71 hyphens.
std::string AwbSeparatorLong(bool lineFeed = true);
std::string AwbSeparatorShort();
bool AwbTracing(const IPContext& ctx);

inline size_t AwbPixelCount(const IPContext& ctx) {
  return ctx.Info->Width > 0 && ctx.Info->Height > 0
             ? static_cast<size_t>(ctx.Info->Width) * static_cast<size_t>(ctx.Info->Height)
             : 0;
}
