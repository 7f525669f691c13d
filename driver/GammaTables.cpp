// The 13 gamma curves of the last pipeline step. The picture tuning fixes a few points of the
// steepest, middle and flattest curves; each curve is the monotone cubic (Fritsch-Carlson,
// harmonic-mean slopes) through its points, so it meets them exactly and never falls, and the
// curves between the fixed ones take points interpolated between their neighbours.
#include <cmath>

#include "driver/CameraDevice.h"

namespace qn7310c {
namespace {

constexpr int kTables = 13;
constexpr int kPoints = 6;  // 0, the four tuned inputs, and the first input mapped to 255
constexpr int kTunedInputs[4] = {32, 64, 128, 192};

struct Curve {
  int outputs[4];  // at kTunedInputs
  int fullAt;      // first input that maps to 255
};

// Tables 0, 6 and 12.
constexpr Curve kSteepest = {{120, 172, 227, 249}, 230};
constexpr Curve kMiddle = {{51, 105, 191, 240}, 240};
constexpr Curve kFlattest = {{20, 59, 154, 229}, 244};

int Between(int a, int b, int step, int steps) { return int(std::lround(a + double(b - a) * step / steps)); }

Curve CurveOfTable(int k) {
  const Curve& from = k <= 6 ? kSteepest : kMiddle;
  const Curve& to = k <= 6 ? kMiddle : kFlattest;
  const int step = k <= 6 ? k : k - 6;
  Curve c{};
  for (int i = 0; i < 4; ++i) c.outputs[i] = Between(from.outputs[i], to.outputs[i], step, 6);
  c.fullAt = Between(from.fullAt, to.fullAt, step, 6);
  return c;
}

// Slopes at the points for a monotone piecewise cubic through them (the form MATLAB's pchip uses).
void MonotoneSlopes(const double* x, const double* y, double* slope) {
  double h[kPoints - 1], secant[kPoints - 1];
  for (int i = 0; i + 1 < kPoints; ++i) {
    h[i] = x[i + 1] - x[i];
    secant[i] = (y[i + 1] - y[i]) / h[i];
  }
  for (int i = 1; i + 1 < kPoints; ++i) {
    if (secant[i - 1] * secant[i] <= 0) {
      slope[i] = 0;
      continue;
    }
    const double w1 = 2 * h[i] + h[i - 1], w2 = h[i] + 2 * h[i - 1];
    slope[i] = (w1 + w2) / (w1 / secant[i - 1] + w2 / secant[i]);
  }
  auto end = [](double h0, double h1, double s0, double s1) {
    double d = ((2 * h0 + h1) * s0 - h0 * s1) / (h0 + h1);
    if (d * s0 <= 0) return 0.0;
    if (s0 * s1 <= 0 && std::fabs(d) > std::fabs(3 * s0)) return 3 * s0;
    return d;
  };
  slope[0] = end(h[0], h[1], secant[0], secant[1]);
  slope[kPoints - 1] = end(h[kPoints - 2], h[kPoints - 3], secant[kPoints - 2], secant[kPoints - 3]);
}

void BuildTable(const Curve& c, uint8_t* table) {
  const double x[kPoints] = {0, double(kTunedInputs[0]), double(kTunedInputs[1]), double(kTunedInputs[2]),
                             double(kTunedInputs[3]), double(c.fullAt)};
  const double y[kPoints] = {0, double(c.outputs[0]), double(c.outputs[1]), double(c.outputs[2]),
                             double(c.outputs[3]), 255};
  double slope[kPoints];
  MonotoneSlopes(x, y, slope);
  int segment = 0;
  for (int i = 0; i < 256; ++i) {
    if (i >= c.fullAt) {
      table[i] = 255;
      continue;
    }
    while (i >= x[segment + 1]) ++segment;
    const double h = x[segment + 1] - x[segment], t = (i - x[segment]) / h;
    const double t2 = t * t, t3 = t2 * t;
    const double v = (2 * t3 - 3 * t2 + 1) * y[segment] + (t3 - 2 * t2 + t) * h * slope[segment] +
                     (-2 * t3 + 3 * t2) * y[segment + 1] + (t3 - t2) * h * slope[segment + 1];
    // Full scale is where the tuning puts it, not where rounding would reach it first.
    const long rounded = std::lround(v);
    table[i] = uint8_t(rounded < 0 ? 0 : rounded > 254 ? 254 : rounded);
  }
}

struct GammaTables {
  uint8_t t[kTables][256];
  GammaTables() {
    for (int k = 0; k < kTables; ++k) BuildTable(CurveOfTable(k), t[k]);
  }
};

}  // namespace

const uint8_t* GammaTable(int index) {
  static const GammaTables tables;
  return tables.t[index < 0 ? 0 : index >= kTables ? kTables - 1 : index];
}

}  // namespace qn7310c
