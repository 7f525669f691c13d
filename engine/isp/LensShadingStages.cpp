// Lens shading on the raw plane: the four samples of every 2 x 2 cell take one gain, from a
// quadratic surface (stages 68, 72) or a 16 x 12 grid (stage 74).
#include <cmath>

#include "engine/isp/IspSettings.h"
#include "engine/isp/IspStages.h"
#include "engine/isp/PixelOps.h"
#include "engine/isp/ShadingGrid.h"
#include "engine/isp/ToneTables.h"

namespace {

struct LensSurface {
  double a, b, c, d, e;
  double At(double u, double v) const { return a + b * u + c * v + d * (u * u) + e * (v * v); }
};

// The vertex coordinate -p / (2 q), 0 unless it is a positive number; a flat term (q = 0) has
// no vertex.
double VertexOf(double p, double q) {
  const double t = -p / (2 * q);
  if (!(t > 0) || !std::isfinite(t)) return 0.0;
  return static_cast<double>(TruncToInt64(t));
}

// Every sample of the cell at (row, col) that lies in the frame, through `apply`.
template <typename F>
void ForCellSamples(ISPContext& ctx, int row, int col, F&& apply) {
  const size_t width = static_cast<size_t>(ctx.Width);
  for (int dy = 0; dy < 2 && row + dy < ctx.Height; ++dy)
    for (int dx = 0; dx < 2 && col + dx < ctx.Width; ++dx) {
      uint8_t& s = ctx.Raw[(row + dy) * width + col + dx];
      s = apply(s);
    }
}

void ShadeQuadratic(ISPContext& ctx, bool linear) {
  const int64_t threshold = linear ? ReadStageInt("LS_0", 62) : ReadStageInt("L4_A", 0);
  const LensSurface p{ReadCommonReal("LS_A", 1.0), ReadCommonReal("LS_B", 1.0), ReadCommonReal("LS_C", 1.0),
                      ReadCommonReal("LS_D", 1.0), ReadCommonReal("LS_E", 1.0)};
  if (ctx.Raw == nullptr) return;
  const double vertex = QuantiseByte(p.At(VertexOf(p.b, p.d), VertexOf(p.c, p.e)));
  const bool root = (ctx.Info ? ctx.Info->ExposureIndex : 0) > threshold;
  uint8_t sq[256], rt[256];
  SquareTable(sq);
  for (int i = 0; i < 256; ++i) rt[i] = QuantiseByte(std::sqrt(i / 255.0) * 255);
  for (int row = 0; row < ctx.Height; row += 2)
    for (int col = 0; col < ctx.Width; col += 2) {
      const double here = QuantiseByte(p.At(col / 2, row / 2));
      double gain = vertex / here;  // a surface of 0 here makes it infinite: bright samples clip
      if (root) gain = std::sqrt(gain);
      if (linear)
        ForCellSamples(ctx, row, col, [&](uint8_t s) { return rt[QuantiseByte(sq[s] * gain)]; });
      else
        ForCellSamples(ctx, row, col, [&](uint8_t s) { return QuantiseByte(s * gain); });
    }
}

}  // namespace

void ShadeLensQuadratic(ISPContext& ctx) { ShadeQuadratic(ctx, false); }

void ShadeLensQuadraticLinear(ISPContext& ctx) { ShadeQuadratic(ctx, true); }

void ShadeLensGrid(ISPContext& ctx) {
  const double limit = ReadCommonReal("NLS_G", 2.0);
  double n[kShadingGridNodes];
  ReadCommonGrid("NLS", kShadingGridNodes, 1.0, n);
  if (ctx.Raw == nullptr) return;
  double sq[256];
  uint8_t rt[256];
  for (int i = 0; i < 256; ++i) {
    const double e = i / 255.0;
    const double v = e * e * 255;
    sq[i] = v <= 0 ? 0.0 : (v >= 255 ? 255.0 : v);
    rt[i] = QuantiseByte(std::sqrt(e) * 255);
  }
  const int cw = ctx.Width / kShadingGridColumns, ch = ctx.Height / kShadingGridRows;
  const double area = static_cast<double>(cw) * ch;
  ForEachShadingCell(ctx.Width, ctx.Height, [&](int row, int col, const ShadingGridCell& g) {
    const int dx = g.x, dy = g.y;
    double gain = (((cw - dx) * n[g.n00] + dx * n[g.n01]) * (ch - dy) + ((cw - dx) * n[g.n10] + dx * n[g.n11]) * dy) / area;
    if (gain > limit) gain = limit;
    ForCellSamples(ctx, row, col, [&](uint8_t s) { return rt[QuantiseByte(sq[s] * gain)]; });
  });
}
