// The simulated camera's encoder of compressed Bayer frames: 16 x 16 tiles of four 8 x 8 blocks
// (green of rows 0-7, green of rows 8-15, red, blue), forward DCT, quantisation with the camera
// table scaled by quality, baseline Huffman coding with the standard luminance tables, tiles in
// columns, each column starting on a 16-byte boundary where the host's reader will look for it.
#pragma once
#include <cstdint>
#include <vector>

class FrameEncoder {
 public:
  static std::vector<uint8_t> encode(const uint8_t* plane, int width, int height, int phase, int quality);
  // The 64 quantisation steps in coding (zigzag) order for a quality.
  static std::vector<int> quantTable(int quality);
};
