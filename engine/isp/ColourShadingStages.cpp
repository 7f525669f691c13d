// Colour shading on the raw plane: red and blue samples multiplied by a gain that depends on
// their place, from quadratic surfaces (stages 66, 71) or a 16 x 12 grid (stage 73).
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/isp/IspSettings.h"
#include "engine/isp/IspStages.h"
#include "engine/isp/PixelOps.h"
#include "engine/isp/RawCells.h"
#include "engine/isp/RawGainRows.h"
#include "engine/isp/ShadingGrid.h"
#include "engine/isp/ToneTables.h"

namespace {

struct Surface {
  double a, b, c, d, e;
};

Surface ReadSurface(const char* prefix) {
  const std::string p = prefix;
  return {ReadCommonReal((p + "_A").c_str(), 0.0001), ReadCommonReal((p + "_B").c_str(), 0.0001),
          ReadCommonReal((p + "_C").c_str(), 0.0001), ReadCommonReal((p + "_D").c_str(), 0.0001),
          ReadCommonReal((p + "_E").c_str(), 0.0001)};
}

void RootAndSquare(uint8_t sq[256], uint8_t root[256]) {
  SquareTable(sq);
  for (int v = 0; v < 256; ++v) root[v] = QuantiseByte(255 * std::sqrt(v / 255.0));
}

// Surface gains A + B j + C i + D j^2 + E i^2 of every cell, summed in that order; the column
// and row terms are formed once and give the same products as per-cell arithmetic.
void ShadePolynomial(ISPContext& ctx, bool linear) {
  const Surface red = ReadSurface("CS0"), blue = ReadSurface("CS1");
  CellSites s;
  if (ctx.Raw == nullptr || !CellSitesOf(ctx.Info ? ctx.Info->BayerPhase : 0, s)) return;
  uint8_t sq[256], root[256];
  RootAndSquare(sq, root);
  const int cellsAcross = ctx.Width / 2, cellsDown = ctx.Height / 2;
  std::vector<double> redColumn(cellsAcross), redSquare(cellsAcross), blueColumn(cellsAcross), blueSquare(cellsAcross);
  for (int j = 0; j < cellsAcross; ++j) {
    const double jj = static_cast<double>(j) * j;
    redColumn[j] = red.a + red.b * j;
    redSquare[j] = red.d * jj;
    blueColumn[j] = blue.a + blue.b * j;
    blueSquare[j] = blue.d * jj;
  }
  const size_t width = static_cast<size_t>(ctx.Width);
  const size_t redOffset = (s.red >> 1) * width + (s.red & 1), blueOffset = (s.blue >> 1) * width + (s.blue & 1);
  for (int i = 0; i < cellsDown; ++i) {
    const double ii = static_cast<double>(i) * i;
    const double redRow = red.c * i, redRowSquare = red.e * ii;
    const double blueRow = blue.c * i, blueRowSquare = blue.e * ii;
    uint8_t* cell = ctx.Raw + static_cast<size_t>(2 * i) * width;
    for (int j = 0; j < cellsAcross; ++j, cell += 2) {
      const double gr = redColumn[j] + redRow + redSquare[j] + redRowSquare;
      const double gb = blueColumn[j] + blueRow + blueSquare[j] + blueRowSquare;
      uint8_t& r = cell[redOffset];
      uint8_t& b = cell[blueOffset];
      if (linear) {
        r = root[QuantiseByte(gr * sq[r])];
        b = root[QuantiseByte(gb * sq[b])];
      } else {
        r = QuantiseByte(gr * r);
        b = QuantiseByte(gb * b);
      }
    }
  }
}

}  // namespace

void ColourShadingPolynomial(ISPContext& ctx) { ShadePolynomial(ctx, false); }

void ColourShadingPolynomialLinear(ISPContext& ctx) { ShadePolynomial(ctx, true); }

void ColourShadingGrid(ISPContext& ctx) {
  double red[kShadingGridNodes], blue[kShadingGridNodes];
  ReadCommonGrid("NCS0", kShadingGridNodes, 1.0, red);
  ReadCommonGrid("NCS1", kShadingGridNodes, 1.0, blue);
  CellSites s;
  if (ctx.Raw == nullptr || !CellSitesOf(ctx.Info ? ctx.Info->BayerPhase : 0, s)) return;
  uint8_t sq[256], root[256];
  RootAndSquare(sq, root);
  double squares[256];
  for (int v = 0; v < 256; ++v) squares[v] = sq[v];
  const int bw = ctx.Width >> 4, bh = ctx.Height / kShadingGridRows;
  if (bw <= 0 || bh <= 0) return;  // no blocks: nothing to shade
  // Red and blue sit on the cell's two rows; each row's site of them takes its grid's gains, the
  // greens beside them keep their values.
  const int cells = ctx.Width / 2;
  const GridRowGains grid(ctx.Width, bw, bh, HUGE_VAL);
  std::vector<double> gains(cells);
  const size_t width = static_cast<size_t>(ctx.Width);
  for (int row = 0; row + 1 < ctx.Height; row += 2) {
    for (const int site : {s.red, s.blue}) {
      grid.Row(site == s.red ? red : blue, row, cells, gains.data());
      RowGains rowGains{gains.data(), gains.data(), squares, root};
      rowGains.onlyParity = site & 1;
      ApplyRowGains(ctx.Raw + (row + (site >> 1)) * width, 0, 2 * cells, rowGains);
    }
  }
}
