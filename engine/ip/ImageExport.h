// What the image exports do, shared by the four of them: the context, the registry key name,
// the settings, the quality switch, the adjust factors, the bitmap block and the pipeline.
#pragma once
#include <cstdint>
#include "engine/common/IPImageInfo.h"
#include "engine/ip/IPContext.h"
#include "platform/win/GlobalMemory.h"

// Largest frame accepted: the output (up to 2 x width by 4 x height) stays addressable and its
// size fits the bitmap header.
constexpr int64_t kMaxFramePixels = INT64_C(1) << 25;

// How an export names its registry key: the plain exports from the sensor id alone, the newer
// ones from the caller's key.
struct ExportKind {
  const char* callerKey;  // null for the plain exports
  bool applyQuality;
  int32_t quality;
};

// True when the record describes a frame the engine can process.
bool IsAcceptableFrame(const IPImageInfo* info, const uint8_t* raw);

void ApplyQuality(IPContext& ctx, int32_t quality);
void ApplyAdjustFactors(IPContext& ctx);

// Processing into a bitmap block; null when the arguments are refused or the block or the
// working memory cannot be allocated. extraBytes are allocated beyond the bitmap and left zero. The block is returned
// locked once when keepLocked is set.
HGLOBAL ProcessImageToDib(const ExportKind& kind, IPImageInfo* info, uint8_t* raw, size_t extraBytes, bool keepLocked);
// Processing into the caller's buffer; false when the arguments are refused or the working memory
// cannot be allocated.
bool ProcessImageToBuffer(const ExportKind& kind, IPImageInfo* info, uint8_t* raw, uint8_t* rgb);

