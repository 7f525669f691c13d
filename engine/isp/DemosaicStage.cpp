#include "engine/isp/DemosaicStage.h"

#include <algorithm>
#include <cstddef>

#include "engine/common/BayerSites.h"
#include "engine/isp/IspSettings.h"

namespace {

// Frame of the last border fill, which MirrorPixelIndex reflects against.
struct MirrorFrame {
  int width = 0;
  int height = 0;
  int rowTotal = 0;     // 2 x height - 2
  int columnTotal = 0;  // 2 x width - 2
};
MirrorFrame gMirror;

int Reflect(int i, int size, int total) {
  if (i < 0) i = -i;
  else if (i >= size) i = total - i;
  // One reflection covers offsets below the frame size; narrower frames clamp.
  return std::clamp(i, 0, std::max(size - 1, 0));
}

int BandOfMethod(int method) { return (method == 1 || method == 3 || method == 5) ? 2 : 4; }

void FillBorderPixel(const ISPContext& ctx, BayerSite kind, int r, int c, uint8_t* out) {
  const uint8_t* raw = ctx.Raw;
  auto P = [&](int dy, int dx) { return static_cast<int32_t>(raw[MirrorPixelIndex(r + dy, c + dx)]); };
  const int32_t centre = raw[static_cast<size_t>(r) * ctx.Width + c];
  switch (kind) {
    case kSiteR:
      out[0] = static_cast<uint8_t>((P(-1, -1) + P(-1, 1) + P(1, -1) + P(1, 1)) >> 2);
      out[1] = static_cast<uint8_t>((P(-1, 0) + P(1, 0) + P(0, -1) + P(0, 1)) >> 2);
      out[2] = static_cast<uint8_t>(centre);
      break;
    case kSiteB:
      out[0] = static_cast<uint8_t>(centre);
      out[1] = static_cast<uint8_t>((P(-1, 0) + P(1, 0) + P(0, -1) + P(0, 1)) >> 2);
      out[2] = static_cast<uint8_t>((P(-1, -1) + P(-1, 1) + P(1, -1) + P(1, 1)) >> 2);
      break;
    case kSiteGr:
      out[0] = static_cast<uint8_t>((P(-1, 0) + P(1, 0)) >> 1);
      out[1] = static_cast<uint8_t>(centre);
      out[2] = static_cast<uint8_t>((P(0, -1) + P(0, 1)) >> 1);
      break;
    case kSiteGb:
      out[0] = static_cast<uint8_t>((P(0, -1) + P(0, 1)) >> 1);
      out[1] = static_cast<uint8_t>(centre);
      out[2] = static_cast<uint8_t>((P(-1, 0) + P(1, 0)) >> 1);
      break;
  }
}

}  // namespace

int64_t MirrorPixelIndex(int row, int column) {
  const int r = Reflect(row, gMirror.height, gMirror.rowTotal);
  const int c = Reflect(column, gMirror.width, gMirror.columnTotal);
  return static_cast<int64_t>(r) * gMirror.width + c;
}

void DemosaicBorderFill(ISPContext& ctx, int band) {
  const int w = ctx.Width, h = ctx.Height;
  gMirror.width = w;
  gMirror.height = h;
  gMirror.rowTotal = 2 * h - 2;
  gMirror.columnTotal = 2 * w - 2;
  if (w <= 0 || h <= 0 || ctx.Raw == nullptr || ctx.Rgb == nullptr || ctx.Info == nullptr) return;
  if (!IsBayerPhase(ctx.Info->BayerPhase)) return;
  const int phase = ctx.Info->BayerPhase;

  // Each pixel takes its kind from its own row and column parity, so odd sizes and frames
  // smaller than the band are filled without writing outside the plane.
  const size_t stride = static_cast<size_t>(w) * 3;
  for (int r = 0; r < h; ++r) {
    uint8_t* row = ctx.Rgb + static_cast<size_t>(r) * stride;
    const bool fullRow = r < band || r >= h - band;
    const int leftEnd = fullRow ? w : std::min(band, w);
    for (int c = 0; c < leftEnd; ++c) FillBorderPixel(ctx, SiteAt(phase, r, c), r, c, row + c * 3);
    if (!fullRow)
      for (int c = std::max(leftEnd, w - band); c < w; ++c)
        FillBorderPixel(ctx, SiteAt(phase, r, c), r, c, row + c * 3);
  }
}

void DemosaicStage(ISPContext& ctx, int32_t processingMode) {
  int method = ReadStageInt("CI", 9);
  if (processingMode != 0)
    method = 3;
  else if (static_cast<uint32_t>(method) > 9u)
    return;

  DemosaicBorderFill(ctx, BandOfMethod(method));
  switch (method) {
    case 0: IspDemosaicMethod0(ctx); break;
    case 1: IspDemosaicMethod1(ctx); break;
    case 2: DemosaicMethod2(ctx); break;
    case 3: DemosaicMethod3(ctx); break;
    case 4: DemosaicMethod4(ctx); break;
    case 5: IspDemosaicMethod5(ctx); break;
    case 6: IspDemosaicMethod6(ctx); break;
    case 7: IspDemosaicMethod7(ctx); break;
    case 8: IspDemosaicMethod8(ctx); break;
    case 9: IspDemosaicMethod9(ctx); break;
    default: break;
  }
}
