/*
 * Corrects the raw Bayer frame in place, with RawColourChain choosing the steps from the bits of
 * PH_SensorCorrection. Because the steps overwrite ctx.Raw, a later one works on the result of the
 * earlier ones and their order matters. The shading steps read position polynomials from the
 * settings, evaluate them once per 2 x 2 block through ForEachBlock, and multiply samples by a
 * ratio of two polynomial values. ExposureShading and ColourShadingRgb do the same kind of
 * correction on ctx.WorkPlane and ctx.Rgb and are not called by the chain.
 */
#include "engine/ip/colour/RawColourChain.h"

#include <cstring>

#include "engine/ip/EngineState.h"
#include "engine/ip/Numeric.h"
#include "engine/ip/SettingsReaders.h"
#include "engine/ip/colour/ChannelLevels.h"
#include "engine/ip/colour/GrayRangeWhiteBalance.h"
#include "engine/ip/colour/RawBlocks.h"
#include "engine/ip/colour/RawFilters.h"

namespace {

// The order must match the site indices, because ReadSets stores the set read with suffix k in
// site[k].
const char* const kSiteSetNames[4] = {"r", "gr", "gb", "b"};

ShadingSets ReadSets(const std::string& section, double defaultRest) {
  ShadingSets s;
  for (int k = 0; k < 4; ++k) s.site[k] = ReadPolynomial(section, "CSP_", std::string("_") + kSiteSetNames[k], 1.0, defaultRest);
  return s;
}

// The integer peak value of a set.
double PeakValue(const PositionPolynomial& p) {
  // The peak position is cut to whole coordinates before the evaluation, whereas
  // ChannelShadingRawNormalised evaluates at the uncut position, so the two can give different
  // peak values.
  return p.At(double(TruncToInt(p.PeakU())), double(TruncToInt(p.PeakV())));
}

// Every block of the frame with its half-scale position; `apply` gets the block's four cell
// indices by site and u, v.
template <typename Apply>
void ForEachBlock(const IPContext& ctx, bool realMap, Apply apply) {
  const RawBlocks blocks(ctx);
  const int32_t w = blocks.Width(), h = blocks.Height();
  for (int32_t by = 0; by < blocks.Rows(); ++by)
    for (int32_t bx = 0; bx < blocks.Cols(); ++bx) {
      const int32_t x = 2 * bx, y = 2 * by;
      double u, v;
      if (realMap) {
        // Keeps the fraction: in a frame 1280 wide, x = 642 gives u = 160.5. The loops run only if
        // a complete block exists, so w and h are not zero here.
        u = x * 320.0 / w;
        v = y * 240.0 / h;
      } else {
        u = double(HalfScaleU(ctx, x));
        v = double(HalfScaleV(ctx, y));
      }
      size_t cells[4];
      for (int k = 0; k < 4; ++k) cells[k] = blocks.Cell(by, bx, k);
      apply(cells, u, v);
    }
}

inline void Scale(uint8_t& sample, double gain) { sample = ClampToByte(sample * gain); }

}  // namespace

PositionPolynomial ReadLensPolynomial(const IPContext& ctx) {
  return ReadPolynomial(SensorSection(ctx), "Lens_", "", 1.0, 0.0);
}

ShadingSets ReadChannelShadingPolynomials(const IPContext& ctx) { return ReadSets(SensorSection(ctx), 1.0); }

std::string ShadingTuningSection(const IPContext& ctx) {
  const int32_t id = ctx.Info->SensorId;
  std::string section;
  if (ctx.PH_SupportEI != 0) {
    section = std::to_string(id) + "." + std::to_string(ctx.Info->ExposureIndex);
    section = ReadIniText(section, "Ref", section, Engine().SensorIniPath);
  } else if (ctx.FrameMeanValue < ctx.PH_LowLight) {
    section = std::to_string(id) + ".x";
  } else {
    section = std::to_string(id);
  }
  // The cut applies to all three forms; the eight characters of "123456.x", for example, lose
  // their x.
  return section.substr(0, 7);
}

ShadingSets ReadTuningShadingPolynomials(const IPContext& ctx) { return ReadSets(ShadingTuningSection(ctx), 0.0); }

// Copies rows 2 and 3 over rows 0 and 1. A distance of two rows keeps the Bayer pattern intact,
// and the minimum height of 4 ensures that both source rows exist.
void ReplaceTopRows(IPContext& ctx) {
  const int32_t w = ctx.Info->Width;
  if (ctx.Info->WidthCompressed != 0 || ctx.Info->Height < 4 || w <= 0) return;
  std::memcpy(ctx.Raw, ctx.Raw + 2 * static_cast<size_t>(w), 2 * static_cast<size_t>(w));
}

void LensShadingRaw(IPContext& ctx) {
  const PositionPolynomial lens = ReadLensPolynomial(ctx);
  const double q = PeakValue(lens);
  ForEachBlock(ctx, false, [&](const size_t* cells, double u, double v) {
    // Where the polynomial falls to 0.8 against a peak of 1.0, the gain is 1.25 and a sample of
    // 100 becomes 125. All four sites share it, so no phase check is needed.
    const double g = q / lens.At(u, v);
    for (int k = 0; k < 4; ++k) Scale(ctx.Raw[cells[k]], g);
  });
}

// Matches R, Gb and B to the shading of Gr, whose own samples stay unchanged. With Gr at 0.75 and
// R at 0.5, the red sample is multiplied by 1.5.
void ChannelShadingRaw(IPContext& ctx) {
  if (!IsBayerPhase(ctx.Info->BayerPhase)) return;
  const ShadingSets s = ReadChannelShadingPolynomials(ctx);
  ForEachBlock(ctx, false, [&](const size_t* cells, double u, double v) {
    const double gr = s.site[kSiteGr].At(u, v);
    Scale(ctx.Raw[cells[kSiteR]], gr / s.site[kSiteR].At(u, v));
    Scale(ctx.Raw[cells[kSiteGb]], gr / s.site[kSiteGb].At(u, v));
    Scale(ctx.Raw[cells[kSiteB]], gr / s.site[kSiteB].At(u, v));
  });
}

