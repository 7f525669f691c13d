// A stand-in raw-image engine for QNTWDEC's tests: its "image" is the Bayer plane it was given,
// grey, bottom row first, so a test sees exactly what QNTWDEC handed over. It also reports the
// quality, the processing mode and the sensor id in spare header fields.
#include <cstring>

#include "engine/common/IPImageInfo.h"
#include "platform/win/Dib.h"
#include "platform/win/GlobalMemory.h"

namespace {
int32_t g_mode = -1;

void Render(const IPImageInfo* info, const uint8_t* raw, uint8_t* rgb) {
  for (int y = 0; y < info->Height; ++y) {
    const uint8_t* src = raw + static_cast<size_t>(info->Height - 1 - y) * info->Width;
    for (int x = 0; x < info->Width; ++x) std::memset(rgb + (static_cast<size_t>(y) * info->Width + x) * 3, src[x], 3);
  }
}
}  // namespace

QN_EXPORT int32_t IP_SetProcessingMode(int32_t mode) {
  g_mode = mode;
  return mode;
}

QN_EXPORT HGLOBAL IP_hDIB_Ex(const char* key, IPImageInfo* info, uint8_t* raw, int32_t quality) {
  if (!key || std::strcmp(key, "SOFTWARE\\QN7310C") != 0) return nullptr;
  const size_t pixels = static_cast<size_t>(info->Width) * info->Height * 3;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, sizeof(BITMAPINFOHEADER) + pixels);
  auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(h));
  std::memset(header, 0, sizeof *header);
  header->biSize = 40;
  header->biWidth = info->Width;
  header->biHeight = info->Height;
  header->biPlanes = 1;
  header->biBitCount = 24;
  header->biSizeImage = static_cast<DWORD>(pixels);
  header->biXPelsPerMeter = quality;
  header->biYPelsPerMeter = g_mode;
  header->biClrUsed = static_cast<DWORD>(info->SensorId);
  Render(info, raw, reinterpret_cast<uint8_t*>(header + 1));
  return h;
}

QN_EXPORT int32_t IP_pRGB24_Ex(const char* key, IPImageInfo* info, uint8_t* raw, uint8_t* rgb, int32_t quality) {
  if (!key || std::strcmp(key, "SOFTWARE\\QN7310C") != 0) return 0;
  (void)quality;
  Render(info, raw, rgb);
  return 1;
}
