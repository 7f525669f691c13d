// Lens shading on the raw plane: the four samples of every 2 x 2 cell take one gain, from a
// quadratic surface (stages 68, 72) or a 16 x 12 grid (stage 74).
#include <cmath>
#include <vector>

#include "engine/isp/IspSettings.h"
#include "engine/isp/IspStages.h"
#include "engine/isp/PixelOps.h"
#include "engine/isp/RawGainRows.h"
#include "engine/isp/RgbLanesAvx512.h"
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

#if defined(__x86_64__) || defined(__i386__)
// GCC 12 takes the undefined start values inside the AVX-512 intrinsics for uninitialised reads.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
// The gains of cells 0 .. cells - 1 of cell row v eight at a time, with the pixel loop's sums;
// returns the first cell left.
__attribute__((target(RGB_LANES_TARGET))) int SurfaceGainsAvx512(const LensSurface& p, double vertex, bool root, int v,
                                                                 int cells, double* out) {
  const double vv = v;
  const __m512d rowTerms = _mm512_set1_pd(p.c * vv), rowSquare = _mm512_set1_pd(p.e * (vv * vv));
  const __m512d a = _mm512_set1_pd(p.a), b = _mm512_set1_pd(p.b), d = _mm512_set1_pd(p.d), top = _mm512_set1_pd(vertex);
  const __m512d step = _mm512_setr_pd(0, 1, 2, 3, 4, 5, 6, 7);
  int k = 0;
  for (; k + 8 <= cells; k += 8) {
    const __m512d u = _mm512_add_pd(_mm512_set1_pd(k), step);
    const __m512d at = _mm512_add_pd(
        _mm512_add_pd(_mm512_add_pd(_mm512_add_pd(a, _mm512_mul_pd(b, u)), rowTerms), _mm512_mul_pd(d, _mm512_mul_pd(u, u))),
        rowSquare);
    const __m512d gain = _mm512_div_pd(top, _mm512_cvtepi32_pd(QuantiseBytes8(at)));
    _mm512_storeu_pd(out + k, root ? _mm512_sqrt_pd(gain) : gain);
  }
  return k;
}
#pragma GCC diagnostic pop
#endif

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
  double squares[256];
  for (int i = 0; i < 256; ++i) squares[i] = sq[i];
  // One gain a cell (the last one of an odd row may be a half cell), then the samples by rows.
  const int cells = (ctx.Width + 1) / 2;
  std::vector<double> gains(cells);
  RowGains rowGains{gains.data(), gains.data()};
  if (linear) {
    rowGains.squares = squares;
    rowGains.roots = rt;
  }
  const size_t width = static_cast<size_t>(ctx.Width);
  for (int row = 0; row < ctx.Height; row += 2) {
    int done = 0;
#if defined(__x86_64__) || defined(__i386__)
    if (HasRgbLanesAvx512()) done = SurfaceGainsAvx512(p, vertex, root, row / 2, cells, gains.data());
#endif
    for (int k = done; k < cells; ++k) {
      const double here = QuantiseByte(p.At(k, row / 2));
      const double gain = vertex / here;  // a surface of 0 here makes it infinite: bright samples clip
      gains[k] = root ? std::sqrt(gain) : gain;
    }
    for (int half = 0; half < 2 && row + half < ctx.Height; ++half)
      ApplyRowGains(ctx.Raw + (row + half) * width, 0, ctx.Width, rowGains);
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
  if (cw <= 0 || ch <= 0) return;  // no blocks: nothing to shade
  // Whole cells only: an odd last column or row keeps its samples.
  const int cells = ctx.Width / 2;
  const GridRowGains grid(ctx.Width, cw, ch, limit);
  std::vector<double> gains(cells);
  const size_t width = static_cast<size_t>(ctx.Width);
  for (int row = 0; row + 1 < ctx.Height; row += 2) {
    grid.Row(n, row, cells, gains.data());
    RowGains rowGains{gains.data(), gains.data()};
    rowGains.squares = sq;
    rowGains.squareLaw = true;
    rowGains.roots = rt;
    for (int half = 0; half < 2; ++half) ApplyRowGains(ctx.Raw + (row + half) * width, 0, 2 * cells, rowGains);
  }
}
