// Type 3's kernel: the pixel form, and its rows of two, four or eight pixels in double lanes doing
// the same operations in the same order.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "engine/common/RowBlocks.h"
#include "engine/common/TargetChoice.h"
#include "engine/ip/Numeric.h"
#include "engine/ip/filters/EdgeRows.h"

namespace {

// Weights run row by row from the top left, so k[4] falls on plane[i] itself. The additions keep
// that order because floating-point rounding depends on it. Pixel i needs a neighbour on every
// side, which the caller's loop bounds ensure.
uint8_t DogPixel(const uint8_t* plane, size_t i, int32_t w, const double* k, double sum) {
  double v = 0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) v += k[(dy + 1) * 3 + dx + 1] * plane[i + static_cast<ptrdiff_t>(dy) * w + dx];
  return ClampToByte(v / sum);
}

#define FOR_EACH_TARGET_BODY "engine/ip/filters/DifferenceOfGaussiansLanes.h"
#include "engine/common/ForEachTarget.h"

}  // namespace

void DifferenceOfGaussiansPlane(const uint8_t* plane, int32_t w, int32_t h, const double k[9], double sum, uint8_t* out,
                                bool reference) {
  // Below 3 x 3 no pixel has all eight neighbours, so out stays untouched.
  if (w < 3 || h < 3) return;
  std::vector<double> ring;
  if (!reference) try {
      ring.resize(3 * static_cast<size_t>(w));
    } catch (const std::bad_alloc&) {
      // The pixel form needs no scratch memory, so a failed allocation changes the route, not
      // whether the plane gets filtered.
      reference = true;
    }
  if (reference) {
    for (int32_t y = 1; y + 1 < h; ++y)
      for (int32_t x = 1; x + 1 < w; ++x) {
        const size_t i = static_cast<size_t>(y) * w + x;
        // The plane is packed but out steps three bytes per pixel: i = 5 writes out[15] and leaves
        // out[16] and out[17] alone. Border pixels are not written.
        out[3 * i] = DogPixel(plane, i, w, k, sum);
      }
    return;
  }
  // Stays the choice on other processors and for any TargetChoice() other than 1 or 2.
  auto run = sse2::Run;
#if defined(__x86_64__) || defined(__i386__)
  if (TargetChoice() == 2) run = avx512::Run;
  if (TargetChoice() == 1) run = avx2::Run;
#endif
  run(plane, w, h, k, sum, out, ring.data());
}
