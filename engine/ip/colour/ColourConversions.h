// Colour spaces of the saturation step, in 64-bit reals. A packed pixel is R x 65536 + G x 256 + B;
// byte results are written B, G, R.
#pragma once
#include <cstdint>

struct ColourTriple {
  double hue, saturation, third;  // lightness, value or intensity
};

ColourTriple RgbToHsl(uint32_t packed);  // hue in [0, 1]
void HslToRgb(double hue, double saturation, double lightness, uint8_t bgr[3]);
ColourTriple RgbToHsv(uint32_t packed);  // hue in degrees
void HsvToRgb(double hue, double saturation, double value, uint8_t bgr[3]);
ColourTriple RgbToHsi(uint32_t packed);  // hue in radians
void HsiToRgb(double hue, double saturation, double intensity, uint8_t bgr[3]);

inline uint32_t PackPixel(const uint8_t* bgr) {
  return (uint32_t(bgr[2]) << 16) | (uint32_t(bgr[1]) << 8) | bgr[0];
}
