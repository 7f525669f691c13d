// White balance against illuminant classes: the pieces every class-based stage shares. A class
// is a stored red and blue gain; a sample is gray under it when its scaled red and blue land
// close to its green. The class with most gray samples wins and its samples give the gains.
#pragma once
#include <cstdint>

#include "engine/isp/IspContext.h"

constexpr int kMaxLightClasses = 6;

struct LightClass {
  double red = 1.0, blue = 1.0;
};

// Per-call test tables: TR[k][v] = min(255, trunc(v x red + e)), TB likewise with blue.
struct ClassTables {
  int classes = 0;
  uint8_t red[kMaxLightClasses][256];
  uint8_t blue[kMaxLightClasses][256];
};
void BuildClassTables(const LightClass* classes, int count, double rounding, ClassTables& tables);

// Gray samples per class: counts from 0, sums from 1 so that no quotient divides by zero.
struct ClassStats {
  int64_t count[kMaxLightClasses] = {};
  int64_t green[kMaxLightClasses] = {1, 1, 1, 1, 1, 1};
  int64_t red[kMaxLightClasses] = {1, 1, 1, 1, 1, 1};
  int64_t blue[kMaxLightClasses] = {1, 1, 1, 1, 1, 1};
  void Add(int k, int64_t g, int64_t r, int64_t b) {
    ++count[k];
    green[k] += g;
    red[k] += r;
    blue[k] += b;
  }
};

// |a - c| + |a - g| + |c - g|, or the sum of the squares, of scaled red a, scaled blue c, green g.
inline int64_t GrayDistance(int a, int c, int g, bool squared) {
  if (squared) return int64_t(a - c) * (a - c) + int64_t(c - g) * (c - g) + int64_t(a - g) * (a - g);
  const int ac = a > c ? a - c : c - a, ag = a > g ? a - g : g - a, cg = c > g ? c - g : g - c;
  return ac + ag + cg;
}

// The class with the largest count among those whose bit is set in `allowed`, the lowest index
// on ties (so the first allowed class when nothing is gray); 0 when none is allowed.
int WinningClass(const ClassStats& stats, int classes, unsigned allowed = ~0u);

// min(x, hi), then lo when that is not above lo.
inline double WindowClamp(double x, double lo, double hi) {
  const double v = x < hi ? x : hi;
  return v > lo ? v : lo;
}

struct ChannelGains {
  double red = 1.0, green = 1.0, blue = 1.0;
};
// m = min(1, gR, gB); red gR / m, green 1 / m, blue gB / m.
ChannelGains Normalise(double red, double blue);

// F[v] = trunc(v x gain) limited to 0-255.
void FinalGainTable(double gain, uint8_t table[256]);
struct GainTables {
  uint8_t blue[256], green[256], red[256];
};
void BuildGainTables(const ChannelGains& gains, GainTables& tables);

// Each pixel takes the tables' values scaled back to its own byte sum (black when their sum
// is 0): byte = F[v] x s / T, truncated.
void ApplySumPreserving(ISPContext& ctx, const GainTables& tables);

// Gray statistics of the RGB image's bytes: every pixel inside the gate (gateLow < r + g + b <
// gateHigh) tested under every class with that class's limit; also the image's green and byte
// totals over all pixels.
struct GrayMeasure {
  ClassStats stats;
  uint64_t greenTotal = 0, total = 0;
};
GrayMeasure MeasureGrayBytes(const ISPContext& ctx, const ClassTables& tables, int64_t gateLow, int64_t gateHigh,
                             const int64_t* limits, bool squared);

// The same in a linear domain: the test's green is lin[g], the gate (exclusive) on 3 x lin[g], the
// absolute distance, and a gray pixel adds lin[g] and the linear values taken back from its
// class's table entries, backRed[k][r] and backBlue[k][b].
struct LinearTerms {
  const uint8_t* lin;
  const int64_t (*backRed)[256];
  const int64_t (*backBlue)[256];
};
ClassStats MeasureGrayLinear(const ISPContext& ctx, const ClassTables& tables, const LinearTerms& terms,
                             int64_t gateLow, int64_t gateHigh, const int64_t* limits);

// The same on the whole 2 x 2 cells of a raw plane: the cells whose greens differ by `mismatch` or
// more are left out, green is the mean of the two rounded down, the gate on r + b + g, the
// absolute distance against one limit for all classes.
struct CellSites;
ClassStats MeasureRawCells(const uint8_t* raw, int width, int height, const CellSites& cell, const ClassTables& tables,
                           int64_t gateLow, int64_t gateHigh, int64_t limit, int mismatch);

// Diagnostic painting of the RGB image: outside the gate black, inside it and farther than the
// limit from gray under the winning class pure red, the rest unchanged.
struct PaintRule {
  int64_t gateLow = 0, gateHigh = 0;  // exclusive bounds
  const uint8_t* green = nullptr;     // the test's green of a byte; null: the byte itself
  bool gateOnGreen = false;           // gate value 3 x green instead of r + g + b
  bool squared = false;
  const uint8_t* tableRed = nullptr;
  const uint8_t* tableBlue = nullptr;
  int64_t limit = 0;
};
void PaintGrayDiagnostics(ISPContext& ctx, const PaintRule& rule);

// The record's words the white-balance stages read; 0 without a record.
inline int32_t ExposureIndexOf(const ISPContext& ctx) { return ctx.Info ? ctx.Info->ExposureIndex : 0; }
inline int32_t SceneVariantOf(const ISPContext& ctx) { return ctx.Info ? ctx.Info->SceneVariant : 0; }
inline int32_t TrackingFlagOf(const ISPContext& ctx) { return ctx.Info ? ctx.Info->ContinueAwb : 0; }
