// Raw planes for checking the demosaics' fast forms against their references: inputs on which ties,
// zero gradients, equal weights, clamps and both sample extremes all happen.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace demosaictest {

// Noise with runs of flat samples and both extremes; `top` is the largest sample (16383 for the
// work plane's 14 bits, 65535 past it).
inline std::vector<uint16_t> NoisyPlane(int32_t w, int32_t h, uint32_t seed, uint32_t top = 16383) {
  std::vector<uint16_t> plane(size_t(w) * h);
  for (size_t i = 0; i < plane.size(); ++i) {
    seed = seed * 1103515245u + 12345u;
    const uint32_t v = seed >> 15;
    plane[i] = uint16_t(i % 11 < 3 ? 8000 : v % 9 == 0 ? 0 : v % 9 == 1 ? top : v % (top + 1));
  }
  return plane;
}

// Square patches of `side` pixels, in turn flat, sloped, noisy and striped between 0 and `top`
// (16383 or 65535).
inline std::vector<uint16_t> PatchPlane(int32_t w, int32_t h, uint32_t seed, uint32_t top, int32_t side = 7) {
  std::vector<uint16_t> plane(size_t(w) * h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      seed = seed * 1103515245u + 12345u;
      const uint32_t v = seed >> 17;
      uint16_t s;
      switch ((x / side + y / side) % 4) {
        case 0: s = 6000; break;                                                 // flat
        case 1: s = uint16_t(4000 + 5 * x + 3 * y + (v & 3)); break;             // slope
        case 3: s = uint16_t(((x / 3 + y) & 1) ? top : 0); break;                // stripes
        default: s = uint16_t(v < 3000 ? 0 : v > 29000 ? top : v & top);        // noise
      }
      plane[size_t(y) * w + x] = s;
    }
  return plane;
}

}  // namespace demosaictest
