// Stage 13 stretches the image between green percentiles with a gain of 1.1 on top; stage 10
// gamma-encodes every byte with the BT.709 table.
#include "engine/isp/LevelsStages.h"

#include <cmath>
#include <cstring>

#include "engine/isp/IspSettings.h"
#include "engine/isp/IspStages.h"
#include "engine/isp/PixelOps.h"
#include "engine/isp/ToneTables.h"

namespace {
constexpr double kLevelsGain = 1.1;
}

void ChannelHistograms(int32_t red[256], int32_t green[256], int32_t blue[256], const ISPContext& ctx) {
  std::memset(red, 0, 256 * sizeof(int32_t));
  std::memset(green, 0, 256 * sizeof(int32_t));
  std::memset(blue, 0, 256 * sizeof(int32_t));
  if (ctx.Rgb == nullptr) return;
  const uint8_t* p = ctx.Rgb;
  const size_t n = PixelCount(ctx);
  for (size_t i = 0; i < n; ++i, p += 3) {
    ++blue[p[0]];
    ++green[p[1]];
    ++red[p[2]];
  }
}

void AutoLevels(ISPContext& ctx) {
  const double n = static_cast<double>(PixelCount(ctx));
  const double lowCount = std::trunc(ReadStageReal("D0_A", 0.01) * n);
  const double highCount = std::trunc(ReadStageReal("D0_B", 0.02) * n);
  int32_t red[256], green[256], blue[256];
  ChannelHistograms(red, green, blue, ctx);

  int low = 256, high = -1;
  int64_t sum = 0;
  for (int l = 0; l < 256; ++l)
    if (static_cast<double>(sum += green[l]) > lowCount) {
      low = l;
      break;
    }
  sum = 0;
  for (int l = 255; l >= 0; --l)
    if (static_cast<double>(sum += green[l]) > highCount) {
      high = l;
      break;
    }
  const int span = high - low;
  // One green level only (a lens-cap frame): no range to stretch, the image stays as it is.
  if (span == 0) return;

  uint8_t table[256];
  for (int v = 0; v < 256; ++v) {
    if (span < 0) {
      table[v] = 0;
      continue;
    }
    const int d = v > low ? v - low : 0;
    table[v] = QuantiseByte((d * 255 / span) * kLevelsGain + 0.5);
  }
  MapImageBytes(ctx, table);
}

void ApplyRec709Gamma(ISPContext& ctx) {
  uint8_t table[256];
  Rec709Table(table);
  MapImageBytes(ctx, table);
}
