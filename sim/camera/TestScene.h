// The moving test scene the simulated camera films: colour bars drifting to the right and a
// brightness ramp, sampled as a Bayer mosaic.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class TestScene {
 public:
  // The mosaic of frame `index` at the given size and Bayer phase (0 RGGB, 1 GRBG, 2 BGGR, 3 GBRG).
  static std::vector<uint8_t> mosaic(int width, int height, int phase, uint32_t index);
  // The mosaic of a still picture: R, G, B bytes a pixel, rows top-down.
  static std::vector<uint8_t> mosaicOf(const std::vector<uint8_t>& rgb, int width, int height, int phase);
  // 0 = red, 1 = green, 2 = blue at plane position (x, y).
  static int colourAt(int phase, int x, int y);
};
