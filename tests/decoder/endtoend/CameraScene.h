// A known RGB scene, the camera files made from it, and the measures a decoded picture is judged by.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace endtoend {

// Top-down RGB image, 3 bytes a pixel in the order R, G, B.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> px;
  const uint8_t* at(int x, int y) const { return &px[(static_cast<size_t>(y) * width + x) * 3]; }
};

// A flat rectangle of the scene, in pixels, end exclusive.
struct Patch {
  int x0, y0, x1, y1;
  uint8_t r, g, b;
  bool neutral;
};

struct Scene {
  RgbImage image;
  std::vector<Patch> patches;
};

// Smooth colour ramps (red across, green down, blue against both) with four flat patches on the
// 16-pixel tile grid: greys 64, 128, 192 and one colour.
Scene MakeScene(int width, int height);

// The Bayer plane the camera would see: each site takes its own colour of the scene.
std::vector<uint8_t> Mosaic(const RgbImage& scene, int phase);

// A ".QNI" file: 16-byte header (gamma flag, compression flag, quality, payload length in
// 512-byte units), then the payload.
std::vector<uint8_t> QniFile(const std::vector<uint8_t>& payload, bool uncompressed, int quality, bool gammaOn);

// The compressed payload of a plane; heights that are not a multiple of 16 repeat the last row
// to fill the last tile row, which the decoder then clips.
std::vector<uint8_t> CompressPlane(const std::vector<uint8_t>& plane, int width, int height, int phase,
                                   int quality);

// A 24-bit bottom-up B, G, R pixel area of packed rows, turned top-down R, G, B.
RgbImage FromBottomUpBgr(const uint8_t* pixels, int width, int height);

// The engines' tone curve is not this test's business: one curve shared by the three channels
// is fitted to the picture (mean output per scene value, gaps interpolated) and the picture is
// compared against the scene seen through it.
std::vector<double> FitSharedToneCurve(const RgbImage& scene, const RgbImage& picture);
double Psnr(const RgbImage& scene, const RgbImage& picture, const std::vector<double>& curve);

struct PatchStats {
  double mean[3];
  int worstDeviation;  // largest |pixel - channel mean| inside the patch
};
// Over the patch shrunk by `inset` pixels on each side.
PatchStats MeasurePatch(const RgbImage& picture, const Patch& patch, int inset);

}  // namespace endtoend
