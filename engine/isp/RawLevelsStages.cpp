// Black level of the raw plane from its own 2 x 2 cell histograms: stage 3 stretches each
// colour from a black point, stage 44 takes a configured level off every sample.
#include <cmath>
#include <cstring>

#include "engine/isp/IspSettings.h"
#include "engine/isp/IspStages.h"
#include "engine/isp/PixelOps.h"
#include "engine/isp/RawCells.h"

namespace {

constexpr uint32_t kRangeCells = 130;  // cells a bright bin needs, and the width the range needs
constexpr double kBlackShare = 0.1;

// Each histogram gets one count per whole cell, so all four have the same total; green counts the
// mean of the cell's two greens, rounded down.
struct CellHistograms {
  uint32_t red[256] = {}, green[256] = {}, blue[256] = {}, mean[256] = {};
};

void CountCells(const ISPContext& ctx, const CellSites& s, CellHistograms& h) {
  const long width = ctx.Width;
  for (int row = 0; row + 1 < ctx.Height; row += 2)
    for (int col = 0; col + 1 < ctx.Width; col += 2) {
      const uint8_t* cell = ctx.Raw + row * width + col;
      const int r = cell[SiteOffset(s.red, width)], b = cell[SiteOffset(s.blue, width)];
      const int g1 = cell[SiteOffset(s.green1, width)], g2 = cell[SiteOffset(s.green2, width)];
      ++h.red[r];
      ++h.blue[b];
      ++h.green[(g1 + g2) >> 1];
      ++h.mean[(r + b + g1 + g2) >> 2];
    }
}

// The first level at which the running count exceeds the threshold, or 256 when it never does; the
// caller's cap brings that back into range.
int BlackPoint(const uint32_t h[256], double threshold) {
  uint64_t sum = 0;
  for (int l = 0; l < 256; ++l)
    if (static_cast<double>(sum += h[l]) > threshold) return l;
  return 256;
}

// Maps black and below to 0 and keeps 255 at 255: with black 20, level 100 becomes 80 * 255 / 235
// = 86. Black 0 and black -1 both leave every level as it is.
void StretchTable(int black, uint8_t t[256]) {
  for (int m = 0; m < 256; ++m) t[m] = m > black ? QuantiseByte((m - black) * 255.0 / (255 - black)) : 0;
}

}  // namespace

void StretchRawLevels(ISPContext& ctx) {
  CellSites s;
  if (ctx.Raw == nullptr || !CellSitesOf(ctx.Info ? ctx.Info->BayerPhase : 0, s)) return;
  CellHistograms h;
  CountCells(ctx, s, h);
  // lo is the darkest occupied level of the cell means, hi the brightest one holding more than
  // kRangeCells cells. With lo 30 and hi 200 the range is 170, wide enough, and no colour's black
  // may pass 29.
  int lo = -1, hi = -1;
  for (int l = 0; l < 256 && lo < 0; ++l)
    if (h.mean[l] != 0) lo = l;
  for (int l = 255; l >= 0 && hi < 0; --l)
    if (h.mean[l] > kRangeCells) hi = l;
  // Without a bin that full (a small frame) the range test fails: no black below 0.
  const int limit = hi >= 0 && lo >= 0 && hi - lo > static_cast<int>(kRangeCells) ? lo - 1 : 0;
  const double q = std::trunc(static_cast<double>(PixelCount(ctx)) * kBlackShare);
  uint8_t tables[3][256];
  const uint32_t* histograms[3] = {h.red, h.green, h.blue};
  for (int k = 0; k < 3; ++k) {
    int black = BlackPoint(histograms[k], q);
    if (black > limit) black = limit;
    StretchTable(black, tables[k]);
  }
  MapRawSites(ctx.Raw, ctx.Width, ctx.Height, s, tables[0], tables[1], tables[2]);
}

void SubtractRawBlack(ISPContext& ctx) {
  const int64_t darkLimit = ReadStageInt("B0_A", 0);
  const int64_t level = ReadStageInt("B0_B", 0);
  const int64_t brightLimit = ReadStageInt("B0_C", 0);
  const double share = ReadStageReal("B0_D", 0.0001);
  if (ctx.Raw == nullptr) return;
  CellHistograms h;
  CellSites s;
  // An unknown phase leaves the histograms empty, so neither search below finds a level and the
  // configured one is still subtracted.
  if (CellSitesOf(ctx.Info ? ctx.Info->BayerPhase : 0, s)) CountCells(ctx, s, h);
  const double q = std::trunc(static_cast<double>(PixelCount(ctx)) * share);
  int64_t hi = level, lo = -1;
  uint64_t sum = 0;
  for (int l = 255; l >= 0; --l)
    if (static_cast<double>(sum += h.mean[l]) > q) {
      hi = l;
      break;
    }
  sum = 0;
  for (int l = 0; l < 256; ++l)
    if (static_cast<double>(sum += h.mean[l]) > q) {
      lo = l;
      break;
    }
  // The level is dropped only when the dark tail lies above darkLimit and the bright tail below
  // brightLimit: with limits 10 and 200, tails at 25 and 180 give 0, while a dark tail at 5 keeps
  // the level.
  const int64_t black = lo >= 0 && lo > darkLimit && hi < brightLimit ? 0 : level;
  uint8_t table[256];
  SubtractionTable(black, table);
  MapBytes(ctx.Raw, PixelCount(ctx), table);
}
