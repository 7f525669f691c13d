// Non-local means on the luma, one set of patch weights per block, applied as a gain.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "engine/ip/filters/FilterPlanes.h"
#include "engine/ip/filters/NoiseFilters.h"

namespace {
// Search and patch radii beyond these cost far more than they smooth; blocks stay small.
constexpr int32_t kMaxSearchRadius = 16, kMaxBlockRadius = 8;

int32_t Bounded(int32_t v, int32_t hi) { return v < 0 ? 0 : (v > hi ? hi : v); }
}  // namespace

void BlockNonLocalMeansLuma(IPContext& ctx) {
  FilterFrame f(ctx);
  const int32_t ar = Bounded(ctx.PH_Ar, kMaxSearchRadius), sr = Bounded(ctx.PH_Sr, kMaxSearchRadius);
  const int32_t br = Bounded(ctx.PH_Br, kMaxBlockRadius);
  const int32_t m = ar + sr;
  if (f.w <= 0 || m >= f.w || m >= f.h) return;
  const int32_t pw = f.w + 2 * m, ph = f.h + 2 * m;
  std::vector<uint8_t> padded;
  try {
    padded.resize(static_cast<size_t>(pw) * ph);
  } catch (const std::bad_alloc&) {
    return;
  }
  ComputeLumaPadded(f.rgb, f.w, f.h, m, padded.data());
  const uint8_t* P = padded.data();

  const double sigma = ctx.PH_SmoothSigma;
  const int32_t kw = 2 * sr + 1;
  std::vector<double> kernel(static_cast<size_t>(kw) * kw);
  double kernelSum = 0;
  for (int32_t a = -sr; a <= sr; ++a)
    for (int32_t b = -sr; b <= sr; ++b) {
      const int32_t da = a < -br ? -br - a : (a > br ? a - br : 0);
      const int32_t db = b < -br ? -br - b : (b > br ? b - br : 0);
      const int32_t d2 = da * da + db * db;
      // A sigma of 0 keeps the block core alone.
      const double D = d2 == 0 ? 0.0 : -d2 / (2 * sigma * sigma);
      const double k = D > -150 ? std::exp(D) : 0.0;
      kernel[static_cast<size_t>(a + sr) * kw + (b + sr)] = k;
      kernelSum += k;
    }
  const double s2 = ctx.PH_SOG * ctx.PH_SOG;

  const int32_t v = 2 * br + 1;
  std::vector<double> num(static_cast<size_t>(v) * v), den(num.size());
  for (int32_t cy = br; cy < f.h - br; cy += v) {
    for (int32_t cx = br; cx < f.w - br; cx += v) {
      const int32_t Y0 = m + cy, X0 = m + cx;
      std::fill(num.begin(), num.end(), 0.0);
      std::fill(den.begin(), den.end(), 0.0);
      double J = 0;
      for (int32_t Y = Y0 - ar; Y <= Y0 + ar; ++Y) {
        for (int32_t X = X0 - ar; X <= X0 + ar; ++X) {
          if (Y == Y0 && X == X0) continue;
          double d = 0;
          for (int32_t a = -sr; a <= sr; ++a) {
            const uint8_t* p = P + static_cast<size_t>(Y + a) * pw + X;
            const uint8_t* q = P + static_cast<size_t>(Y0 + a) * pw + X0;
            const double* k = &kernel[static_cast<size_t>(a + sr) * kw + sr];
            for (int32_t b = -sr; b <= sr; ++b) {
              const double diff = static_cast<double>(p[b]) - q[b];
              d += k[b] * diff * diff;
            }
          }
          d = kernelSum > 0 ? d / kernelSum : 0.0;
          // A scale of 0 leaves only identical patches with weight.
          const double W = s2 > 0 ? std::exp(-d / s2) : (d == 0 ? 1.0 : 0.0);
          for (int32_t p = -br; p <= br; ++p) {
            const uint8_t* row = P + static_cast<size_t>(Y + p) * pw + X;
            double* nr = &num[static_cast<size_t>(p + br) * v + br];
            double* dr = &den[static_cast<size_t>(p + br) * v + br];
            for (int32_t q = -br; q <= br; ++q) {
              nr[q] += W * row[q];
              dr[q] += W;
            }
          }
          if (W > J) J = W;
        }
      }
      if (J == 0) J = 1;
      for (int32_t p = -br; p <= br; ++p) {
        for (int32_t q = -br; q <= br; ++q) {
          const size_t a = static_cast<size_t>(p + br) * v + (q + br);
          const int32_t l0 = P[static_cast<size_t>(Y0 + p) * pw + (X0 + q)];
          den[a] += J;
          if (l0 == 0) continue;
          num[a] += J * l0;
          double L = num[a] / den[a];
          if (L <= 0) L = 0;
          if (L >= 255) L = 255;
          const double g = L / l0;
          uint8_t* px = f.rgb + 3 * (static_cast<size_t>(cy + p) * f.w + (cx + q));
          for (int c = 0; c < 3; ++c) {
            const double out = px[c] * g;
            px[c] = out >= 255 ? 255 : static_cast<uint8_t>(out);
          }
        }
      }
    }
  }
}
