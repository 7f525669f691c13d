// Whole-sample moves: the colour image sampled back into the Bayer plane, and the outer band of
// the colour image replaced by copies of the first row and column inside it.
#include <cstddef>
#include <cstring>

#include "engine/common/BayerSites.h"
#include "engine/isp/IspStages.h"

namespace {

int ByteOfSite(BayerSite kind) {
  switch (kind) {
    case kSiteR: return 2;
    case kSiteB: return 0;
    default: return 1;
  }
}

// Rows and columns 0 .. band - 1 and size - band .. size - 1 become copies of the row or column
// `band` inside each edge. Frames too small for a band and its source apart are left alone.
void RepairBorder(ISPContext& ctx, int band) {
  const int w = ctx.Width, h = ctx.Height;
  if (ctx.Rgb == nullptr || w < 2 * band + 2 || h < 2 * band + 2) return;
  const size_t stride = static_cast<size_t>(w) * 3;
  auto row = [&](int r) { return ctx.Rgb + static_cast<size_t>(r) * stride; };
  for (int r = 0; r < band; ++r) {
    std::memcpy(row(r), row(band), stride);
    std::memcpy(row(h - 1 - r), row(h - 1 - band), stride);
  }
  for (int r = 0; r < h; ++r) {
    uint8_t* p = row(r);
    for (int c = 0; c < band; ++c) {
      std::memcpy(p + c * 3, p + band * 3, 3);
      std::memcpy(p + static_cast<size_t>(w - 1 - c) * 3, p + static_cast<size_t>(w - 1 - band) * 3, 3);
    }
  }
}

}  // namespace

// Stage 16. Every sample of the plane is written, odd sizes included; nothing beyond it.
void RemosaicRgb(ISPContext& ctx) {
  if (ctx.Raw == nullptr || ctx.Rgb == nullptr || ctx.Info == nullptr || ctx.Width <= 0 || ctx.Height <= 0) return;
  if (!IsBayerPhase(ctx.Info->BayerPhase)) return;
  const int phase = ctx.Info->BayerPhase;
  const size_t w = static_cast<size_t>(ctx.Width);
  for (int r = 0; r < ctx.Height; ++r) {
    const uint8_t* px = ctx.Rgb + static_cast<size_t>(r) * w * 3;
    uint8_t* raw = ctx.Raw + static_cast<size_t>(r) * w;
    const int even = ByteOfSite(SiteAt(phase, r, 0)), odd = ByteOfSite(SiteAt(phase, r, 1));
    for (size_t c = 0; c + 1 < w; c += 2) {
      raw[c] = px[c * 3 + even];
      raw[c + 1] = px[(c + 1) * 3 + odd];
    }
    if (w & 1) raw[w - 1] = px[(w - 1) * 3 + even];
  }
}

// Stage 69.
void RepairBorder4(ISPContext& ctx) { RepairBorder(ctx, 4); }
// Stage 70.
void RepairBorder2(ISPContext& ctx) { RepairBorder(ctx, 2); }
