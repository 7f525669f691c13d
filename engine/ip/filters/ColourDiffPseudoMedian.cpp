// Red and blue rebuilt from green and a median of medians of the colour differences.
#include <algorithm>

#include "engine/ip/Numeric.h"
#include "engine/ip/filters/FilterPlanes.h"
#include "engine/ip/filters/NoiseFilters.h"

namespace {

inline int32_t Mid3(int32_t a, int32_t b, int32_t c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

// Leaves 0..23 from the bottom row of the 5 x 5 window upward (the top-right cell left out),
// leaves 24..26 the centre.
int32_t PseudoMedian(const int32_t* leaf) {
  int32_t m[9];
  for (int k = 0; k < 9; ++k) m[k] = Mid3(leaf[3 * k], leaf[3 * k + 1], leaf[3 * k + 2]);
  return Mid3(Mid3(m[0], m[1], m[2]), Mid3(m[3], m[4], m[5]), Mid3(m[6], m[7], m[8]));
}

}  // namespace

void ColourDiffPseudoMedian(IPContext& ctx) {
  FilterFrame f(ctx);
  if (f.w < 5 || f.h < 5) return;
  for (int32_t y = 2; y + 2 < f.h; ++y) {
    for (int32_t x = 2; x + 2 < f.w; ++x) {
      int32_t lr[27], lb[27];
      int k = 0;
      for (int dy = 2; dy >= -2; --dy) {
        const size_t row = static_cast<size_t>(y + dy) * f.w;
        const int last = dy == -2 ? 1 : 2;
        for (int dx = -2; dx <= last; ++dx, ++k) {
          const size_t i = row + x + dx;
          lr[k] = f.green[i] - f.red[i];
          lb[k] = f.green[i] - f.blue[i];
        }
      }
      lr[24] = lr[25] = lr[26] = lr[12];
      lb[24] = lb[25] = lb[26] = lb[12];
      const size_t i = static_cast<size_t>(y) * f.w + x;
      const int32_t g = f.green[i];
      uint8_t* px = f.rgb + 3 * i;
      px[1] = static_cast<uint8_t>(g);
      px[0] = ClampIntToByte(g - PseudoMedian(lb));
      px[2] = ClampIntToByte(g - PseudoMedian(lr));
    }
  }
}
