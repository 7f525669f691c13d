// A 16-tap kernel behind and above the pixel, a frame of 3 cut off, the rest enlarged back. Taps
// are addressed by storage position, so left of column 0 they read the end of the row above.
#include <new>
#include <vector>

#include "engine/common/ImageResample.h"
#include "engine/ip/filters/FilterPlanes.h"
#include "engine/ip/filters/NoiseFilters.h"

namespace {
struct Tap {
  int dy, dx;
  double weight;
};
constexpr Tap kTaps[16] = {
    {-2, -4, 0.048}, {-2, -3, 0.069}, {-2, -2, 0.056}, {-2, -1, 0.022}, {-1, -5, 0.029}, {-1, -4, 0.073},
    {-1, -3, 0.113}, {-1, -2, 0.096}, {-1, -1, 0.050}, {0, -4, 0.055},  {0, -3, 0.112},  {0, -2, 0.105},
    {0, -1, 0.058},  {1, -3, 0.040},  {1, -2, 0.042},  {1, -1, 0.030},
};
}  // namespace

void SmoothCropEnlarge(IPContext& ctx) {
  FilterFrame f(ctx);
  if (f.w < 7 || f.h < 7) return;
  const int32_t cw = f.w - 6, ch = f.h - 6;
  std::vector<uint8_t> cropped;
  try {
    cropped.resize(static_cast<size_t>(cw) * ch * 3);
  } catch (const std::bad_alloc&) {
    return;
  }
  ptrdiff_t offset[16];
  for (int t = 0; t < 16; ++t) offset[t] = static_cast<ptrdiff_t>(kTaps[t].dy) * f.w + kTaps[t].dx;
  const uint8_t* planes[3] = {f.blue, f.green, f.red};
  for (int32_t y = 3; y <= f.h - 4; ++y) {
    uint8_t* out = &cropped[static_cast<size_t>(y - 3) * cw * 3];
    for (int c = 0; c < 3; ++c) {
      const uint8_t* p = planes[c] + static_cast<size_t>(y) * f.w;
      for (int32_t x = 3; x <= f.w - 4; ++x) {
        double v = 0;
        for (int t = 0; t < 16; ++t) v += kTaps[t].weight * p[x + offset[t]];
        out[(x - 3) * 3 + c] = v <= 0 ? 0 : (v >= 255 ? 255 : static_cast<uint8_t>(v));
      }
    }
  }
  ImageResampleBilinear(cropped.data(), cw, ch, f.rgb, f.w, f.h);
}
