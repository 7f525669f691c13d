#include "engine/isp/WhiteBalance.h"

#include "engine/isp/PixelOps.h"

void BuildClassTables(const LightClass* classes, int count, double rounding, ClassTables& tables) {
  tables.classes = count;
  for (int k = 0; k < count; ++k)
    for (int v = 0; v < 256; ++v) {
      tables.red[k][v] = QuantiseByte(v * classes[k].red + rounding);
      tables.blue[k][v] = QuantiseByte(v * classes[k].blue + rounding);
    }
}

int WinningClass(const ClassStats& stats, int classes, unsigned allowed) {
  int best = -1;
  for (int k = 0; k < classes; ++k) {
    if (!(allowed & (1u << k))) continue;
    if (best < 0 || stats.count[k] > stats.count[best]) best = k;
  }
  return best < 0 ? 0 : best;
}

ChannelGains Normalise(double red, double blue) {
  double m = 1.0;
  if (red < m) m = red;
  if (blue < m) m = blue;
  ChannelGains gains;
  gains.red = red / m;
  gains.green = 1.0 / m;
  gains.blue = blue / m;
  return gains;
}

void FinalGainTable(double gain, uint8_t table[256]) {
  for (int v = 0; v < 256; ++v) table[v] = QuantiseByte(v * gain);
}

void BuildGainTables(const ChannelGains& gains, GainTables& tables) {
  FinalGainTable(gains.blue, tables.blue);
  FinalGainTable(gains.green, tables.green);
  FinalGainTable(gains.red, tables.red);
}

void ApplySumPreserving(ISPContext& ctx, const GainTables& t) {
  if (ctx.Rgb == nullptr) return;
  uint8_t* p = ctx.Rgb;
  const size_t n = PixelCount(ctx);
  for (size_t i = 0; i < n; ++i, p += 3) {
    const int b = t.blue[p[0]], g = t.green[p[1]], r = t.red[p[2]];
    const int total = b + g + r;
    if (total <= 0) {
      p[0] = p[1] = p[2] = 0;
      continue;
    }
    const int s = p[0] + p[1] + p[2];
    // Gains below 1 (from settings) could push a byte past 255; the limit keeps it a byte.
    p[0] = ClampByte64(b * s / total);
    p[1] = ClampByte64(g * s / total);
    p[2] = ClampByte64(r * s / total);
  }
}

void PaintGrayDiagnostics(ISPContext& ctx, const PaintRule& rule) {
  if (ctx.Rgb == nullptr) return;
  uint8_t* p = ctx.Rgb;
  const size_t n = PixelCount(ctx);
  for (size_t i = 0; i < n; ++i, p += 3) {
    const int g = rule.green ? rule.green[p[1]] : p[1];
    const int64_t gate = rule.gateOnGreen ? 3 * g : p[0] + p[1] + p[2];
    if (!(rule.gateLow < gate && gate < rule.gateHigh)) {
      p[0] = p[1] = p[2] = 0;
      continue;
    }
    const int a = rule.tableRed[p[2]], c = rule.tableBlue[p[0]];
    if (GrayDistance(a, c, g, rule.squared) > rule.limit) {
      p[0] = 0;
      p[1] = 0;
      p[2] = 255;
    }
  }
}

GrayMeasure MeasureGrayBytes(const ISPContext& ctx, const ClassTables& t, int64_t gateLow, int64_t gateHigh,
                             const int64_t* limits, bool squared) {
  GrayMeasure m;
  if (ctx.Rgb == nullptr) return m;
  const uint8_t* p = ctx.Rgb;
  const size_t n = PixelCount(ctx);
  for (size_t i = 0; i < n; ++i, p += 3) {
    const int b = p[0], g = p[1], r = p[2];
    const int sum = b + g + r;
    m.greenTotal += g;
    m.total += sum;
    if (!(gateLow < sum && sum < gateHigh)) continue;
    for (int k = 0; k < t.classes; ++k)
      if (GrayDistance(t.red[k][r], t.blue[k][b], g, squared) < limits[k]) m.stats.Add(k, g, r, b);
  }
  return m;
}
