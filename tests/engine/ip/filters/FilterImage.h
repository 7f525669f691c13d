// An image in a loaded context with the scratch planes where the demosaic leaves them, for
// calling one filter at a time. Pixel (x, y) is column x of row y in memory order.
#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/engine/ip/IpStepContext.h"

class FilterImage {
 public:
  FilterImage(int32_t w, int32_t h, const std::string& keys = "", const std::string& extra = "")
      : step(w, h, std::vector<uint8_t>(size_t(w) * h, 0), keys, 0, extra), ctx(step.ctx), w(w), h(h) {
    ctx.ScratchRed = reinterpret_cast<uint8_t*>(step.plane.data());
    ctx.ScratchGreen = step.raw.data();
    ctx.ScratchBlue = reinterpret_cast<uint8_t*>(step.plane.data()) + size_t(w) * h;
  }
  uint8_t* Px(int32_t x, int32_t y) { return &step.rgb[(size_t(y) * w + x) * 3]; }
  void Set(int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b) {
    uint8_t* p = Px(x, y);
    p[0] = b;
    p[1] = g;
    p[2] = r;
  }
  void Fill(uint8_t r, uint8_t g, uint8_t b) {
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) Set(x, y, r, g, b);
  }
  void Grey(uint8_t v) { Fill(v, v, v); }
  void Random(uint32_t seed) {
    std::mt19937 gen(seed);
    for (uint8_t& b : step.rgb) b = uint8_t(gen());
  }
  // Smooth ramps with noise on them: what the noise filters are for.
  void Noisy(uint32_t seed, int amplitude = 24) {
    std::mt19937 gen(seed);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c) {
          const int base = 40 + (x * 3 + y * 2 + c * 50) % 170;
          const int v = base + int(gen() % (2 * amplitude + 1)) - amplitude;
          Px(x, y)[c] = uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
        }
  }
  std::vector<uint8_t>& Bytes() { return step.rgb; }
  // (r, g, b) of a pixel.
  std::vector<int> Rgb(int32_t x, int32_t y) { return {Px(x, y)[2], Px(x, y)[1], Px(x, y)[0]}; }

  IpStepContext step;
  IPContext& ctx;
  int32_t w, h;
};
