// Outlier correction of the raw frame against same-colour neighbours two samples away, which
// carry the centre's colour whatever the Bayer phase.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "engine/common/Median13.h"
#include "engine/isp/IspSettings.h"
#include "engine/isp/IspStages.h"

namespace {

constexpr int kReach = 2;  // same-colour neighbours are two rows or columns away

// QNISP's own exact median of nine bytes: the rank network's first 24 steps, then two steps
// that leave the fifth smallest in s[4].
uint8_t Median9(uint8_t s[9]) {
  rank::SortFirstEight(s);
  rank::Desc(s, 3, 8);
  rank::Desc(s, 3, 4);
  return s[4];
}

// Calls fn(copy row pointer, x, output byte) for the processed area, rows and columns 2 to
// size - 3; a frame of 4 or fewer rows or columns is left alone.
template <typename Fn>
void ForEachInterior(ISPContext& ctx, Fn fn) {
  if (ctx.Raw == nullptr || ctx.Info == nullptr) return;
  const int w = ctx.Info->Width, h = ctx.Info->Height;
  if (w <= 2 * kReach || h <= 2 * kReach) return;
  const std::vector<uint8_t> copy(ctx.Raw, ctx.Raw + static_cast<size_t>(w) * h);
  for (int y = kReach; y < h - kReach; ++y) {
    const uint8_t* row = copy.data() + static_cast<size_t>(y) * w;
    uint8_t* out = ctx.Raw + static_cast<size_t>(y) * w;
    for (int x = kReach; x < w - kReach; ++x) fn(row, static_cast<ptrdiff_t>(w), x, out[x]);
  }
}

// A negative threshold can push the limits past the other end of the byte range; they stay
// inside it.
uint8_t Clamp(uint8_t c, int mn, int mx, int th) {
  const int hi = std::clamp(mx + th, 0, 255);
  const int lo = std::clamp(mn - th, 0, 255);
  if (c > hi) return static_cast<uint8_t>(hi);
  if (c < lo) return static_cast<uint8_t>(lo);
  return c;
}

// Thresholds beyond the sample range act like the range's ends; this keeps the sums in range.
int ReadThreshold() { return std::clamp(ReadCommonInt("BPC Th", 1), -512, 512); }

}  // namespace

// Stage 1.
void BadPixelClamp8(ISPContext& ctx) {
  const int th = ReadThreshold();
  ForEachInterior(ctx, [th](const uint8_t* row, ptrdiff_t s, int x, uint8_t& out) {
    const uint8_t* up = row - kReach * s;
    const uint8_t* down = row + kReach * s;
    const uint8_t n[8] = {up[x - 2], up[x], up[x + 2], row[x - 2], row[x + 2], down[x - 2], down[x], down[x + 2]};
    const auto mm = std::minmax_element(n, n + 8);
    out = Clamp(row[x], *mm.first, *mm.second, th);
  });
}

// Stage 52: the cross only, diagonals ignored.
void BadPixelClamp4(ISPContext& ctx) {
  const int th = ReadThreshold();
  ForEachInterior(ctx, [th](const uint8_t* row, ptrdiff_t s, int x, uint8_t& out) {
    const uint8_t n[4] = {row[x - kReach * s], row[x - 2], row[x + 2], row[x + kReach * s]};
    const auto mm = std::minmax_element(n, n + 4);
    out = Clamp(row[x], *mm.first, *mm.second, th);
  });
}

// Stage 75: the centre-weighted rank of the same-colour 3 x 3 grid; where that lies more than G0
// above the sample, the grid's exact median instead.
void BadPixelMedian(ISPContext& ctx) {
  const int g0 = ReadStageInt("G0", 1);
  ForEachInterior(ctx, [g0](const uint8_t* row, ptrdiff_t s, int x, uint8_t& out) {
    const uint8_t* up = row - kReach * s;
    const uint8_t* down = row + kReach * s;
    const uint8_t c = row[x];
    const uint8_t grid[9] = {up[x - 2], up[x], up[x + 2], row[x - 2], c, row[x + 2], down[x - 2], down[x], down[x + 2]};
    uint8_t s13[13] = {grid[0], grid[1], grid[2], grid[3], grid[4], grid[5], grid[6], grid[7], grid[8], c, c, c, c};
    int v = Median13(s13);
    if (v - c > g0) {
      uint8_t s9[9];
      std::copy(grid, grid + 9, s9);
      v = Median9(s9);
    }
    out = static_cast<uint8_t>(v);
  });
}
