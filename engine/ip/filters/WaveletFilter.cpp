// Translation-averaged wavelet shrinkage of the luma: the plane and its copies moved by a column,
// a row and both go through a four-level 28-tap filter bank; every detail coefficient is scaled
// by the local Wiener factor o / (o + 100), o = max(0, mean square - 100); the four inverses are
// moved back and averaged.
#include <algorithm>
#include <new>
#include <vector>

#include "engine/ip/Numeric.h"
#include "engine/ip/filters/LumaPlanes.h"
#include "engine/ip/filters/NoiseFilters.h"

namespace {

constexpr double kH0[14] = {0.673394896,    0.142562627,    -0.147259433,  -0.0192422597, 0.0667121189,
                            -0.00498126074, -0.0280360649,  0.00568613726, 0.0089962752,  -0.00140198247,
                            -0.00159825743, 0.000702928115, 0.001168287,   0.000663999479};
constexpr double kH1[14] = {0.673514165,    -0.168169089,   -0.126513454,   0.0348099871,   0.0443991668,
                            -0.00336691584, -0.00909683266, -0.00309664092, -0.00311496904, 0.0017439679,
                            0.00292537411,  0.000799970958, -0.00231072584, 0.000113788039};

struct Synthesis {
  double sl[15], sh[15];
  Synthesis() {
    sl[7] = kH1[0];
    sh[7] = kH0[0];
    for (int u = 1; u <= 6; ++u) {
      sl[7 + u] = kH1[2 * u];
      sh[7 - u] = kH0[2 * u];
    }
    for (int u = 1; u <= 7; ++u) {
      sl[7 - u] = -kH1[2 * u - 1];
      sh[7 + u] = kH0[2 * u - 1];
    }
    sl[14] = 0;
    sh[0] = 0;
  }
};
const Synthesis& Bank() {
  static const Synthesis s;
  return s;
}

constexpr int kAnalysisExtension = 14, kSynthesisExtension = 15;

// x (n samples, with room for 14 on each side) into n/2 low and n/2 high values.
void Analyse(double* x, int n, double* low, double* high) {
  for (int i = 1; i <= kAnalysisExtension; ++i) {
    x[-i] = x[i - 1];
    x[n - 1 + i] = x[n - i];
  }
  for (int k = 0; k < n / 2; ++k) {
    double l = 0, h = 0;
    for (int t = 0; t < 14; ++t) {
      const double a = x[2 * k + 1 + t], b = x[2 * k - t];
      l += kH0[t] * (a + b);
      h += kH1[t] * (b - a);
    }
    low[k] = l;
    high[k] = h;
  }
}

// a and b (m samples each, room for 15 on each side) into 2m samples.
void Synthesise(double* a, double* b, int m, double* out) {
  for (int i = 0; i < kSynthesisExtension; ++i) {
    a[-1 - i] = a[i];
    a[m + i] = a[m - 1 - i];
    b[-1 - i] = -b[i];
    b[m + i] = -b[m - 1 - i];
  }
  const Synthesis& s = Bank();
  for (int k = 0; k < m; ++k) {
    double even = 0, odd = 0;
    for (int t = 0; t < 15; ++t) {
      const double av = a[k - 7 + t], bv = b[k - 7 + t];
      even += av * s.sl[t] + bv * s.sh[14 - t];
      odd += av * s.sl[14 - t] - bv * s.sh[t];
    }
    out[2 * k] = even;
    out[2 * k + 1] = odd;
  }
}

class Lines {
 public:
  explicit Lines(int longest) : x_(longest + 2 * kSynthesisExtension + 2), y_(x_.size()), out_(2 * x_.size()) {}
  double* X() { return x_.data() + kSynthesisExtension; }
  double* Y() { return y_.data() + kSynthesisExtension; }
  double* Out() { return out_.data(); }

