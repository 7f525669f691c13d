// Test oracle for the camera's compressed frames, built on libjpeg alone: every 16-pixel tile
// column is coded as one baseline JPEG (green 1x2, red and blue 1x1, one quantisation table and
// the standard luminance Huffman tables for all three), and its entropy-coded segment is laid into
// the payload where the camera's bit reader looks for it. libjpeg's own raw decode of the same
// JPEGs gives the expected plane.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace testkit {

// Colour of a Bayer site: 0 red, 1 green, 2 blue.
int BayerColour(int phase, int row, int column);

struct EncodedFrame {
  std::vector<uint8_t> payload;
  std::vector<size_t> columnStarts;  // offset of each tile column's data
  size_t readerEnd = 0;              // where the bit reader stands after the last tile
  std::vector<uint8_t> expected;     // libjpeg's decode of the same coefficients, width x height
  bool hasStuffedFF = false;         // some column's data holds a stuffed 0xFF 0x00
  bool bitCountsAgree = true;        // every column's counted bits match its segment length
};

// Width and height multiples of 16. The payload ends `tailBytes` after readerEnd, then is padded
// with zeros up to a multiple of `roundTo`.
EncodedFrame EncodeFrame(const std::vector<uint8_t>& plane, int width, int height, int phase, int quality,
                         size_t tailBytes = 16, size_t roundTo = 1);

// A smooth test scene with some noise, as a Bayer plane.
std::vector<uint8_t> MakeScene(int width, int height, int phase, unsigned seed, int noise = 6);

}  // namespace testkit
