// Runs single stages of the engine on small planes with the tuning-section settings a test gives.
#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/isp/IspSettings.h"
#include "engine/isp/StageScript.h"
#include "tests/engine/isp/IspTestSupport.h"

namespace isptest {

class StageRunner {
 public:
  // Every later stage reads `settings` ("ND1_V=2.5\n" and the like) from its tuning section.
  void Settings(const std::string& settings) {
    SetCurrentSettings(folder_.Write("stage.ini", "[48]\n" + settings), "48");
  }

  // Runs `code` on a copy of `img` (and, for raw stages, on `raw`) with the given Bayer phase.
  RgbImage Rgb(int code, const RgbImage& img, int quality = 0, int phase = 0) {
    std::vector<uint8_t> raw(static_cast<size_t>(img.width) * img.height, 0);
    return Run(code, img, raw, quality, phase);
  }
  std::vector<uint8_t> Raw(int code, std::vector<uint8_t> raw, int width, int height, int phase = 0) {
    RgbImage img{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3, 0)};
    Run(code, img, raw, 0, phase);
    return raw;
  }
  RgbImage Run(int code, RgbImage img, std::vector<uint8_t>& raw, int quality, int phase) {
    info_ = IPImageInfo{};
    info_.Width = img.width;
    info_.Height = img.height;
    info_.BayerPhase = phase;
    ISPContext ctx = MakeIspContext(&info_, raw.data(), img.bytes.data());
    RunStage(ctx, code, quality, 0);
    return img;
  }

 private:
  TempFolder folder_;
  IPImageInfo info_{};
};

inline RgbImage Uniform(int width, int height, uint8_t b, uint8_t g, uint8_t r) {
  RgbImage img{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
  for (size_t i = 0; i < img.bytes.size(); i += 3) {
    img.bytes[i] = b;
    img.bytes[i + 1] = g;
    img.bytes[i + 2] = r;
  }
  return img;
}

// Low-contrast noise over a soft scene: most luma differences fall inside the range tables.
inline RgbImage NoisyScene(int width, int height, unsigned seed, int noise = 12) {
  RgbImage img = SmoothScene(width, height);
  std::mt19937 rng(seed);
  for (auto& b : img.bytes) {
    const int v = b + static_cast<int>(rng() % (2 * noise + 1)) - noise;
    b = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
  }
  return img;
}

}  // namespace isptest