 private:
  std::vector<double> x_, y_, out_;
};

void Forward(double* p, int w, int h, int levels, Lines& lines) {
  int n = h, m = w;
  for (int level = 0; level < levels; ++level) {
    double* x = lines.X();
    double* out = lines.Out();
    for (int c = 0; c < m; ++c) {
      for (int r = 0; r < n; ++r) x[r] = p[static_cast<size_t>(r) * w + c];
      Analyse(x, n, out, out + n / 2);
      for (int r = 0; r < 2 * (n / 2); ++r) p[static_cast<size_t>(r) * w + c] = out[r];
    }
    for (int r = 0; r < n; ++r) {
      double* row = p + static_cast<size_t>(r) * w;
      std::copy(row, row + m, x);
      Analyse(x, m, row, row + m / 2);
    }
    n /= 2;
    m /= 2;
  }
}

void Inverse(double* p, int w, int h, int levels, Lines& lines) {
  int n = h >> levels, m = w >> levels;
  for (int level = 0; level < levels; ++level) {
    double* a = lines.X();
    double* b = lines.Y();
    double* out = lines.Out();
    for (int r = 0; r < 2 * n; ++r) {
      double* row = p + static_cast<size_t>(r) * w;
      std::copy(row, row + m, a);
      std::copy(row + m, row + 2 * m, b);
      Synthesise(a, b, m, row);
    }
    for (int c = 0; c < 2 * m; ++c) {
      for (int r = 0; r < n; ++r) {
        a[r] = p[static_cast<size_t>(r) * w + c];
        b[r] = p[static_cast<size_t>(r + n) * w + c];
      }
      Synthesise(a, b, n, out);
      for (int r = 0; r < 2 * n; ++r) p[static_cast<size_t>(r) * w + c] = out[r];
    }
    n *= 2;
    m *= 2;
  }
}

// The local Wiener factor on every detail coefficient of the interleaved array (C x R).
void Shrink(double* K, int C, int R, int levels) {
  static constexpr int kCaps[4] = {1, 3, 5, 7};
  int a = R >> (levels + 1), b = C >> (levels + 1);
  std::vector<double> squares, rowSums;
  for (int i = 0; i < levels; ++i) {
    a *= 2;
    b *= 2;
    const int cap = kCaps[i];
    const int bands[3][2] = {{0, 1}, {1, 0}, {1, 1}};
    for (const auto& band : bands) {
      const int r0 = band[0] * a, c0 = band[1] * b;
      // Squares of the band, then their sums along each row's window, then down the columns.
      squares.assign(static_cast<size_t>(a) * b, 0.0);
      rowSums.assign(squares.size(), 0.0);
      for (int j = 0; j < a; ++j)
        for (int k = 0; k < b; ++k) {
          const double v = K[static_cast<size_t>(r0 + j) * C + c0 + k];
          squares[static_cast<size_t>(j) * b + k] = v * v;
        }
      for (int j = 0; j < a; ++j)
        for (int k = 0; k < b; ++k) {
          const int l = std::min(std::min(k, b - 1 - k), cap);
          double s = 0;
          for (int q = k - l; q <= k + l; ++q) s += squares[static_cast<size_t>(j) * b + q];
          rowSums[static_cast<size_t>(j) * b + k] = s;
        }
      for (int j = 0; j < a; ++j) {
        const int e = std::min(std::min(j, a - 1 - j), cap);
        for (int k = 0; k < b; ++k) {
          const int l = std::min(std::min(k, b - 1 - k), cap);
          double s = 0;
          for (int q = j - e; q <= j + e; ++q) s += rowSums[static_cast<size_t>(q) * b + k];
          const double v = s / ((2 * e + 1) * (2 * l + 1));
          const double o = v > 100 ? v - 100 : 0;
          double& coefficient = K[static_cast<size_t>(r0 + j) * C + c0 + k];
          coefficient = coefficient * o / (o + 100);
        }
      }
    }
  }
}

// Half-sample reflection for any distance outside 0..n-1.
inline int Mirror(int c, int n) {
  const int period = 2 * n;
  c %= period;
  if (c < 0) c += period;
  return c < n ? c : period - 1 - c;
}

}  // namespace

void WaveletDenoise(int32_t w, int32_t h, int32_t levels, const uint8_t* in, uint8_t* out) {
  if (w <= 0 || h <= 0 || !in || !out) return;
  levels = std::max(1, std::min(levels, 4));
  // The inverse rebuilds sizes that halve evenly: other frames are filtered on a mirrored
  // extension to the next multiple of 2^levels and cut back.
  const int unit = 1 << levels;
  const int W = (w + unit - 1) / unit * unit, H = (h + unit - 1) / unit * unit;
  const size_t n = static_cast<size_t>(W) * H;
  std::vector<double> X, K, S, acc;
  try {
    X.resize(n);
    K.assign(4 * n, 0.0);
    S.resize(n);
    acc.assign(n, 0.0);
  } catch (const std::bad_alloc&) {
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) out[i] = in[i];
    return;
  }
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      X[static_cast<size_t>(y) * W + x] = in[static_cast<size_t>(Mirror(y, h)) * w + Mirror(x, w)];

  Lines lines(std::max(W, H));
  const int shifts[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};  // dx, dy
  for (const auto& s : shifts) {
    const int dx = s[0], dy = s[1];
    for (int y = 0; y < H; ++y) {
      const int sy = dy ? (y < H - 1 ? y + 1 : H - 2) : y;
      for (int x = 0; x < W; ++x) {
        const int sx = dx ? (x < W - 1 ? x + 1 : W - 2) : x;
        S[static_cast<size_t>(y) * W + x] = X[static_cast<size_t>(std::max(sy, 0)) * W + std::max(sx, 0)];
      }
    }
    Forward(S.data(), W, H, levels, lines);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        K[static_cast<size_t>(2 * y + dy) * 2 * W + 2 * x + dx] = S[static_cast<size_t>(y) * W + x];
  }
  Shrink(K.data(), 2 * W, 2 * H, levels);
  for (const auto& s : shifts) {
    const int dx = s[0], dy = s[1];
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        S[static_cast<size_t>(y) * W + x] = K[static_cast<size_t>(2 * y + dy) * 2 * W + 2 * x + dx];
    Inverse(S.data(), W, H, levels, lines);
    for (int y = 0; y < H; ++y) {
      const int sy = dy ? (y >= 1 ? y - 1 : std::min(1, H - 1)) : y;
      for (int x = 0; x < W; ++x) {
        const int sx = dx ? (x >= 1 ? x - 1 : std::min(1, W - 1)) : x;
        acc[static_cast<size_t>(y) * W + x] += 0.25 * S[static_cast<size_t>(sy) * W + sx];
      }
    }
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out[static_cast<size_t>(y) * w + x] = ClampToByte(acc[static_cast<size_t>(y) * W + x]);
}

void WaveletFilterLuma(IPContext& ctx) {
  LumaPlanes p(ctx);
  if (!p.ok) return;
  WaveletDenoise(p.w, p.h, 4, p.luma, p.filtered);
  p.Merge();
}
