// The four exports of libQNISP.so and its start-up.
#include <dlfcn.h>

#include <cstring>
#include <string>

#include "engine/common/DibBlock.h"
#include "engine/common/ImageResample.h"
#include "engine/isp/IspImage.h"
#include "engine/isp/IspSettings.h"
#include "engine/isp/QNISP.h"
#include "platform/win/Dib.h"

namespace {

// Passing its own address to dladdr yields the path this library was loaded from, whatever program
// loaded it. The last slash is kept, so "/opt/cam/libQNISP.so" gives "/opt/cam/" and a file name
// can be appended directly. A failed lookup or a path without a slash gives an empty string.
std::string LibraryFolder() {
  Dl_info where{};
  if (dladdr(reinterpret_cast<const void*>(&LibraryFolder), &where) == 0 || where.dli_fname == nullptr)
    return std::string();
  const std::string file = where.dli_fname;
  const size_t slash = file.find_last_of('/');
  return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

__attribute__((constructor)) void OnLibraryLoad() {
  SetProcessingMode(0);
  // ChooseSettings looks for the sensor INI files in the folder of this path. With an empty folder
  // it is the bare name "QNISP.INI".
  SetMasterIniPath(LibraryFolder() + "QNISP.INI");
}

}  // namespace

// Returns the mode just stored, not the previous one; the setting is shared by the whole process.
QN_EXPORT int32_t IP_SetProcessingMode(int32_t mode) {
  SetProcessingMode(mode);
  return mode;
}

QN_EXPORT HGLOBAL IP_hDIB_Ex(const char* /*key*/, IPImageInfo* info, uint8_t* raw, int32_t quality) {
  const size_t imageBytes = IspImageBytes(info);
  // Checked before allocating, so a refused call leaves no block behind.
  if (imageBytes == 0 || raw == nullptr) return nullptr;
  uint8_t* pixels = nullptr;
  HGLOBAL block = AllocDib24(info->Width, info->Height, imageBytes, 0, &pixels);
  if (block == nullptr) return nullptr;
  ProcessIspImage(info, raw, pixels, quality);
  return block;  // still locked once, as callers expect
}

// Returns 0 with rgb untouched when the input is refused.
QN_EXPORT int32_t IP_pRGB24_Ex(const char* /*key*/, IPImageInfo* info, uint8_t* raw, uint8_t* rgb,
                               int32_t quality) {
  return ProcessIspImage(info, raw, rgb, quality) ? 1 : 0;
}

QN_EXPORT void IP_ImageResample(const uint8_t* src, int32_t srcWidth, int32_t srcHeight, uint8_t* dst,
                                int32_t dstWidth, int32_t dstHeight) {
  ImageResample(src, srcWidth, srcHeight, dst, dstWidth, dstHeight);
}
