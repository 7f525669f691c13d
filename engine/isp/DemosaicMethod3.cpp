// Method 3, the fast mode's: bilinear interpolation of the interior, then for sensor 6 the
// column crop-stretch.
#include <cstddef>

#include "engine/isp/BilinearSites.h"
#include "engine/isp/CropStretch.h"
#include "engine/isp/DemosaicStage.h"

namespace {
constexpr int kStretchedSensor = 6;
}  // namespace

void DemosaicMethod3(ISPContext& ctx) {
  if (ctx.Raw == nullptr || ctx.Rgb == nullptr || ctx.Info == nullptr) return;
  const int w = ctx.Width, h = ctx.Height;
  if (IsBayerPhase(ctx.Info->BayerPhase) && w > 4 && h > 4) {
    const int phase = ctx.Info->BayerPhase;
    const ptrdiff_t s = w;
    for (int r = 2; r <= h - 3; ++r) {
      const uint8_t* raw = ctx.Raw + static_cast<size_t>(r) * w;
      uint8_t* out = ctx.Rgb + static_cast<size_t>(r) * w * 3;
      ForRowSites(SiteAt(phase, r, 0), SiteAt(phase, r, 1), 2, w - 3, [&](auto kind, int c) {
        BilinearPixel<decltype(kind)::value>(raw + c, s, out + static_cast<size_t>(c) * 3);
      });
    }
  }
  // The stretch's last column takes the last kept column alone (nothing lies beyond it).
  if (ctx.Info->SensorId == kStretchedSensor) CropStretchColumns(ctx);
}
