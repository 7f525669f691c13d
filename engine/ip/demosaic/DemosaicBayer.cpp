/*
 * Turns a frame's method number, Bayer phase and size into one entry of a function table, then
 * runs it over the work plane. Selection degrades in two steps: an unknown method becomes the
 * default, and a size the method cannot take becomes bilinear. The scratch pointers are set last,
 * because they reuse memory the routine still reads.
 */
#include "engine/ip/demosaic/DemosaicBayer.h"

#include "engine/ip/LoadSettings.h"
#include "engine/common/BayerSites.h"
#include "engine/ip/demosaic/DemosaicBilinear.h"
#include "engine/ip/demosaic/DemosaicEdgeWeighted.h"
#include "engine/ip/demosaic/DemosaicEightDirection.h"
#include "engine/ip/demosaic/DemosaicGradientCorrected.h"
#include "engine/ip/demosaic/DemosaicGradientWeighted.h"
#include "engine/ip/demosaic/DemosaicMultiDirection.h"
#include "engine/ip/demosaic/DemosaicParams.h"
#include "engine/ip/demosaic/DemosaicPatternWord.h"
#include "engine/ip/demosaic/DemosaicThresholdVng.h"
#include "engine/ip/demosaic/ThresholdVngRows.h"
#include "engine/ip/demosaic/DemosaicVngHomogeneity.h"

namespace {
#define QN_FAMILY(name) {name##_RGGB, name##_GRBG, name##_BGGR, name##_GBRG}
// Indexed by method, then by phase 0..3; the suffix order in QN_FAMILY must match the phase
// numbering.
const DemosaicRoutine kRoutines[15][4] = {
    QN_FAMILY(DemosaicM0), QN_FAMILY(DemosaicM1), QN_FAMILY(DemosaicM2Rows), QN_FAMILY(DemosaicM3),
    QN_FAMILY(DemosaicM4), QN_FAMILY(DemosaicM5), QN_FAMILY(DemosaicM6),  QN_FAMILY(DemosaicM7),
    QN_FAMILY(DemosaicM8), QN_FAMILY(DemosaicM9), QN_FAMILY(DemosaicM10), QN_FAMILY(DemosaicVngHomogeneity),
    QN_FAMILY(DemosaicM12), QN_FAMILY(DemosaicM13), QN_FAMILY(DemosaicGradientWeighted),
};
#undef QN_FAMILY

constexpr int32_t kBilinearMethod = 4;

// Smallest frame of each method (columns, rows); methods 4 and 14 serve every size, the others
// even sizes from their minimum on.
struct MinimumSize {
  int32_t width, height;
};
constexpr MinimumSize kMinimumSize[15] = {
    {2, 4}, {6, 6}, {2, 2}, {2, 2}, {1, 1}, {4, 4}, {4, 4}, {4, 4},
    {2, 2}, {2, 2}, {2, 2}, {6, 6}, {2, 2}, {2, 2}, {1, 1},
};

// Indexes the table unchecked, so method must already be within 0..14.
bool FitsMethod(int32_t method, int32_t width, int32_t height) {
  if (method == kBilinearMethod || method == kDefaultDemosaicMethod) return true;
  const MinimumSize& min = kMinimumSize[method];
  return width >= min.width && height >= min.height && (width & 1) == 0 && (height & 1) == 0;
}
}  // namespace

DemosaicRoutine SelectDemosaicRoutine(int32_t method, int32_t phase, int32_t width, int32_t height) {
  // Compared as unsigned: negative methods count as too large.
  uint32_t m = static_cast<uint32_t>(method);
  // For example, -1 becomes 4294967295 and so takes the default, which fits every size.
  if (m > 14) m = kDefaultDemosaicMethod;
  if (!FitsMethod(static_cast<int32_t>(m), width, height)) m = kBilinearMethod;
  return kRoutines[m][SupportedPhase(phase)];
}

void DemosaicBayer(IPContext& ctx) { DemosaicBayer(ctx, PlaneRows{nullptr, nullptr}); }

void DemosaicBayer(IPContext& ctx, PlaneRows rows) {
  const int32_t w = ctx.Info->Width, h = ctx.Info->Height;
  const int32_t method = ctx.PH_BAR_INTERPOLATE;
  // The routine signature has no room for these settings, so they must be set before the routine
  // runs.
  if (method == 2 || method == 10 || method == 12) {
    auto setter = method == 2 ? SetDemosaicParams2 : (method == 10 ? SetDemosaicParams10 : SetDemosaicParams12);
    setter(ctx.PH_CI_K1, ctx.PH_CI_K2, ctx.PH_CI_R, ctx.PH_CI_NR, ctx.PH_CI_MS, ctx.PH_CI_FE, ctx.PH_CI_SR);
  }
  const int phase = SupportedPhase(ctx.Info->BayerPhase);
  const DemosaicRoutine routine = SelectDemosaicRoutine(method, phase, w, h);
  // Comparing the routine, not the method, also catches fallbacks: method 1 on a 4 x 4 frame is
  // below its 6 x 6 minimum and lands here. The work plane may then stay unfilled.
  if (rows.make && routine == kRoutines[kBilinearMethod][phase]) {
    DemosaicBilinearMakingRows(ctx.WorkPlane, w, h, ctx.RowOrder, phase, ctx.Rgb, rows);
  } else {
    if (rows.make)
      for (int32_t y = 0; y < h; ++y) rows.make(rows.state, y, ctx.WorkPlane + static_cast<size_t>(y) * w);
    routine(ctx.WorkPlane, w, h, ctx.RowOrder, 0, ctx.Rgb);
  }

  // The work plane's 16-bit samples give 2n bytes, room for two byte planes: at 640 x 480, red
  // starts at byte 0 and blue at byte 307200.
  const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
  ctx.ScratchRed = reinterpret_cast<uint8_t*>(ctx.WorkPlane);
  ctx.ScratchGreen = ctx.Raw;
  ctx.ScratchBlue = reinterpret_cast<uint8_t*>(ctx.WorkPlane) + n;
}
