#include "engine/ip/ImageExport.h"

#include <cstring>
#include <mutex>
#include <new>

#include "engine/common/DibBlock.h"
#include "engine/ip/EngineState.h"
#include "engine/ip/LoadSettings.h"
#include "engine/ip/RunPipeline.h"
#include "platform/profile/ProfileCache.h"
#include "platform/win/Dib.h"

namespace {
constexpr const char* kPlainRegistryKey = "SOFTWARE\\QN7310";

// The process-wide INI paths and key name are rewritten by every call: calls that overlap by
// accident wait for each other instead of mixing them.
std::mutex& ImageCallLock() {
  static std::mutex lock;
  return lock;
}

void Prepare(IPContext& ctx, const ExportKind& kind, IPImageInfo* info, uint8_t* raw) {
  std::memset(&ctx, 0, sizeof ctx);
  ctx.Info = info;
  ctx.Raw = raw;
  if (kind.callerKey) SetRegistryKeyName(kind.callerKey, info->SensorId, false);
  else SetRegistryKeyName(kPlainRegistryKey, info->SensorId, true);
  LoadSettings(ctx);
  if (kind.applyQuality) ApplyQuality(ctx, kind.quality & 0xFF);
  ApplyAdjustFactors(ctx);
}

// The pipeline's working memory may be refused; the exports then report the failure instead of
// letting the exception cross the C interface.
bool RunPipelineChecked(IPContext& ctx) {
  try {
    RunPipeline(ctx);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void ClampBoth(IPContext& ctx) {
  if (ctx.PH_SmoothSigma < ctx.PH_MinSS) ctx.PH_SmoothSigma = ctx.PH_MinSS;
  else if (ctx.PH_SmoothSigma > ctx.PH_MaxSS) ctx.PH_SmoothSigma = ctx.PH_MaxSS;
  if (ctx.PH_Edge < ctx.PH_MinE) ctx.PH_Edge = ctx.PH_MinE;
  else if (ctx.PH_Edge > ctx.PH_MaxE) ctx.PH_Edge = ctx.PH_MaxE;
}

void ScaleAndClamp(IPContext& ctx, double sigmaFactor, double edgeFactor) {
  ctx.PH_SmoothSigma *= sigmaFactor;
  ctx.PH_Edge *= edgeFactor;
  ClampBoth(ctx);
}
}  // namespace

bool IsAcceptableFrame(const IPImageInfo* info, const uint8_t* raw) {
  if (!info || !raw) return false;
  if (info->Width <= 0 || info->Height <= 0) return false;
  return static_cast<int64_t>(info->Width) * info->Height <= kMaxFramePixels;
}

void ApplyQuality(IPContext& ctx, int32_t quality) {
  switch (quality & 0xFF) {
    case 12: case 20: case 30: case 40: case 50: case 55: case 60: case 64: case 68:
      ctx.PH_BAR_INTERPOLATE = 0;
      ctx.PH_EdgeEnhanceType = 0;
      ctx.NR_Type = 0;
      break;
    case 72: ScaleAndClamp(ctx, 0.1, 0.1); break;
    case 76: ScaleAndClamp(ctx, 0.1, 0.2); break;
    case 80: ScaleAndClamp(ctx, 0.2, 0.3); break;
    case 82: ScaleAndClamp(ctx, 0.3, 0.4); break;
    case 84: ScaleAndClamp(ctx, 0.6, 0.85); break;
    case 86:
      ctx.PH_SmoothSigma *= 0.75;
      if (ctx.PH_SmoothSigma < 1.0) ctx.PH_SmoothSigma = 1.0;
      ClampBoth(ctx);
      break;
    case 88: case 90: case 92: case 94: case 96: case 98: ClampBoth(ctx); break;
    default: break;
  }
}

void ApplyAdjustFactors(IPContext& ctx) {
  const IPAdjustFactors* f = ctx.Info->AdjustFactors;
  if (!f) {
    ctx.BrightnessOffset = 0;
    return;
  }
  ctx.BrightnessOffset = f->BrightnessFactor * 128 - 128;
  ctx.PH_Contrast *= f->ContrastFactor;
  ctx.PH_Edge *= f->EdgeFactor;
}

HGLOBAL ProcessImageToDib(const ExportKind& kind, IPImageInfo* info, uint8_t* raw, size_t extraBytes, bool keepLocked) {
  if (!IsAcceptableFrame(info, raw)) return nullptr;
  std::lock_guard<std::mutex> guard(ImageCallLock());
  // The call reads its settings key by key from one version of each INI file.
  qn::ProfileReadScope settingsRead;
  IPContext ctx;
  Prepare(ctx, kind, info, raw);
  const size_t pixelBytes = static_cast<size_t>(ctx.OutWidth) * static_cast<size_t>(ctx.OutHeight) * 3;
  uint8_t* pixels = nullptr;
  HGLOBAL block = AllocDib24(ctx.OutWidth, ctx.OutHeight, pixelBytes, extraBytes, &pixels);
  if (!block) return nullptr;
  ctx.Rgb = pixels;
  ctx.RowOrder = 0;
  if (!RunPipelineChecked(ctx)) {
    GlobalUnlock(block);
    GlobalFree(block);
    return nullptr;
  }
  if (!keepLocked) GlobalUnlock(block);
  return block;
}

bool ProcessImageToBuffer(const ExportKind& kind, IPImageInfo* info, uint8_t* raw, uint8_t* rgb) {
  if (!IsAcceptableFrame(info, raw) || !rgb) return false;
  std::lock_guard<std::mutex> guard(ImageCallLock());
  // The call reads its settings key by key from one version of each INI file.
  qn::ProfileReadScope settingsRead;
  IPContext ctx;
  Prepare(ctx, kind, info, raw);
  ctx.Rgb = rgb;
  ctx.RowOrder = 0;
  return RunPipelineChecked(ctx);
}
