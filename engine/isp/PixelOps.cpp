#include "engine/isp/PixelOps.h"

void MapImageBytes(ISPContext& ctx, const uint8_t table[256]) {
  if (ctx.Rgb == nullptr) return;
  uint8_t* p = ctx.Rgb;
  const size_t n = PixelCount(ctx) * 3;
  for (size_t i = 0; i < n; ++i) p[i] = table[p[i]];
}

void MapImageChannels(ISPContext& ctx, const uint8_t blue[256], const uint8_t green[256],
                      const uint8_t red[256]) {
  if (ctx.Rgb == nullptr) return;
  uint8_t* p = ctx.Rgb;
  const size_t n = PixelCount(ctx);
  for (size_t i = 0; i < n; ++i, p += 3) {
    p[0] = blue[p[0]];
    p[1] = green[p[1]];
    p[2] = red[p[2]];
  }
}

void SubtractionTable(int64_t k, uint8_t table[256]) {
  for (int j = 0; j < 256; ++j) table[j] = j > k ? ClampByte64(j - k) : 0;
}
