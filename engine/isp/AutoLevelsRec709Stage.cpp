// Stage 43: black and white points from the Rec.709 luma histogram, moved by exposure rules,
// and one BT.709 tone curve stretched between them for every byte.
#include <cmath>
#include <string>

#include "engine/isp/IspSettings.h"
#include "engine/isp/IspStages.h"
#include "engine/isp/LumaHistograms.h"
#include "engine/isp/PixelOps.h"
#include "engine/isp/ToneTables.h"

namespace {

// The key of a role in the frame's variant: plain, "_AF_" or "_FF_" after the group; variants
// other than 1 and 2 read the plain set.
std::string VariantKey(const char* plain, int32_t variant) {
  const std::string name = plain;
  const size_t cut = name.find('_');
  if (variant == 1) return name.substr(0, cut) + "_AF" + name.substr(cut);
  if (variant == 2) return name.substr(0, cut) + "_FF" + name.substr(cut);
  return name;
}

}  // namespace

void AutoLevelsRec709(ISPContext& ctx) {
  const int32_t variant = ctx.Info ? ctx.Info->SceneVariant : 0;
  const auto real = [&](const char* key, double d) { return ReadStageReal(VariantKey(key, variant).c_str(), d); };
  const auto integer = [&](const char* key, int d) { return int64_t(ReadStageInt(VariantKey(key, variant).c_str(), d)); };
  if (ctx.Rgb == nullptr) return;

  LumaCounts h1;
  LumaHistogram(ctx, h1);
  const int64_t mean = HistogramMean(h1);

  double p0 = real("D0_A", 0.01), p1 = real("D0_B", 0.02);
  const int64_t blackLimit = integer("D1_A", 0), whiteLimit = integer("D1_B", 0);
  const int64_t lowExposure = integer("D2_A", 20);
  // The variant-1 key of the upper exposure limit is spelled apart from the rest of its set.
  const int64_t highExposure = variant == 1 ? ReadStageInt("D2_F_AB", 60) : integer("D2_B", 60);
  const double scale = real("D3_A", 20.0), gainOut = real("D4_A", 1.0);
  const int64_t forcedBlack = integer("D5_A", 0), forcedWhite = integer("D5_B", 255);
  const int64_t threshold = integer("D6_A", 0);
  integer("D7_A", 0);  // read with its set, used by no rule
  const bool power = (variant == 1 || variant == 2) && !(mean < threshold);

  uint8_t t[256];
  if (power)
    Rec709PowerTable(t);
  else
    Rec709Table(t);
  LumaCounts h2;
  for (int l = 0; l < 256; ++l) h2[l] = 0;
  for (int l = 0; l < 256; ++l) h2[t[l]] += h1[l];
  const double n = static_cast<double>(PixelCount(ctx));

  if (TruncToInt64(ctx.Contrast) != 1) {
    p0 = p0 * scale * ctx.Contrast;
    p1 = p1 * scale * ctx.Contrast;
  }
  int64_t b = 256, w = -1;
  uint64_t sum = 0;
  for (int l = 0; l < 256; ++l)
    if (static_cast<double>(sum += h2[l]) > p0 * n) {
      b = l;
      break;
    }
  sum = 0;
  for (int l = 255; l >= 0; --l)
    if (static_cast<double>(sum += h2[l]) > p1 * n) {
      w = l;
      break;
    }

  const int64_t e = ctx.Info ? ctx.Info->ExposureIndex : 0;
  const bool q = b >= blackLimit && w <= whiteLimit;
  if (e < lowExposure) {
    if (q)
      b = forcedBlack;
    else if (e >= highExposure && w < whiteLimit)
      w = forcedWhite;
  } else if (e < highExposure) {
    if (q) {
      b = forcedBlack;
      w = forcedWhite;
    }
  } else if (w < whiteLimit) {
    w = forcedWhite;
  }

  // A white point at or below the black point (large clip shares, a flat image) leaves no range
  // to stretch: the curve is taken unstretched.
  double gain = 1.0, offset = 0.0;
  if (w > b) {
    gain = 255.0 / static_cast<double>(w - b);
    offset = 255.0 * static_cast<double>(b) / static_cast<double>(w - b);
  }
  uint8_t out[256];
  for (int i = 0; i < 256; ++i) {
    const double x = i * (1 / 255.0);
    const double y = x > 0.018 ? 1.099 * std::pow(x, 0.45) - 0.099 : 4.5 * x;
    const double v = power ? (255 * std::pow(y, 0.9) * gain - offset) * gainOut + ctx.Brightness
                           : (255 * y * gain - offset) * gainOut + ctx.Brightness;
    out[i] = v <= 0 ? 0 : (v >= 255 ? 255 : QuantiseByte(v + 0.5));
  }
  MapImageBytes(ctx, out);
}
