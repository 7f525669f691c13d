// Stage 49: the whole automatic finish in one stage, each step tuned by its own keys.
#include "engine/isp/BlackLevel.h"
#include "engine/isp/ColourMatrixAuto.h"
#include "engine/isp/DynamicRange.h"
#include "engine/isp/IspStages.h"
#include "engine/isp/RangeFilters.h"
#include "engine/isp/TrackingWhiteBalance.h"

namespace {
// Above this exposure index the noise filters weigh their luma by the keys.
constexpr int32_t kKeyedNoiseExposure = 40;
}  // namespace

void AutoAdjust(ISPContext& ctx) {
  WhiteBalanceAuto(ctx);
  BlackLevelAuto(ctx);
  if ((ctx.Info ? ctx.Info->ExposureIndex : 0) > kKeyedNoiseExposure) {
    NoiseFilterRgb1(ctx);
    NoiseFilterRgb2(ctx);
  } else {
    NoiseFilterRgb1Fixed(ctx);
    NoiseFilterRgb2Fixed(ctx);
  }
  ColourMatrixAuto(ctx);
  DynamicRangeAuto(ctx);
}
