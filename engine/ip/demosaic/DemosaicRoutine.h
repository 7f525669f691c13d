// The common form of every demosaic routine: 14-bit work plane in, B, G, R bytes out, every
// output byte written. topDown 0 stores plane row y as output row height - 1 - y.
#pragma once
#include <cstdint>

using DemosaicRoutine = void (*)(uint16_t* plane, int32_t width, int32_t height, int32_t topDown,
                                 int32_t reserved, uint8_t* out);

// Output row of plane row y.
inline int32_t OutputRow(int32_t y, int32_t height, int32_t topDown) { return topDown ? y : height - 1 - y; }

// Reflection without repeating the edge (-k reads k, n - 1 + k reads n - 1 - k), kept inside the
// frame for frames too small to reflect into.
inline int32_t MirrorIndex(int32_t i, int32_t n) {
  if (i < 0) i = -i;
  if (i >= n) i = 2 * n - 2 - i;
  if (i < 0) i = 0;
  if (i >= n) i = n - 1;
  return i;
}
