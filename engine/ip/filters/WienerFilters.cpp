// Local Wiener corrections: x - k (x - m), k = 1 where the window's variance is within the noise
// variance N, else N / v. Sums are scaled by the reciprocal constants, never divided.
//
// The row forms run the pixel form's double operations lane by lane in its order (2, 4 or 8
// pixels a step); the window sums are whole numbers, exact in any order.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "engine/common/RowBlocks.h"
#include "engine/common/TargetChoice.h"
#include "engine/ip/Numeric.h"
#include "engine/ip/filters/FilterPlanes.h"
#include "engine/ip/filters/NoiseFilters.h"

namespace {

constexpr double kFifth = 0.2, kFifteenth = 0.06666666666666667, kNinth = 0.1111111111111111;
constexpr double kGreenNoise = 10000;

inline double Gain(double v, double noise) { return (v == 0 || noise > v) ? 1.0 : noise / v; }
inline uint8_t Corrected(int32_t x, double m, double k) {
  const int32_t v = TruncToInt(x - k * (x - m));
  return ClampIntToByte(v);
}

// The three planes of a frame in R, G, B order and its row step.
struct Planes {
  const uint8_t* p[3];
  ptrdiff_t w;
};
const int kByteOf[3] = {2, 1, 0};

// One pixel of each kind at plane index i into its image pixel px.
void CrossPixel(const Planes& f, size_t i, double noise, WienerKind kind, uint8_t* px) {
  const ptrdiff_t off[5] = {0, -1, 1, -f.w, f.w};
  double mean[3], dev[3];
  int32_t total = 0;
  for (int c = 0; c < 3; ++c) {
    int32_t s = 0;
    for (ptrdiff_t o : off) s += f.p[c][i + o];
    total += s;
    mean[c] = s * kFifth;
  }
  if (kind == WienerKind::kCrossPooledMean) {
    const double m = total * kFifteenth;
    double d = 0;
    for (int c = 0; c < 3; ++c)
      for (ptrdiff_t o : off) d += (m - f.p[c][i + o]) * (m - f.p[c][i + o]);
    const double k = Gain(d * kFifteenth, noise);
    for (int c = 0; c < 3; ++c) px[kByteOf[c]] = Corrected(f.p[c][i], m, k);
    return;
  }
  for (int c = 0; c < 3; ++c) {
    double d = 0;
    for (ptrdiff_t o : off) d += (mean[c] - f.p[c][i + o]) * (mean[c] - f.p[c][i + o]);
    dev[c] = d;
  }
  if (kind == WienerKind::kCross) {
    for (int c = 0; c < 3; ++c) px[kByteOf[c]] = Corrected(f.p[c][i], mean[c], Gain(dev[c] * kFifth, noise));
  } else {
    const double k = Gain((dev[0] + dev[1] + dev[2]) * kFifteenth, noise);
    for (int c = 0; c < 3; ++c) px[kByteOf[c]] = Corrected(f.p[c][i], mean[c], k);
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

// The green filter's byte of pixel i.
void GreenPixel(const Planes& f, size_t i, uint8_t* green) {
  double m, v;
  Square(f.p[1], i, f.w, m, v);
  *green = Corrected(f.p[1][i], m, Gain(v, kGreenNoise));
}

void SquarePixel(const Planes& f, size_t i, double noise, WienerKind kind, uint8_t* px) {
  if (kind == WienerKind::kGreen) return GreenPixel(f, i, px + 1);
  double mr, vr, mg, vg, mb, vb;
  Square(f.p[0], i, f.w, mr, vr);
  Square(f.p[1], i, f.w, mg, vg);
  Square(f.p[2], i, f.w, mb, vb);
  double v = vr;
  if (vg > v) v = vg;
  if (vb > v) v = vb;
  const double k = Gain(v, noise);
  px[0] = Corrected(f.p[2][i], mb, k);
  px[1] = Corrected(f.p[1][i], mg, k);
  px[2] = Corrected(f.p[0][i], mr, k);
}

inline void Pixel(const Planes& f, size_t i, double noise, WienerKind kind, uint8_t* px) {
  if (kind == WienerKind::kSquareMaxVariance || kind == WienerKind::kGreen)
    SquarePixel(f, i, noise, kind, px);
  else
    CrossPixel(f, i, noise, kind, px);
}

inline double NoiseOf(const IPContext& ctx, WienerKind kind) {
  return kind == WienerKind::kGreen ? kGreenNoise : ctx.PH_SmoothSigma * ctx.PH_SmoothSigma;
}

void RunReference(IPContext& ctx, WienerKind kind) {
  FilterFrame f(ctx);
  if (f.w < 3 || f.h < 3) return;
  const Planes planes{{f.red, f.green, f.blue}, f.w};
  const double noise = NoiseOf(ctx, kind);
  for (int32_t y = 1; y + 1 < f.h; ++y)
    for (int32_t x = 1; x + 1 < f.w; ++x) {
      const size_t i = static_cast<size_t>(y) * f.w + x;
      Pixel(planes, i, noise, kind, f.rgb + 3 * i);
    }
}

// Row y - 1, y and y + 1 of each plane as doubles.
struct RealRows {
  const double* r[3][3];  // [plane][above, centre, below]
};

#define FOR_EACH_TARGET_BODY "engine/ip/filters/WienerFilterRows.h"
#include "engine/common/ForEachTarget.h"

using RowsFn = void (*)(const Planes&, int32_t, double, WienerKind, uint8_t*, int, double*);
RowsFn PickRows() {
#if defined(__x86_64__) || defined(__i386__)
  if (TargetChoice() == 2) return avx512::Run;
  if (TargetChoice() == 1) return avx2::Run;
#endif
  return sse2::Run;
}

void Run(IPContext& ctx, WienerKind kind) {
  const double noise = NoiseOf(ctx, kind);
  // A noise of no number: the pixel form's saturating conversions define what it gives.
  if (!(noise == noise)) return RunReference(ctx, kind);
  // The green filter reads the green plane alone.
  const bool greenOnly = kind == WienerKind::kGreen;
  FilterFrame f(ctx, !greenOnly);
  if (greenOnly) f.SplitGreen();
  if (f.w < 3 || f.h < 3) return;
  const Planes planes{{f.red, f.green, f.blue}, f.w};
  const RowsFn run = PickRows();
  std::vector<double> ring;
  try {
    ring.resize(9 * static_cast<size_t>(f.w));
  } catch (const std::bad_alloc&) {
    return RunReference(ctx, kind);
  }
  run(planes, f.h, noise, kind, f.rgb, 3, ring.data());
}

}  // namespace

void WienerGreenPlane(const uint8_t* src, int32_t w, int32_t h, uint8_t* dst) {
  if (w < 3 || h < 3) return;
  const Planes planes{{nullptr, src, nullptr}, w};
  std::vector<double> ring;
  try {
    ring.resize(9 * static_cast<size_t>(w));
  } catch (const std::bad_alloc&) {
    for (int32_t y = 1; y + 1 < h; ++y)
      for (int32_t x = 1; x + 1 < w; ++x) {
        const size_t i = static_cast<size_t>(y) * w + x;
        GreenPixel(planes, i, dst + i);
      }
    return;
  }
  PickRows()(planes, h, kGreenNoise, WienerKind::kGreen, dst, 1, ring.data());
}

void WienerReference(IPContext& ctx, WienerKind kind) { RunReference(ctx, kind); }

void WienerCross(IPContext& ctx) { Run(ctx, WienerKind::kCross); }
void WienerCrossPooledVariance(IPContext& ctx) { Run(ctx, WienerKind::kCrossPooledVariance); }
void WienerCrossPooledMean(IPContext& ctx) { Run(ctx, WienerKind::kCrossPooledMean); }
void WienerSquareMaxVariance(IPContext& ctx) { Run(ctx, WienerKind::kSquareMaxVariance); }
void WienerGreen(IPContext& ctx) { Run(ctx, WienerKind::kGreen); }
