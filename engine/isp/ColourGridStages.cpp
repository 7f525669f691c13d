// Colour shading grids of the raw plane: red, green and blue gains on nodes spaced by a power of
// two that the frame width chooses, blended to every 2 x 2 cell (stage 80 on the samples, 77 on
// their squares).
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/isp/IspSettings.h"
#include "engine/isp/IspStages.h"
#include "engine/isp/PixelOps.h"
#include "engine/isp/RawCells.h"
#include "engine/isp/RawGainRows.h"
#include "engine/isp/RgbLanesAvx512.h"
#include "engine/isp/ShadingGrid.h"

namespace {

constexpr int kGridNodesEach = 256;

struct Spacing {
  int width, xs, ys;
};
const Spacing kSpacings[] = {{320, 5, 4},  {640, 6, 5},  {800, 6, 5},  {1024, 6, 6}, {1280, 7, 6},
                             {1600, 7, 6}, {2048, 7, 7}, {2592, 8, 7}, {3264, 8, 8}};

double LimitGain(double g) { return g <= 0 ? 0.0 : (g >= 255 ? 255.0 : g); }

// The blend of one grid for the cells of a cell row: node rows `n0` (the row's) and `n1` (the
// next), npr + 1 nodes each; cell k starts at column 2 k.
struct CellBlend {
  const double *n0, *n1;
  int npr, xs;
  int32_t dy, ry;
  double scale;
  void Cells(int from, int to, double* out) const {
    for (int k = from; k < to; ++k) {
      const int j = 2 * k, c = j >> xs;
      const int32_t dx = j - (c << xs), rx = (1 << xs) - dx;
      const double *a = n0 + c, *b = n1 + c;
      out[k] = LimitGain((rx * ry * a[0] + dx * ry * a[1] + rx * dy * b[0] + dx * dy * b[1]) / scale);
    }
  }
};

#if defined(__x86_64__) || defined(__i386__)
// GCC 12 takes the undefined start values inside the AVX-512 intrinsics for uninitialised reads.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
// Eight cells a step while they fit; returns the first cell left. Nodes 32 or more columns apart
// hold 16 or more cells, so every step of eight falls on one node column, whose four nodes hold
// for the whole step. The weights are products of small whole numbers, exact in double as in
// 32-bit lanes.
__attribute__((target(RGB_LANES_TARGET))) int BlendCellsAvx512(const CellBlend& b, int cells, double* out) {
  const __m512d steps = _mm512_setr_pd(0, 2, 4, 6, 8, 10, 12, 14);
  const __m512d dy = _mm512_set1_pd(b.dy), ry = _mm512_set1_pd(b.ry), full = _mm512_set1_pd(1 << b.xs);
  // The scale is a power of two: multiplying by its inverse rounds the same real as dividing.
  const __m512d inverse = _mm512_set1_pd(1 / b.scale), zero = _mm512_setzero_pd(), top = _mm512_set1_pd(255);
  int k = 0;
  for (; k + 8 <= cells; k += 8) {
    const int c = (2 * k) >> b.xs;
    const __m512d dx = _mm512_add_pd(_mm512_set1_pd(2 * k - (c << b.xs)), steps), rx = _mm512_sub_pd(full, dx);
    const __m512d sum = _mm512_add_pd(
        _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(_mm512_mul_pd(rx, ry), _mm512_set1_pd(b.n0[c])),
                                    _mm512_mul_pd(_mm512_mul_pd(dx, ry), _mm512_set1_pd(b.n0[c + 1]))),
                      _mm512_mul_pd(_mm512_mul_pd(rx, dy), _mm512_set1_pd(b.n1[c]))),
        _mm512_mul_pd(_mm512_mul_pd(dx, dy), _mm512_set1_pd(b.n1[c + 1])));
    const __m512d g = _mm512_mul_pd(sum, inverse);
    // g <= 0 gives 0 and g >= 255 gives 255; anything else, NaN too, stays.
    const __m512d low = _mm512_mask_mov_pd(g, _mm512_cmp_pd_mask(g, zero, _CMP_LE_OQ), zero);
    _mm512_storeu_pd(out + k, _mm512_mask_mov_pd(low, _mm512_cmp_pd_mask(g, top, _CMP_GE_OQ), top));
  }
  return k;
}
#pragma GCC diagnostic pop
#endif

