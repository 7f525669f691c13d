#include "engine/isp/ToneTables.h"

#include <cmath>
#include <cstring>

namespace {

// Points the encoding curve passes through: (input, output), rising in both. The curve between
// them is linear, rounded to the nearest code; the points include the decoding curve's telling
// values read backwards, so that the inverse lands on them too, and one below the top so that
// only the last input reaches the last code.
struct CurvePoint {
  int x, y;
};
constexpr CurvePoint kCurveAPoints[] = {
    {0, 0},      {44, 64},    {64, 95},    {75, 128},   {95, 192},   {115, 256},  {128, 295},
    {140, 320},  {173, 384},  {192, 418},  {209, 448},  {251, 512},  {256, 522},  {297, 576},
    {320, 610},  {345, 640},  {384, 684},  {404, 704},  {448, 744},  {476, 768},  {512, 796},
    {572, 832},  {576, 834},  {640, 868},  {704, 896},  {768, 924},  {832, 952},  {848, 960},
    {896, 981},  {960, 1008}, {1022, 1022}, {1023, 1023},
};
// Decoding values pinned where the rounded inverse of A falls one step short of them.
constexpr CurvePoint kCurveBPinned[] = {{896, 704}, {960, 848}};

struct Curves {
  int32_t a[kCurveSize];
  int32_t b[kCurveSize];
  Curves() {
    constexpr int points = sizeof kCurveAPoints / sizeof kCurveAPoints[0];
    for (int p = 0; p + 1 < points; ++p) {
      const CurvePoint lo = kCurveAPoints[p], hi = kCurveAPoints[p + 1];
      const int dx = hi.x - lo.x, dy = hi.y - lo.y;
      for (int x = lo.x; x <= hi.x; ++x) a[x] = lo.y + (2 * dy * (x - lo.x) + dx) / (2 * dx);
    }
    int j = 0;
    for (int i = 0; i < kCurveSize; ++i) {
      while (a[j] < i) ++j;  // a[1023] = 1023 ends every walk
      b[i] = j;
    }
    for (const CurvePoint& p : kCurveBPinned) b[p.x] = p.y;
  }
};

const Curves& TheCurves() {
  static const Curves curves;
  return curves;
}

// 1.099 x v^0.45 - 0.099 above 0.018, else 4.5 x v, for v = i / 255.
double Rec709Unscaled(int i) {
  const double v = i / 255.0;
  return v > 0.018 ? 1.099 * std::pow(v, 0.45) - 0.099 : 4.5 * v;
}

uint8_t TruncToByte(double y) { return static_cast<uint8_t>(y < 255.0 ? (y > 0.0 ? y : 0.0) : 255.0); }

}  // namespace

void SquareTable(uint8_t table[256]) {
  for (int i = 0; i < 256; ++i) {
    const double v = i / 255.0;
    table[i] = TruncToByte(255.0 * (v * v));
  }
}

namespace {
// The stages ask for these on every call; 256 powers each are worked out once.
struct Rec709Tables {
  uint8_t plain[256], power[256];
  Rec709Tables() {
    for (int i = 0; i < 256; ++i) {
      const double v = i / 255.0;
      const double y = v > 0.018 ? 255.0 * (1.099 * std::pow(v, 0.45) - 0.099) : 1147.5 * v;
      plain[i] = TruncToByte(y);
      power[i] = TruncToByte(255.0 * std::pow(Rec709Unscaled(i), 0.9));
    }
  }
};

const Rec709Tables& TheRec709Tables() {
  static const Rec709Tables tables;
  return tables;
}
}  // namespace

void Rec709Table(uint8_t table[256]) { std::memcpy(table, TheRec709Tables().plain, 256); }

void Rec709PowerTable(uint8_t table[256]) { std::memcpy(table, TheRec709Tables().power, 256); }

const int32_t* CurveA() { return TheCurves().a; }
const int32_t* CurveBLow() { return TheCurves().b; }
const int32_t* CurveBHigh() { return TheCurves().b + kCurveHalf; }
