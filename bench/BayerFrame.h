// The deterministic raw frame the engine benchmarks share: ramps, waves and blocks at half level,
// one byte a site.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

inline std::vector<uint8_t> BayerTestFrame(int32_t width, int32_t height) {
  std::vector<uint8_t> raw(size_t(width) * height);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      double v = 110 + 70 * std::sin(x / 23.0 + ((y & 1) ? 0.7 : 0.0)) + 40 * std::cos(y / 31.0 + ((x & 1) ? 1.1 : 0));
      if ((x / 64 + y / 48) % 5 == 0) v *= 0.5;
      raw[size_t(y) * width + x] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
  return raw;
}