void ShadeColourGrids(ISPContext& ctx, bool linear) {
  double red[kGridNodesEach], green[kGridNodesEach], blue[kGridNodesEach];
  ReadCommonGrid("NCS0", kGridNodesEach, 0.0, red);
  ReadCommonGrid("NCS1", kGridNodesEach, 0.0, green);
  ReadCommonGrid("NCS2", kGridNodesEach, 0.0, blue);
  CellSites sites;
  if (ctx.Raw == nullptr || !CellSitesOf(ctx.Info ? ctx.Info->BayerPhase : 0, sites)) return;
  int xs = -1, ys = -1;
  for (const Spacing& s : kSpacings)
    if (s.width == ctx.Width) xs = s.xs, ys = s.ys;
  if (xs < 0) return;  // a width without a grid spacing: nothing to blend

  double sq[256], rt[256];
  for (int i = 0; i < 256; ++i) {
    const double e = i / 255.0;
    sq[i] = LimitGain(e * e * 255);
    rt[i] = LimitGain(std::sqrt(e) * 255);
  }
  const int npr = (ctx.Width >> xs) + 1;
  // The nodes grid row r offers its cells, columns 0 to npr (the one past the last serves a cell's
  // right side). A cell in a partial last column blends towards its row's last node rather than
  // the next row's first; a node past the 256 takes the nearest one above it.
  const auto nodeRow = [&](const double* grid, int r, double* out) {
    for (int c = 0; c <= npr; ++c) {
      const int column = c < npr ? c : npr - 1;
      const int row = std::min(r, (kGridNodesEach - 1 - column) / npr);
      out[c] = grid[row * npr + column];
    }
  };
  const double* grids[3] = {red, green, blue};
  std::vector<double> rows(6 * static_cast<size_t>(npr + 1));
  const auto top = [&](int g) { return rows.data() + (2 * g) * static_cast<size_t>(npr + 1); };
  const auto below = [&](int g) { return rows.data() + (2 * g + 1) * static_cast<size_t>(npr + 1); };
  int rowsOf = -1;
  const double scale = static_cast<double>(1 << (xs + ys));
  const size_t width = static_cast<size_t>(ctx.Width);
  // Per cell of the row: the blend of each grid; the samples then go a row at a time, each site
  // with its grid's gains.
  const int cells = (ctx.Width + 1) / 2;
  std::vector<double> gains(3 * static_cast<size_t>(cells));
  int gridOfSite[4];
  for (int k = 0; k < 4; ++k) gridOfSite[k] = k == sites.red ? 0 : (k == sites.blue ? 2 : 1);
  uint8_t roots[256];
  for (int i = 0; i < 256; ++i) roots[i] = QuantiseByte(rt[i]);
  for (int i = 0; i < ctx.Height; i += 2) {
    const int r = i >> ys;
    if (r != rowsOf) {
      for (int g = 0; g < 3; ++g) {
        nodeRow(grids[g], r, top(g));
        nodeRow(grids[g], r + 1, below(g));
      }
      rowsOf = r;
    }
    const int32_t dy = i - (r << ys), ry = (1 << ys) - dy;
    double* ofGrid[3];
    for (int g = 0; g < 3; ++g) {
      ofGrid[g] = gains.data() + g * static_cast<size_t>(cells);
      const CellBlend blend{top(g), below(g), npr, xs, dy, ry, scale};
      int done = 0;
#if defined(__x86_64__) || defined(__i386__)
      if (HasRgbLanesAvx512()) done = BlendCellsAvx512(blend, cells, ofGrid[g]);
#endif
      blend.Cells(done, cells, ofGrid[g]);
    }
    for (int half = 0; half < 2 && i + half < ctx.Height; ++half) {
      RowGains row{ofGrid[gridOfSite[2 * half]], ofGrid[gridOfSite[2 * half + 1]]};
      row.rounded = true;
      if (linear) {
        row.squares = sq;
        row.squareLaw = true;
        row.roots = roots;
      }
      ApplyRowGains(ctx.Raw + static_cast<size_t>(i + half) * width, 0, ctx.Width, row);
    }
  }
}

}  // namespace

void ShadeColourGridLinear(ISPContext& ctx) { ShadeColourGrids(ctx, true); }

void ShadeColourGrid(ISPContext& ctx) { ShadeColourGrids(ctx, false); }
