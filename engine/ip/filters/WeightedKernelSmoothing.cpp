// Weighted means with Gaussian or binomial kernels; SmoothBilateral adds a range weight that
// rises toward twice the spatial weight just below 1.8 x the maximum difference and then drops.
// Means are formed as the centre plus the weighted mean difference, so a flat window keeps its
// value exactly whatever the rounding of the weights.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/ip/Numeric.h"
#include "engine/ip/filters/FilterPlanes.h"
#include "engine/ip/filters/NoiseFilters.h"

namespace {

// K(i, j) for the (2r + 1)^2 window, row offsets outer; a sigma of 0 gives the box.
std::vector<double> GaussianKernel(int32_t r, double sigma) {
  const int32_t n = 2 * r + 1;
  std::vector<double> k(static_cast<size_t>(n) * n);
  if (sigma == 0) {
    for (double& v : k) v = 1.0 / (n * n);
    return k;
  }
  if (!(2 * sigma * sigma > 0)) {
    // A width too small to square is the limit of the Gaussian: the centre alone.
    k[static_cast<size_t>(r) * n + r] = 1;
    return k;
  }
  double sum = 0;
  for (int32_t i = -r; i <= r; ++i)
    for (int32_t j = -r; j <= r; ++j) {
      const double e = std::exp(-(i * i + j * j) / (2 * sigma * sigma));
      k[static_cast<size_t>(i + r) * n + (j + r)] = e;
      sum += e;
    }
  for (double& v : k) v /= sum;
  return k;
}

}  // namespace

void SmoothBilateral(IPContext& ctx) {
  const double g = ctx.PH_SmoothMaxDiff;
  // A maximum difference of 0 or below gives no weight band at all.
  if (!(g > 0)) return;
  const double hband = 1.8 * g;
  int32_t r = TruncToInt(ctx.PH_SmoothRadius);
  if (r >= 5) r = 5;
  if (r < 0) return;
  FilterFrame f(ctx);
  const std::vector<double> K = GaussianKernel(r, ctx.PH_SmoothSigma);
  const int32_t n = 2 * r + 1;
  const uint8_t* planes[3] = {f.blue, f.green, f.red};
  for (int32_t y = r; y < f.h - r; ++y) {
    for (int32_t x = r; x < f.w - r; ++x) {
      const size_t c = static_cast<size_t>(y) * f.w + x;
      for (int ch = 0; ch < 3; ++ch) {
        const uint8_t* p = planes[ch];
        const int32_t centre = p[c];
        double ws = 0, vs = 0;  // vs sums w (n - centre): a flat window gives the centre exactly
        for (int32_t i = -r; i <= r; ++i) {
          const uint8_t* row = p + static_cast<size_t>(y + i) * f.w + x;
          const double* k = &K[static_cast<size_t>(i + r) * n + r];
          for (int32_t j = -r; j <= r; ++j) {
            const int32_t nb = row[j];
            const int32_t d = centre - nb;
            double w;
            if (-g < d && d < g) {
              w = k[j];
            } else if (-hband < d && d < hband) {
              w = ((g - std::abs(d)) / (g - hband) + 1) * k[j];
            } else {
              continue;
            }
            ws += w;
            vs += w * d;
          }
        }
        f.rgb[3 * c + ch] = ClampToByte(centre - vs / ws);
      }
    }
  }
}

void SmoothGaussianRB(IPContext& ctx) {
  FilterFrame f(ctx);
  const std::vector<double> K = GaussianKernel(1, ctx.PH_SmoothSigma);
  if (f.w < 3 || f.h < 3) return;
  for (int32_t y = 1; y + 1 < f.h; ++y) {
    for (int32_t x = 1; x + 1 < f.w; ++x) {
      const size_t c = static_cast<size_t>(y) * f.w + x;
      const int32_t cb = f.blue[c], cr = f.red[c];
      double ws = 0, bs = 0, rs = 0;  // weighted differences to the centre
      for (int32_t i = -1; i <= 1; ++i)
        for (int32_t j = -1; j <= 1; ++j) {
          const size_t q = static_cast<size_t>(y + i) * f.w + x + j;
          const double k = K[static_cast<size_t>(i + 1) * 3 + (j + 1)];
          ws += k;
          bs += k * (f.blue[q] - cb);
          rs += k * (f.red[q] - cr);
        }
      uint8_t* px = f.rgb + 3 * c;
      px[0] = ClampToByte(cb + bs / ws);
      px[2] = ClampToByte(cr + rs / ws);
    }
  }
}

void SmoothGreenBinomial(IPContext& ctx) {
  FilterFrame f(ctx);
  if (f.w < 3 || f.h < 3) return;
  for (int32_t y = 1; y + 1 < f.h; ++y) {
    const uint8_t* a = f.green + static_cast<size_t>(y - 1) * f.w;
    const uint8_t* b = a + f.w;
    const uint8_t* c = b + f.w;
    uint8_t* out = f.rgb + static_cast<size_t>(y) * f.w * 3 + 1;
    for (int32_t x = 1; x + 1 < f.w; ++x)
      out[3 * x] = static_cast<uint8_t>(
          (a[x - 1] + 2 * a[x] + a[x + 1] + 2 * b[x - 1] + 4 * b[x] + 2 * b[x + 1] + c[x - 1] + 2 * c[x] + c[x + 1]) >>
          4);
  }
}

int32_t SigmaClippedMean9(const int32_t v[9]) {
  int32_t total = 0;
  for (int i = 0; i < 9; ++i) total += v[i];
  const double m = total * 0.1111111111111111;
  double d = 0;
  for (int i = 0; i < 9; ++i) d += (m - v[i]) * (m - v[i]);
  const double s = std::sqrt(d * 0.1111111111111111);
  const double lo = v[4] - 2 * s, hi = v[4] + 2 * s;
  int32_t sum = 0, count = 0;
  for (int i = 0; i < 9; ++i)
    if (lo <= v[i] && v[i] <= hi) {
      sum += v[i];
      ++count;
    }
  return sum / count;
}

void SigmaClippedMean(IPContext& ctx) {
  FilterFrame f(ctx);
  if (f.w < 3 || f.h < 3) return;
  const uint8_t* planes[3] = {f.red, f.green, f.blue};
  const int byteOf[3] = {2, 1, 0};
  for (int32_t y = 1; y + 1 < f.h; ++y) {
    for (int32_t x = 1; x + 1 < f.w; ++x) {
      const size_t i = static_cast<size_t>(y) * f.w + x;
      for (int c = 0; c < 3; ++c) {
        int32_t v[9];
        int k = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) v[k++] = planes[c][i + static_cast<ptrdiff_t>(dy) * f.w + dx];
        f.rgb[3 * i + byteOf[c]] = static_cast<uint8_t>(SigmaClippedMean9(v));
      }
    }
  }
}
