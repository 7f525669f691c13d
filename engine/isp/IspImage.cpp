#include "engine/isp/IspImage.h"

#include <cmath>
#include <mutex>

#include "engine/isp/IspContext.h"
#include "engine/isp/IspSettings.h"
#include "engine/isp/StageScript.h"
#include "platform/profile/ProfileCache.h"

namespace {
// The current INI, tuning section and demosaic frame are process-wide: one image at a time.
std::mutex gImageMutex;
}  // namespace

size_t IspImageBytes(const IPImageInfo* info) {
  if (info == nullptr || info->Width <= 0 || info->Height <= 0) return 0;
  const size_t pixels = static_cast<size_t>(info->Width) * static_cast<size_t>(info->Height);
  if (pixels > kMaxIspImageBytes / 3) return 0;
  return pixels * 3;
}

int32_t BrightnessFromFactor(double factor) {
  const double v = factor * 128 - 128;
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int32_t>(v);
}

bool ProcessIspImage(IPImageInfo* info, uint8_t* raw, uint8_t* rgb, int quality) {
  if (IspImageBytes(info) == 0 || raw == nullptr || rgb == nullptr) return false;
  std::lock_guard<std::mutex> lock(gImageMutex);

  // Each settings file is checked once for the whole image, not once a key: a file changed while an
  // image is made is seen from the next image on; the engine's own writes at once.
  const qn::ProfileReadScope settingsRead;
  ISPContext ctx = MakeIspContext(info, raw, rgb);

  ChooseSettings(info->SensorId, info->ExposureIndex);
  ctx.Brightness = ReadCommonInt("Brightness", 0);
  ctx.Contrast = ReadCommonReal("Contrast", 1.0);
  ctx.EdgeGain = ReadStageReal("EdgeGain", 0.1);
  if (const IPAdjustFactors* factors = info->AdjustFactors) {
    ctx.Brightness = BrightnessFromFactor(factors->BrightnessFactor);
    ctx.Contrast = ctx.Contrast * factors->ContrastFactor;
    ctx.EdgeGain = ctx.EdgeGain * factors->EdgeFactor;
  }

  RunStageScript(ctx, quality);
  return true;
}
