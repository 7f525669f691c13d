/*
 * Computes what the simulated sensor records, one byte a pixel: each position keeps only the
 * colour its Bayer cell lets through. Both mosaic builders ask colourAt which of R, G and B that
 * is, so a change to its table moves them together.
 */
#include "sim/camera/TestScene.h"

namespace {
const uint8_t kBars[8][3] = {{235, 235, 235}, {235, 235, 16}, {16, 235, 235}, {16, 235, 16},
                             {235, 16, 235}, {235, 16, 16},  {16, 16, 235},  {40, 40, 40}};
}

int TestScene::colourAt(int phase, int x, int y) {
  // Row 0 / row 1 colours of each phase, from the left.
  static const int kCell[4][2][2] = {{{0, 1}, {1, 2}}, {{1, 0}, {2, 1}}, {{2, 1}, {1, 0}}, {{1, 2}, {0, 1}}};
  return kCell[phase & 3][y & 1][x & 1];
}

std::vector<uint8_t> TestScene::mosaic(int width, int height, int phase, uint32_t index) {
  std::vector<uint8_t> plane(static_cast<size_t>(width) * height);
  int barWidth = width / 8 > 0 ? width / 8 : 1;
  for (int y = 0; y < height; ++y) {
    int ramp = (y * 96) / (height > 1 ? height : 1);
    for (int x = 0; x < width; ++x) {
      int bar = ((x + int(index) * 4) / barWidth) % 8;
      int c = colourAt(phase, x, y);
      // The sum can run from 16 - 48 + 0 + 0 = -32 to 235 - 48 + 95 + 15 = 297; without the clamp
      // the byte cast would wrap dark spots to bright ones and the reverse.
      int v = kBars[bar][c] - 48 + ramp + ((x * 7 + y * 3) & 15);
      plane[size_t(y) * width + x] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
  }
  return plane;
}

std::vector<uint8_t> TestScene::mosaicOf(const std::vector<uint8_t>& rgb, int width, int height, int phase) {
  std::vector<uint8_t> plane(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const size_t at = size_t(y) * width + x;
      plane[at] = rgb[at * 3 + size_t(colourAt(phase, x, y))];
    }
  return plane;
}