// Divides each site's own peak by its own polynomial, so Gr is corrected too and no site serves as
// the reference.
void ChannelShadingRawPeak(IPContext& ctx) {
  if (!IsBayerPhase(ctx.Info->BayerPhase)) return;
  const ShadingSets s = ReadChannelShadingPolynomials(ctx);
  double q[4];
  for (int k = 0; k < 4; ++k) q[k] = PeakValue(s.site[k]);
  ForEachBlock(ctx, false, [&](const size_t* cells, double u, double v) {
    for (int k = 0; k < 4; ++k) Scale(ctx.Raw[cells[k]], q[k] / s.site[k].At(u, v));
  });
}

void ChannelShadingRawNormalised(IPContext& ctx) {
  if (!IsBayerPhase(ctx.Info->BayerPhase)) return;
  const ShadingSets s = ReadChannelShadingPolynomials(ctx);
  const PositionPolynomial& gr = s.site[kSiteGr];
  // One numerator, the Gr peak, serves all four sites, so constant differences between their
  // polynomials also change the gains; ChannelShadingRawPeak cancels those.
  const double f = gr.At(gr.PeakU(), gr.PeakV());
  ForEachBlock(ctx, true, [&](const size_t* cells, double u, double v) {
    for (int k = 0; k < 4; ++k) Scale(ctx.Raw[cells[k]], f / s.site[k].At(u, v));
  });
}

void ExposureShadingWorkPlane(IPContext& ctx) {
  if (!IsBayerPhase(ctx.Info->BayerPhase)) return;
  const ShadingSets s = ReadTuningShadingPolynomials(ctx);
  uint16_t* plane = ctx.WorkPlane;
  ForEachBlock(ctx, false, [&](const size_t* cells, double u, double v) {
    const double gr = s.site[kSiteGr].At(u, v);
    for (int k : {int(kSiteR), int(kSiteGb), int(kSiteB)})
      plane[cells[k]] = ClampToWorkLevel(plane[cells[k]] * (gr / s.site[k].At(u, v)));
  });
}

bool ExposureShadingChangesPlane(const IPContext& ctx) { return (ctx.PH_SensorCorrection & 0x100u) != 0; }

void ExposureShading(IPContext& ctx) {
  if (ExposureShadingChangesPlane(ctx)) ExposureShadingWorkPlane(ctx);
}

void ColourShadingRgb(IPContext& ctx) {
  if (ReadIniInt(SensorSection(ctx), "PH_BYPASS_CS", 0, Engine().SensorIniPath) != 0) return;
  const ShadingSets s = ReadChannelShadingPolynomials(ctx);
  const PositionPolynomial &gr = s.site[kSiteGr], &gb = s.site[kSiteGb];
  // After demosaic a pixel has a single green, so its reference takes the mean of the Gr and Gb
  // coefficients. Green bytes stay unchanged; only blue (p[0]) and red (p[2]) are scaled.
  PositionPolynomial g;
  g.a = (gr.a + gb.a) / 2;
  g.b = (gr.b + gb.b) / 2;
  g.c = (gr.c + gb.c) / 2;
  g.d = (gr.d + gb.d) / 2;
  g.e = (gr.e + gb.e) / 2;
  const int32_t w = ctx.Info->Width, h = ctx.Info->Height;
  for (int32_t r = 0; r < h; ++r) {
    const double v = double(HalfScaleV(ctx, r));
    uint8_t* row = ctx.Rgb + static_cast<size_t>(r) * w * 3;
    for (int32_t x = 0; x < w; ++x) {
      const double u = double(HalfScaleU(ctx, x));
      const double pg = g.At(u, v);
      uint8_t* p = row + static_cast<size_t>(x) * 3;
      p[0] = ClampToByte(p[0] * (pg / s.site[kSiteB].At(u, v)));
      p[2] = ClampToByte(p[2] * (pg / s.site[kSiteR].At(u, v)));
    }
  }
}

void RawColourChain(IPContext& ctx) {
  const uint32_t sc = ctx.PH_SensorCorrection;
  if (sc & 0x80000u) GrayRangeWhiteBalance(ctx);
  if (sc & 0x400u) ReplaceTopRows(ctx);
  // At most one of these three runs: with both 0x8000 and 0x20000 set, only AutoLevelsRaw does.
  if (sc & 0x8000u) AutoLevelsRaw(ctx);
  else if (sc & 0x20000u) AutoBlackLevelRaw(ctx);
  else if (sc & 0x2000u) ApplyChannelGainsRaw(ctx);
  // With both bits set, the peak form replaces the pair of steps below. Running it in addition to
  // them would correct the shading twice.
  if ((sc & 0x10000u) && (sc & 0x1u)) {
    ChannelShadingRawPeak(ctx);
  } else {
    if (sc & 0x10000u) LensShadingRaw(ctx);
    if (sc & 0x1u) ChannelShadingRaw(ctx);
  }
  if (sc & 0x200u) MedianOnGreenImbalance(ctx);
  if (sc & 0x40u) BalanceGreenSites(ctx);
  if (sc & 0x20u) PairWeightedSmoothRaw(ctx);
  if (sc & 0x10u) SmoothRedBlueSites(ctx);
  if (sc & 0x4u) ChannelShadingRawNormalised(ctx);
  if (sc & 0x8u) GreenContrastFilter(ctx);
  if (sc & 0x2u) SmoothAllSites(ctx);
}
