// Averages each pixel along every direction whose change, a median of 13 differences of the
// intensity B + G + R, is within 5 of the flattest one.
#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/ip/filters/FilterPlanes.h"
#include "engine/ip/filters/NoiseFilters.h"

int32_t Median13Int(int32_t v[13]) {
  for (int i = 0; i < 7; ++i)
    for (int j = i + 1; j < 13; ++j)
      if (v[i] > v[j]) std::swap(v[i], v[j]);
  return v[6];
}

namespace {

struct Offset {
  int dx, dy;
};
struct Difference {
  Offset a, b;
};
// Nine differences per direction; the fifth counts five times.
constexpr Difference kLists[4][9] = {
    {{{-1, -1}, {-1, 0}},
     {{0, -1}, {0, 0}},
     {{1, -1}, {1, 0}},
     {{-1, -1}, {-1, 1}},
     {{0, -1}, {0, 1}},
     {{1, -1}, {1, 1}},
     {{-1, 0}, {-1, 1}},
     {{0, 0}, {0, 1}},
     {{1, 0}, {1, 1}}},
    {{{-1, -1}, {0, -1}},
     {{-1, 0}, {0, 0}},
     {{-1, 1}, {0, 1}},
     {{-1, -1}, {1, -1}},
     {{-1, 0}, {1, 0}},
     {{-1, 1}, {1, 1}},
     {{0, -1}, {1, -1}},
     {{0, 0}, {1, 0}},
     {{0, 1}, {1, 1}}},
    {{{-1, -1}, {0, 0}},
     {{0, 0}, {1, 1}},
     {{0, -1}, {1, 0}},
     {{-1, 0}, {0, 1}},
     {{-1, -1}, {1, 1}},
     {{-1, -2}, {0, -1}},
     {{1, 0}, {2, 1}},
     {{-2, -1}, {-1, 0}},
     {{0, 1}, {1, 2}}},
    {{{1, -1}, {0, 0}},
     {{0, 0}, {-1, 1}},
     {{0, -1}, {-1, 0}},
     {{1, 0}, {0, 1}},
     {{1, -1}, {-1, 1}},
     {{1, -2}, {0, -1}},
     {{-1, 0}, {-2, 1}},
     {{2, -1}, {1, 0}},
     {{0, 1}, {-1, 2}}},
};
constexpr Offset kNeighbours[4][2] = {{{0, -1}, {0, 1}}, {{-1, 0}, {1, 0}}, {{-1, -1}, {1, 1}}, {{1, -1}, {-1, 1}}};

}  // namespace

void SmoothDirectional(IPContext& ctx) {
  const int32_t w = ctx.Info->Width, h = ctx.Info->Height;
  // Two-step reflections need three samples an axis.
  if (w < 3 || h < 3 || !ctx.Rgb) return;
  const size_t n = static_cast<size_t>(w) * h;
  std::vector<uint8_t> copy;
  std::vector<int32_t> intensity;
  try {
    copy.assign(ctx.Rgb, ctx.Rgb + 3 * n);
    intensity.resize(n);
  } catch (const std::bad_alloc&) {
    return;
  }
  for (size_t i = 0; i < n; ++i) intensity[i] = copy[3 * i] + copy[3 * i + 1] + copy[3 * i + 2];
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      auto at = [&](Offset o) { return static_cast<size_t>(Reflect(y + o.dy, h)) * w + Reflect(x + o.dx, w); };
      int32_t strength[4];
      for (int d = 0; d < 4; ++d) {
        int32_t v[13];
        for (int k = 0; k < 9; ++k) v[k] = intensity[at(kLists[d][k].a)] - intensity[at(kLists[d][k].b)];
        v[9] = v[10] = v[11] = v[12] = v[4];
        strength[d] = std::abs(Median13Int(v));
      }
      const int32_t t = *std::min_element(strength, strength + 4) + 5;
      const uint8_t* c = &copy[3 * (static_cast<size_t>(y) * w + x)];
      int32_t sum[3] = {2 * c[0], 2 * c[1], 2 * c[2]}, count = 2;
      for (int d = 0; d < 4; ++d) {
        if (strength[d] >= t) continue;
        for (const Offset& o : kNeighbours[d]) {
          const uint8_t* p = &copy[3 * at(o)];
          sum[0] += p[0];
          sum[1] += p[1];
          sum[2] += p[2];
        }
        count += 2;
      }
      uint8_t* out = ctx.Rgb + 3 * (static_cast<size_t>(y) * w + x);
      for (int ch = 0; ch < 3; ++ch) out[ch] = static_cast<uint8_t>(sum[ch] / count);
    }
  }
}
