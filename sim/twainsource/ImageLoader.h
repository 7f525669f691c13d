// Turns the test source's images into what a native transfer hands over: a global-memory block
// of a 40-byte BITMAPINFOHEADER followed by 24-bit rows of width x 3 bytes, bottom row first.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/GlobalMemory.h"
#include "sim/twainsource/SourceScript.h"

namespace twainsource {

struct BgrImage {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // bottom row first, rows of width x 3 bytes
};

// Synthetic content: "gradient" (smooth), "noise" (uniform random), "flat" (mid grey).
BgrImage SyntheticImage(int width, int height, const std::string& pattern, unsigned seed);
// 24-bit uncompressed BMP files (either row order, padded rows).
bool LoadBmp(const std::string& path, BgrImage& out);
bool LoadJpeg(const std::string& path, BgrImage& out);

HGLOBAL MakeDib(const BgrImage& image);
// Null when the image cannot be had. Camera files go through libQNTWDEC.so found in
// `libraryFolders` (the first that has it); without it they are not served.
HGLOBAL LoadAsDib(const ScriptImage& image, const std::vector<std::string>& libraryFolders);

}  // namespace twainsource
