// Stage 7 spreads or pulls together a pixel's channels around their sum through a weight
// curve; stage 12 replaces each pixel's colour differences by their 5 x 5 mean.
#include <new>
#include <vector>

#include "engine/isp/IspSettings.h"
#include "engine/isp/IspStages.h"
#include "engine/isp/PixelOps.h"
#include "engine/isp/WhiteBalance.h"

namespace {
constexpr int kWindow = 5;
constexpr int kReach = kWindow / 2;
constexpr int kWindowPixels = kWindow * kWindow;
}  // namespace

void SaturationCurveS0(ISPContext& ctx) {
  const double slope = ReadStageReal("S0_A", 1.1);
  const int64_t offset = ReadStageInt("S0_B", 10);
  if (ctx.Rgb == nullptr) return;
  // The weights as gain tables: each channel takes its weight's share of the pixel's sum.
  GainTables weights;
  for (int i = 0; i < 256; ++i)
    weights.blue[i] = weights.green[i] = weights.red[i] = QuantiseByte(static_cast<double>(offset) + i * slope);
  ApplySumPreserving(ctx, weights);
}

// Window sums slide: column sums over five rows move down one row at a time, and the window
// moves along a row by one column sum in, one out. The integers equal the direct 25-term sums.
// The colour differences of the five rows in the window are kept in a ring, taken from each row
// before any pixel of it changes.
void ChromaSmooth5x5(ISPContext& ctx) {
  const int w = ctx.Width, h = ctx.Height;
  if (ctx.Rgb == nullptr || w < kWindow || h < kWindow) return;
  const size_t stride = static_cast<size_t>(w) * 3;
  std::vector<int16_t> ring;
  std::vector<int32_t> columns;
  try {
    ring.resize(static_cast<size_t>(kWindow) * 2 * w);
    columns.assign(static_cast<size_t>(2) * w, 0);
  } catch (const std::bad_alloc&) {
    return;  // no room for the working rows: the image stays as it is
  }
  int32_t* blueColumns = columns.data();
  int32_t* redColumns = columns.data() + w;
  // Differences of row y into its ring slot, added to the column sums.
  const auto enter = [&](int y) {
    const uint8_t* p = ctx.Rgb + y * stride;
    int16_t* db = &ring[static_cast<size_t>(y % kWindow) * 2 * w];
    int16_t* dr = db + w;
    for (int x = 0; x < w; ++x, p += 3) {
      db[x] = static_cast<int16_t>(p[0] - p[1]);
      dr[x] = static_cast<int16_t>(p[2] - p[1]);
      blueColumns[x] += db[x];
      redColumns[x] += dr[x];
    }
  };
  const auto leave = [&](int y) {
    const int16_t* db = &ring[static_cast<size_t>(y % kWindow) * 2 * w];
    const int16_t* dr = db + w;
    for (int x = 0; x < w; ++x) {
      blueColumns[x] -= db[x];
      redColumns[x] -= dr[x];
    }
  };
  for (int y = 0; y < kWindow - 1; ++y) enter(y);
  for (int y = kReach; y < h - kReach; ++y) {
    enter(y + kReach);
    int32_t sumB = 0, sumR = 0;
    for (int x = 0; x < kWindow - 1; ++x) {
      sumB += blueColumns[x];
      sumR += redColumns[x];
    }
    uint8_t* p = ctx.Rgb + y * stride + kReach * 3;
    for (int x = kReach; x < w - kReach; ++x, p += 3) {
      sumB += blueColumns[x + kReach];
      sumR += redColumns[x + kReach];
      const int32_t g = p[1];
      p[0] = ClampByte64(g + sumB / kWindowPixels);
      p[2] = ClampByte64(g + sumR / kWindowPixels);
      sumB -= blueColumns[x - kReach];
      sumR -= redColumns[x - kReach];
    }
    leave(y - kReach);
  }
}
