// The 24-bit bottom-up DIB that both engines hand to their caller in a global-memory block.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/win/Dib.h"
#include "platform/win/GlobalMemory.h"

// Allocates a cleared block (header, pixels, then `extraBytes`), writes the header and returns the
// block locked once with `*pixels` set behind the header; null when it cannot be made. Cleared so
// that pixels no stage writes, and any spare bytes, carry nothing of earlier allocations.
inline HGLOBAL AllocDib24(int32_t width, int32_t height, size_t pixelBytes, size_t extraBytes, uint8_t** pixels) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(BITMAPINFOHEADER) + pixelBytes + extraBytes);
  if (block == nullptr) return nullptr;
  auto* bytes = static_cast<uint8_t*>(GlobalLock(block));
  if (bytes == nullptr) {
    GlobalFree(block);
    return nullptr;
  }
  BITMAPINFOHEADER header{};
  header.biSize = sizeof(BITMAPINFOHEADER);
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  header.biSizeImage = static_cast<DWORD>(pixelBytes);
  header.biXPelsPerMeter = 3937;
  header.biYPelsPerMeter = 3937;
  std::memcpy(bytes, &header, sizeof header);
  *pixels = bytes + sizeof header;
  return block;
}
