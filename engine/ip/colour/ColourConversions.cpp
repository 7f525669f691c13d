/*
 * Converts packed 0xRRGGBB colours to HSL, HSV and HSI and back to B, G, R bytes. The forward
 * functions scale the channels to 0..1 and return hue and saturation 0 for greys; the inverse ones
 * compute in fractions and leave scaling and clamping to Store. Hue is a fraction of a turn in
 * HSL, degrees in HSV and radians in HSI, so a triple fits only its own inverse.
 */
#include "engine/ip/colour/ColourConversions.h"

#include <cmath>

#include "engine/ip/Numeric.h"

namespace {
constexpr double kByteScale = 0.00392156862745098;  // 1 / 255
constexpr double kPi = 3.14159265358979323846;

struct Channels {
  double r, g, b;
};
Channels Normalised(uint32_t packed) {
  return {((packed >> 16) & 0xFF) * kByteScale, ((packed >> 8) & 0xFF) * kByteScale, (packed & 0xFF) * kByteScale};
}
void Store(double r, double g, double b, double scale, uint8_t bgr[3]) {
  bgr[2] = ClampToByte(r * scale);
  bgr[1] = ClampToByte(g * scale);
  bgr[0] = ClampToByte(b * scale);
}
double Max3(double a, double b, double c) { return a > b ? (a > c ? a : c) : (b > c ? b : c); }
double Min3(double a, double b, double c) { return a < b ? (a < c ? a : c) : (b < c ? b : c); }
}  // namespace

ColourTriple RgbToHsl(uint32_t packed) {
  const Channels c = Normalised(packed);
  const double mx = Max3(c.r, c.g, c.b), mn = Min3(c.r, c.g, c.b);
  const double l = (mx + mn) / 2;
  const double d = mx - mn;
  if (l == 0 || d == 0) return {0, 0, l};
  const double s = l <= 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
  const double hr = (mx - c.r) / d, hg = (mx - c.g) / d, hb = (mx - c.b) / d;
  double m;
  // Which channel is the minimum decides the side of the main colour. Pure red has green at the
  // minimum and hb = 1, so m is 6 and the hue 1 rather than 0.
  if (c.r == mx) m = c.g != mn ? 1 - hg : 5 + hb;
  else if (c.g == mx) m = c.b != mn ? 3 - hb : 1 + hr;
  else m = c.r != mn ? 5 - hr : 3 + hg;
  return {m / 6, s, l};
}

void HslToRgb(double hue, double saturation, double lightness, uint8_t bgr[3]) {
  const double q = lightness <= 0.5 ? lightness * (1 + saturation) : lightness + saturation - lightness * saturation;
  if (!(q > 0)) {
    bgr[0] = bgr[1] = bgr[2] = 0;
    return;
  }
  const double p = 2 * lightness - q;
  const double m = 6 * hue;
  // Hue is not wrapped here and must lie in 0..1. A hue of 0.25 gives m = 1.5, so sector 1 with f
  // = 0.5; at full saturation and lightness 0.5 that is R 0.5, G 1, B 0.
  const int32_t i = TruncToInt(m);
  const double f = m - i;
  const double rise = p + (q - p) * f, fall = q - (q - p) * f;
  switch (i) {
    case 1: Store(fall, q, p, 255, bgr); break;
    case 2: Store(p, q, rise, 255, bgr); break;
    case 3: Store(p, fall, q, 255, bgr); break;
    case 4: Store(rise, p, q, 255, bgr); break;
    case 5: Store(q, p, fall, 255, bgr); break;
    default: Store(q, rise, p, 255, bgr); break;  // 0 and 6
  }
}

