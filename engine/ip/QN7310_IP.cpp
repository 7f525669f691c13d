// The exports of libQN7310_IP.so, the first-generation raw-image engine. Each image call
// changes the caller's raw frame (it serves as scratch) and, with PH_SupportEI set, replaces
// the caller's ExposureIndex by its low seven bits.
#include <cstdint>

#include "engine/common/IPImageInfo.h"
#include "engine/common/ImageResample.h"
#include "engine/ip/EngineState.h"
#include "engine/ip/ImageExport.h"
#include "platform/module/DynamicLibrary.h"
#include "platform/win/GlobalMemory.h"

namespace {
// The bitmap block of IP_hDIB carries 256 bytes beyond the bitmap.
constexpr size_t kPlainDibSlack = 256;

__attribute__((constructor)) void AttachLibrary() {
  AttachEngine(QnModuleFolder(reinterpret_cast<const void*>(&AttachLibrary)));
}
}  // namespace

QN_EXPORT HGLOBAL IP_hDIB(IPImageInfo* info, uint8_t* raw) {
  return ProcessImageToDib(ExportKind{nullptr, false, 0}, info, raw, kPlainDibSlack, false);
}

QN_EXPORT int32_t IP_pRGB24(IPImageInfo* info, uint8_t* raw, uint8_t* rgb) {
  return ProcessImageToBuffer(ExportKind{nullptr, false, 0}, info, raw, rgb) ? 1 : 0;
}

QN_EXPORT HGLOBAL IP_hDIB_Ex(const char* key, IPImageInfo* info, uint8_t* raw, int32_t quality) {
  return ProcessImageToDib(ExportKind{key ? key : "", true, quality}, info, raw, 0, true);
}

QN_EXPORT int32_t IP_pRGB24_Ex(const char* key, IPImageInfo* info, uint8_t* raw, uint8_t* rgb, int32_t quality) {
  return ProcessImageToBuffer(ExportKind{key ? key : "", true, quality}, info, raw, rgb) ? 1 : 0;
}

QN_EXPORT void IP_ImageResample(const uint8_t* src, int32_t srcWidth, int32_t srcHeight, uint8_t* dst,
                                int32_t dstWidth, int32_t dstHeight) {
  ImageResample(src, srcWidth, srcHeight, dst, dstWidth, dstHeight);
}
