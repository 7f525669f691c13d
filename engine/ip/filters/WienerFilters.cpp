// Local Wiener corrections: x - k (x - m), k = 1 where the window's variance is within the noise
// variance N, else N / v. Sums are scaled by the reciprocal constants, never divided.
#include "engine/ip/Numeric.h"
#include "engine/ip/filters/FilterPlanes.h"
#include "engine/ip/filters/NoiseFilters.h"

namespace {

constexpr double kFifth = 0.2, kFifteenth = 0.06666666666666667, kNinth = 0.1111111111111111;

inline double Gain(double v, double noise) { return (v == 0 || noise > v) ? 1.0 : noise / v; }
inline uint8_t Corrected(int32_t x, double m, double k) {
  const int32_t v = TruncToInt(x - k * (x - m));
  return ClampIntToByte(v);
}

enum class CrossMode { PerChannel, PooledVariance, PooledMean };

void Cross(IPContext& ctx, CrossMode mode) {
  FilterFrame f(ctx);
  if (f.w < 3 || f.h < 3) return;
  const double noise = ctx.PH_SmoothSigma * ctx.PH_SmoothSigma;
  const uint8_t* planes[3] = {f.red, f.green, f.blue};
  const int byteOf[3] = {2, 1, 0};
  const ptrdiff_t off[5] = {0, -1, 1, -f.w, f.w};
  for (int32_t y = 1; y + 1 < f.h; ++y) {
    for (int32_t x = 1; x + 1 < f.w; ++x) {
      const size_t i = static_cast<size_t>(y) * f.w + x;
      double mean[3], dev[3];
      int32_t total = 0;
      for (int c = 0; c < 3; ++c) {
        int32_t s = 0;
        for (ptrdiff_t o : off) s += planes[c][i + o];
        total += s;
        mean[c] = s * kFifth;
      }
      if (mode == CrossMode::PooledMean) {
        const double m = total * kFifteenth;
        double d = 0;
        for (int c = 0; c < 3; ++c)
          for (ptrdiff_t o : off) d += (m - planes[c][i + o]) * (m - planes[c][i + o]);
        const double k = Gain(d * kFifteenth, noise);
        for (int c = 0; c < 3; ++c) f.rgb[3 * i + byteOf[c]] = Corrected(planes[c][i], m, k);
        continue;
      }
      for (int c = 0; c < 3; ++c) {
        double d = 0;
        for (ptrdiff_t o : off) d += (mean[c] - planes[c][i + o]) * (mean[c] - planes[c][i + o]);
        dev[c] = d;
      }
      if (mode == CrossMode::PerChannel) {
        for (int c = 0; c < 3; ++c)
          f.rgb[3 * i + byteOf[c]] = Corrected(planes[c][i], mean[c], Gain(dev[c] * kFifth, noise));
      } else {
        const double k = Gain((dev[0] + dev[1] + dev[2]) * kFifteenth, noise);
        for (int c = 0; c < 3; ++c) f.rgb[3 * i + byteOf[c]] = Corrected(planes[c][i], mean[c], k);
      }
    }
  }
}

// Mean and variance of the 3 x 3 window of a plane.
inline void Square(const uint8_t* p, size_t i, ptrdiff_t w, double& mean, double& var) {
  const ptrdiff_t off[9] = {-w - 1, -w, -w + 1, -1, 0, 1, w - 1, w, w + 1};
  int32_t s = 0;
  for (ptrdiff_t o : off) s += p[i + o];
  mean = s * kNinth;
  double d = 0;
  for (ptrdiff_t o : off) d += (mean - p[i + o]) * (mean - p[i + o]);
  var = d * kNinth;
}

}  // namespace

void WienerCross(IPContext& ctx) { Cross(ctx, CrossMode::PerChannel); }
void WienerCrossPooledVariance(IPContext& ctx) { Cross(ctx, CrossMode::PooledVariance); }
void WienerCrossPooledMean(IPContext& ctx) { Cross(ctx, CrossMode::PooledMean); }

void WienerSquareMaxVariance(IPContext& ctx) {
  FilterFrame f(ctx);
  if (f.w < 3 || f.h < 3) return;
  const double noise = ctx.PH_SmoothSigma * ctx.PH_SmoothSigma;
  for (int32_t y = 1; y + 1 < f.h; ++y) {
    for (int32_t x = 1; x + 1 < f.w; ++x) {
      const size_t i = static_cast<size_t>(y) * f.w + x;
      double mr, vr, mg, vg, mb, vb;
      Square(f.red, i, f.w, mr, vr);
      Square(f.green, i, f.w, mg, vg);
      Square(f.blue, i, f.w, mb, vb);
      double v = vr;
      if (vg > v) v = vg;
      if (vb > v) v = vb;
      const double k = Gain(v, noise);
      uint8_t* px = f.rgb + 3 * i;
      px[0] = Corrected(f.blue[i], mb, k);
      px[1] = Corrected(f.green[i], mg, k);
      px[2] = Corrected(f.red[i], mr, k);
    }
  }
}

void WienerGreen(IPContext& ctx) {
  FilterFrame f(ctx);
  if (f.w < 3 || f.h < 3) return;
  for (int32_t y = 1; y + 1 < f.h; ++y) {
    for (int32_t x = 1; x + 1 < f.w; ++x) {
      const size_t i = static_cast<size_t>(y) * f.w + x;
      double m, v;
      Square(f.green, i, f.w, m, v);
      f.rgb[3 * i + 1] = Corrected(f.green[i], m, Gain(v, 10000));
    }
  }
}
