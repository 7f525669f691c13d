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
#include "engine/isp/ShadingGrid.h"

namespace {

constexpr int kGridNodesEach = 256;

struct Spacing {
  int width, xs, ys;
};
const Spacing kSpacings[] = {{320, 5, 4},  {640, 6, 5},  {800, 6, 5},  {1024, 6, 6}, {1280, 7, 6},
                             {1600, 7, 6}, {2048, 7, 7}, {2592, 8, 7}, {3264, 8, 8}};

double LimitGain(double g) { return g <= 0 ? 0.0 : (g >= 255 ? 255.0 : g); }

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
  const long offsets[4] = {0, 1, static_cast<long>(width), static_cast<long>(width) + 1};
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
    for (int j = 0; j < ctx.Width; j += 2) {
      const int c = j >> xs;
      const int32_t dx = j - (c << xs), rx = (1 << xs) - dx;
      const auto blend = [&](int g) {
        const double *n0 = top(g) + c, *n1 = below(g) + c;
        return LimitGain((rx * ry * n0[0] + dx * ry * n0[1] + rx * dy * n1[0] + dx * dy * n1[1]) / scale);
      };
      double gain[4];
      gain[sites.red] = blend(0);
      gain[sites.blue] = blend(2);
      gain[sites.green1] = gain[sites.green2] = blend(1);
      uint8_t* cell = ctx.Raw + static_cast<size_t>(i) * width + j;
      for (int k = 0; k < 4; ++k) {
        if (i + (k >> 1) >= ctx.Height || j + (k & 1) >= ctx.Width) continue;
        uint8_t& s = cell[offsets[k]];
        s = linear ? QuantiseByte(rt[QuantiseByte(sq[s] * gain[k] + 0.5)]) : QuantiseByte(s * gain[k] + 0.5);
      }
    }
  }
}

}  // namespace

void ShadeColourGridLinear(ISPContext& ctx) { ShadeColourGrids(ctx, true); }

void ShadeColourGrid(ISPContext& ctx) { ShadeColourGrids(ctx, false); }
