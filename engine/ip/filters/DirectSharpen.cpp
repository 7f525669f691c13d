// Types 1 and 4's 3 x 3 sharpening: the pixel form, and its rows of two, four or eight pixels in
// double lanes doing the same operations in the same order (the Laplacian is a whole number, so
// the order of its sum does not matter).
#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

#include "engine/common/DemosaicRows.h"
#include "engine/common/RowBlocks.h"
#include "engine/common/TargetChoice.h"
#include "engine/common/WordLanes.h"
#include "engine/ip/Numeric.h"
#include "engine/ip/filters/EdgeRows.h"
#include "engine/ip/filters/SplitPlanesRows.h"

namespace {

uint8_t SharpenPixel(const uint8_t* plane, size_t i, int32_t w, double gain) {
  int32_t sum = 0;
  for (int32_t dy = -1; dy <= 1; ++dy)
    for (int32_t dx = -1; dx <= 1; ++dx) sum += plane[i + static_cast<ptrdiff_t>(dy) * w + dx];
  const int32_t centre = plane[i];
  const int32_t lap = 9 * centre - sum;
  return ClampToByte(centre + gain * lap);
}

#define FOR_EACH_TARGET_BODY "engine/ip/filters/DirectSharpenLanes.h"
#include "engine/common/ForEachTarget.h"

}  // namespace

void DirectSharpenFrame(FilterFrame& f, double gain, bool greenOnly, bool reference) {
  const int32_t w = f.w, h = f.h;
  uint8_t* const rgb = f.rgb;
  uint8_t* const planes[3] = {f.blue, f.green, f.red};
  if (w < 3 || h < 3) return f.Split();
  std::vector<uint8_t> lines;
  std::vector<int16_t> laps;
  if (!reference) try {
      lines.resize(3 * static_cast<size_t>(w));
      laps.resize(2 * static_cast<size_t>(w));
    } catch (const std::bad_alloc&) {
      reference = true;
    }
  if (reference) {
    f.Split();
    for (int c = greenOnly ? 1 : 0; c < (greenOnly ? 2 : 3); ++c)
      for (int32_t y = 1; y + 1 < h; ++y)
        for (int32_t x = 1; x + 1 < w; ++x) {
          const size_t i = static_cast<size_t>(y) * w + x;
          rgb[3 * i + c] = SharpenPixel(planes[c], i, w, gain);
        }
    return;
  }
  auto run = sse2::Run;
#if defined(__x86_64__) || defined(__i386__)
  if (TargetChoice() == 2) run = avx512::Run;
  if (TargetChoice() == 1) run = avx2::Run;
#endif
  run(planes, w, h, gain, greenOnly, rgb, lines.data(), laps.data());
}