ColourTriple RgbToHsv(uint32_t packed) {
  const Channels c = Normalised(packed);
  const double v = Max3(c.r, c.g, c.b), d = v - Min3(c.r, c.g, c.b);
  if (v == 0 || d == 0) return {0, 0, v};
  double h;
  if (c.r == v) h = 60 * ((c.g - c.b) / d);
  else if (c.g == v) h = 60 * ((c.b - c.r) / d + 2);
  else h = 60 * ((c.r - c.g) / d + 4);
  // With red largest and blue above green the angle is negative: R 255, G 0, B 51 gives -12,
  // stored as 348.
  if (h < 0) h += 360;
  return {h, d / v, v};
}

void HsvToRgb(double hue, double saturation, double value, uint8_t bgr[3]) {
  // Subtracting 360 from an infinite hue would leave it infinite and the loop below would not end.
  if (!std::isfinite(hue)) hue = 0;
  while (hue < 0) hue += 360;
  while (hue >= 360) hue -= 360;
  if (saturation == 0) {
    Store(value, value, value, 255, bgr);
    return;
  }
  const double x = hue / 60;
  const double i = std::floor(x);
  const double f = x - i;
  const double p = value * (1 - saturation), q = value * (1 - saturation * f),
               t = value * (1 - saturation * (1 - f));
  switch (static_cast<int>(i)) {
    case 0: Store(value, t, p, 255, bgr); break;
    case 1: Store(q, value, p, 255, bgr); break;
    case 2: Store(p, value, t, 255, bgr); break;
    case 3: Store(p, q, value, 255, bgr); break;
    case 4: Store(t, p, value, 255, bgr); break;
    default: Store(value, p, q, 255, bgr); break;
  }
}

ColourTriple RgbToHsi(uint32_t packed) {
  const Channels c = Normalised(packed);
  const double sum = c.r + c.g + c.b;
  const double intensity = sum / 3;
  if (intensity == 0) return {0, 0, 0};
  const double o = std::sqrt((c.g - c.b) * (c.r - c.b) + (c.r - c.g) * (c.r - c.g));
  if (o == 0) return {0, 0, intensity};
  double x = ((c.r - c.g) + (c.r - c.b)) * 0.5 / o;
  // Rounding can carry x just past 1 or -1, where acos returns NaN.
  if (x < -1) x = -1;
  if (x > 1) x = 1;
  double h = std::acos(x);
  const double s = 1 - 3 * Min3(c.r, c.g, c.b) / sum;
  // acos covers half the circle; blue above green means the other half.
  if (c.b > c.g) h = 2 * kPi - h;
  return {h, s, intensity};
}

void HsiToRgb(double hue, double saturation, double intensity, uint8_t bgr[3]) {
  if (!std::isfinite(hue)) hue = 0;
  while (hue < 0) hue += 2 * kPi;
  while (hue > 2 * kPi) hue -= 2 * kPi;
  if (intensity < 0) intensity = 0;
  if (intensity > 1) intensity = 1;
  if (saturation > 1) saturation = 1;
  double r, g, b;
  if (saturation == 0) {
    r = g = b = 1.0 / 3;
  } else {
    // r, g and b are shares of the channel sum and add up to 1. In each third of the circle one
    // channel takes this smallest share, w gives the leading one from the angle within that third,
    // and the last takes the remainder.
    const double f = (1 - saturation) / 3;
    auto w = [saturation](double a) { return (1 + saturation * std::cos(a) / std::cos(kPi / 3 - a)) / 3; };
    if (hue <= 2 * kPi / 3) {
      b = f;
      r = w(hue);
      g = 1 - (f + r);
    } else if (hue <= 4 * kPi / 3) {
      const double a = hue - 2 * kPi / 3;
      r = f;
      g = w(a);
      b = 1 - (f + g);
    } else {
      const double a = hue - 4 * kPi / 3;
      g = f;
      b = w(a);
      r = 1 - (f + b);
    }
  }
  // The sum is three times the intensity, hence 3 x 255. Pure red has intensity 1/3 and share 1,
  // which gives 255.
  Store(r * intensity, g * intensity, b * intensity, 765, bgr);
}
