// Translation-averaged wavelet shrinkage of the luma: the plane and its copies moved by a column,
// a row and both go through a four-level 28-tap filter bank; every detail coefficient is scaled
// by the local Wiener factor o / (o + 100), o = max(0, mean square - 100); the four inverses are
// moved back and averaged.
#include <immintrin.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "engine/common/RowBlocks.h"
#include "engine/common/TargetChoice.h"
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

// x (n samples, with room for 14 on each side) mirrored into that room.
void ExtendForAnalysis(double* x, int n) {
  for (int i = 1; i <= kAnalysisExtension; ++i) {
    x[-i] = x[i - 1];
    x[n - 1 + i] = x[n - i];
  }
}

inline void AnalyseAt(const double* x, int k, double* low, double* high) {
  double l = 0, h = 0;
  for (int t = 0; t < 14; ++t) {
    const double a = x[2 * k + 1 + t], b = x[2 * k - t];
    l += kH0[t] * (a + b);
    h += kH1[t] * (b - a);
  }
  low[k] = l;
  high[k] = h;
}

// x (n samples, with room for 14 on each side) into n/2 low and n/2 high values.
void Analyse(double* x, int n, double* low, double* high) {
  ExtendForAnalysis(x, n);
  for (int k = 0; k < n / 2; ++k) AnalyseAt(x, k, low, high);
}

// a and b (m samples each, room for 15 on each side) mirrored into that room.
void ExtendForSynthesis(double* a, double* b, int m) {
  for (int i = 0; i < kSynthesisExtension; ++i) {
    a[-1 - i] = a[i];
    a[m + i] = a[m - 1 - i];
    b[-1 - i] = -b[i];
    b[m + i] = -b[m - 1 - i];
  }
}

inline void SynthesiseAt(const double* a, const double* b, int k, const Synthesis& s, double* out) {
  double even = 0, odd = 0;
  for (int t = 0; t < 15; ++t) {
    const double av = a[k - 7 + t], bv = b[k - 7 + t];
    even += av * s.sl[t] + bv * s.sh[14 - t];
    odd += av * s.sl[14 - t] - bv * s.sh[t];
  }
  out[2 * k] = even;
  out[2 * k + 1] = odd;
}

// a and b (m samples each, room for 15 on each side) into 2m samples.
void Synthesise(double* a, double* b, int m, double* out) {
  ExtendForSynthesis(a, b, m);
  const Synthesis& s = Bank();
  for (int k = 0; k < m; ++k) SynthesiseAt(a, b, k, s, out);
}

// The sum of squares of row[k - l .. k + l], l = min(k, b - 1 - k, cap), in that order.
inline double SquareSumAt(const double* row, int b, int cap, int k) {
  const int l = std::min(std::min(k, b - 1 - k), cap);
  double s = 0;
  for (int q = k - l; q <= k + l; ++q) s += row[q] * row[q];
  return s;
}

// Coefficient k scaled by the Wiener factor of its window's mean square, the window's row sums
// being rows[0 .. count - 1][k], added in that order.
inline void ScaleAt(double* coefficients, const double* const* rows, int count, int b, int e, int cap, int k) {
  const int l = std::min(std::min(k, b - 1 - k), cap);
  double sum = 0;
  for (int q = 0; q < count; ++q) sum += rows[q][k];
  const double v = sum / ((2 * e + 1) * (2 * l + 1));
  const double o = v > 100 ? v - 100 : 0;
  coefficients[k] = coefficients[k] * o / (o + 100);
}

// The line steps and the shrink's row steps with the outputs in double lanes (the per-output
// operations in their order). The analysis reads its samples split into even and odd ones
// (scratch of n / 2 + 16 each), so that every tap of a block of outputs is one load.
#define FOR_EACH_TARGET_BODY "engine/ip/filters/WaveletLanes.h"
#include "engine/common/ForEachTarget.h"

// The two line steps of a form, and their scratch.
struct LineSteps {
  void (*analyse)(double* x, int n, double* low, double* high, double* even, double* odd);
  void (*synthesise)(double* a, double* b, int m, double* out);
  void (*analyseAcross)(const double* const* upper, const double* const* lower, int w, double* low, double* high);
  void (*analyseAcrossBytes)(const uint8_t* const* upper, const uint8_t* const* lower, int w, double* low,
                             double* high);
  void (*synthesiseAcross)(const double* const* low, const double* const* high, const double* signs, int w,
                           double* even, double* odd);
};

LineSteps StepsOf(bool reference) {
  if (reference)
    return {[](double* x, int n, double* low, double* high, double*, double*) { Analyse(x, n, low, high); },
            Synthesise, nullptr, nullptr, nullptr};
#if defined(__x86_64__) || defined(__i386__)
  if (TargetChoice() == 2)
    return {avx512::AnalyseLine, avx512::SynthesiseLine, avx512::AnalyseAcrossRows, avx512::AnalyseAcrossByteRows,
            avx512::SynthesiseAcrossRows};
  if (TargetChoice() == 1)
    return {avx2::AnalyseLine, avx2::SynthesiseLine, avx2::AnalyseAcrossRows, avx2::AnalyseAcrossByteRows,
            avx2::SynthesiseAcrossRows};
#endif
  return {sse2::AnalyseLine, sse2::SynthesiseLine, sse2::AnalyseAcrossRows, sse2::AnalyseAcrossByteRows,
          sse2::SynthesiseAcrossRows};
}

// Line buffers with room for the extensions: the stream's analysis takes X(0) and X(1), its
// synthesis X(2) and Y(2).
constexpr int kLineBuffers = 3;

class Lines {
 public:
  Lines(int longest, bool reference)
      : span_(static_cast<size_t>(longest) + 2 * kSynthesisExtension + 2),
        x_(kLineBuffers * span_),
        y_(kLineBuffers * span_),
        out_(2 * span_),
        even_(span_ / 2 + 32),
        odd_(span_ / 2 + 32),
        steps_(StepsOf(reference)) {}
  double* X(int j = 0) { return x_.data() + j * span_ + kSynthesisExtension; }
  double* Y(int j = 0) { return y_.data() + j * span_ + kSynthesisExtension; }
  double* Out() { return out_.data(); }
  void Analyse(double* x, int n, double* low, double* high) {
    steps_.analyse(x, n, low, high, even_.data() + 8, odd_.data() + 8);
  }
  void Synthesise(double* a, double* b, int m, double* out) { steps_.synthesise(a, b, m, out); }
  void AnalyseAcross(const double* const* upper, const double* const* lower, int w, double* low, double* high) {
    steps_.analyseAcross(upper, lower, w, low, high);
  }
  void AnalyseAcross(const uint8_t* const* upper, const uint8_t* const* lower, int w, double* low, double* high) {
    steps_.analyseAcrossBytes(upper, lower, w, low, high);
  }
  void SynthesiseAcross(const double* const* low, const double* const* high, const double* signs, int w,
                        double* even, double* odd) {
    steps_.synthesiseAcross(low, high, signs, w, even, odd);
  }

 private:
  size_t span_;
  std::vector<double> x_, y_, out_, even_, odd_;
  LineSteps steps_;
};

void AnalyseColumnsReference(double* p, int w, int n, int m, Lines& lines) {
  double* x = lines.X();
  double* out = lines.Out();
  for (int c = 0; c < m; ++c) {
    for (int r = 0; r < n; ++r) x[r] = p[static_cast<size_t>(r) * w + c];
    lines.Analyse(x, n, out, out + n / 2);
    for (int r = 0; r < 2 * (n / 2); ++r) p[static_cast<size_t>(r) * w + c] = out[r];
  }
}

void SynthesiseColumnsReference(double* p, int w, int n, int m, Lines& lines) {
  double* a = lines.X();
  double* b = lines.Y();
  double* out = lines.Out();
  for (int c = 0; c < 2 * m; ++c) {
    for (int r = 0; r < n; ++r) {
      a[r] = p[static_cast<size_t>(r) * w + c];
      b[r] = p[static_cast<size_t>(r + n) * w + c];
    }
    lines.Synthesise(a, b, n, out);
    for (int r = 0; r < 2 * n; ++r) p[static_cast<size_t>(r) * w + c] = out[r];
  }
}

// The levels, the columns passed one at a time.
void Forward(double* p, int w, int h, int levels, Lines& lines) {
  int n = h, m = w;
  for (int level = 0; level < levels; ++level) {
    AnalyseColumnsReference(p, w, n, m, lines);
    double* x = lines.X();
    for (int r = 0; r < n; ++r) {
      double* row = p + static_cast<size_t>(r) * w;
      std::copy(row, row + m, x);
      lines.Analyse(x, m, row, row + m / 2);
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
    for (int r = 0; r < 2 * n; ++r) {
      double* row = p + static_cast<size_t>(r) * w;
      std::copy(row, row + m, a);
      std::copy(row + m, row + 2 * m, b);
      lines.Synthesise(a, b, m, row);
    }
    SynthesiseColumnsReference(p, w, n, m, lines);
    n *= 2;
    m *= 2;
  }
}

// The local Wiener factor on every detail coefficient of the interleaved array (C x R), the band's
// squares and row sums held whole, columns summed one at a time.
void ShrinkReference(double* K, int C, int R, int levels) {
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

// The three row steps of the shrink: the pixel forms, or their inner columns in lanes.
struct ShrinkSteps {
  void (*squareSums)(const double* row, int b, int cap, double* sums);
  void (*scale)(double* coefficients, const double* const* rows, int count, int b, int e, int cap);
};

ShrinkSteps ShrinkStepsOf() {
#if defined(__x86_64__) || defined(__i386__)
  if (TargetChoice() == 2) return {avx512::SquareSums, avx512::Scale};
  if (TargetChoice() == 1) return {avx2::SquareSums, avx2::Scale};
#endif
  return {sse2::SquareSums, sse2::Scale};
}

// Half-sample reflection for any distance outside 0..n-1.
inline int Mirror(int c, int n) {
  const int period = 2 * n;
  c %= period;
  if (c < 0) c += period;
  return c < n ? c : period - 1 - c;
}

// Rows of one width in a ring, each slot knowing the row it holds. The order in which a call
// asks for rows depends on the frame's size alone, so the farthest any read lags the newest row
// is the same on every run at a size: a ring that proved too short is lengthened to that lag and
// the call run again.
template <typename T>
class RowRing {
 public:
  void Shape(int slots, int width) {
    slots_ = std::max(slots, 1);
    // A row's stride is kept off powers of two, so that the rows a step reads together do not
    // fall in the same cache sets.
    stride_ = static_cast<size_t>(width) + 64 / sizeof(T);
    if (data_.size() < slots_ * stride_) data_.resize(slots_ * stride_);
    newest_ = -1;
    lag_ = 0;
  }
  T* Put(int r) {
    newest_ = std::max(newest_, r);
    return Slot(r);
  }
  T* Get(int r) {
    lag_ = std::max(lag_, newest_ - r);
    return Slot(r);
  }
  // Whether every row read was still held, and the slots that would have held them all.
  bool Held() const { return static_cast<size_t>(lag_) < slots_; }
  int Needed() const { return lag_ + 1; }

 private:
  T* Slot(int r) { return data_.data() + static_cast<size_t>(r % slots_) * stride_; }
  size_t slots_ = 1, stride_ = 0;
  std::vector<T> data_;
  int newest_ = -1, lag_ = 0;
};

// The fast form as a stream down the rows: each shifted copy's forward levels, the shrink across
// the four copies and their inverses run a row at a time as the next step asks for it, every row
// held only in a ring until the last step that reads it, so the working memory is a band of rows
// (the reach of the four levels' filters, about 450 input rows) instead of four planes. Every
// output is the line steps' and the shrink's own arithmetic on the same values, in the same order.
class WaveletStream {
 public:
  // Filters in into out, false where a ring proved short (it is then lengthened for the next run).
  bool Run(int W, int H, int levels, int32_t w, int32_t h, const uint8_t* in, uint8_t* out, Lines& lines) {
    Shape(W, H, levels, w, h);
    in_ = in;
    lines_ = &lines;
    shrink_ = ShrinkStepsOf();
    for (int y = 0; y < h; ++y) {
      const int above = y >= 1 ? y - 1 : std::min(1, H - 1);
      const double* p0 = Up(0, 0, y);
      const double* p1 = Up(0, 1, y);
      const double* p2 = Up(0, 2, above);
      const double* p3 = Up(0, 3, above);
      uint8_t* o = out + static_cast<size_t>(y) * w;
      o[0] = ClampToByte((((0.0 + 0.25 * p0[0]) + 0.25 * p1[1]) + 0.25 * p2[0]) + 0.25 * p3[1]);
      for (int x = 1; x < w; ++x)
        o[x] = ClampToByte((((0.0 + 0.25 * p0[x]) + 0.25 * p1[x - 1]) + 0.25 * p2[x]) + 0.25 * p3[x - 1]);
    }
    bool held = true;
    auto learn = [&held](const auto& ring, int& slots) {
      if (!ring.Held()) held = false;
      slots = std::max(slots, ring.Needed());
    };
    for (int p = 0; p < 4; ++p) learn(input_[p], inputSlots_);
    for (int l = 0; l < levels_; ++l)
      for (int p = 0; p < 4; ++p) {
        Level& v = level_[l];
        learn(v.low[p], v.lowSlots);
        learn(v.detail[p], v.detailSlots);
        learn(v.synthLow[p], v.synthSlots);
        learn(v.synthHigh[p], v.synthSlots);
        learn(v.up[p], v.upSlots);
      }
    return held;
  }

 private:
  static constexpr int kMaxLevels = 4;
  // Rows the first level's forward and inverse steps make of one copy before the next copy's turn,
  // so that the rows their filters read across stay in the second-level cache (the coarser levels'
  // rows are short, and each row made ahead there holds more rows back at the first level).
  static constexpr int kBatch = 8;
  static constexpr int kStrip = 256;
  static constexpr int kCaps[kMaxLevels] = {1, 3, 5, 7};  // shrink window reach, coarsest level first

  // The shrink of one detail band: its interleaved rows gathered and their window sums along the
  // row, for the rows a window down the columns can reach.
  struct Band {
    int column = 0;  // of the band within a detail row
    int ready = 0, done = 0;  // rows gathered and summed; rows scaled
    std::vector<double> rows, sums;
  };

  // Level l + 1: its forward step reads nIn rows of mIn values and makes nOut rows of low-low
  // values (mIn / 2) and of details ([LH | HL | HH], 3 mIn / 2); its inverse makes 2 nOut rows of
  // mIn values.
  struct Level {
    int nIn = 0, mIn = 0, nOut = 0, cap = 0;
    std::vector<int> analysisRows;       // extended position + 14 -> row
    std::vector<int> synthesisRows;      // extended position + 15 -> row
    std::vector<double> synthesisSigns;  // -1 where the extension mirrored a high row
    RowRing<double> low[4], detail[4], synthLow[4], synthHigh[4], up[4];
    int made[4] = {}, synthMade[4] = {}, upMade[4] = {};
    int lowSlots = 32, detailSlots = 32, synthSlots = 16, upSlots = 4;
    Band bands[3];
  };

  void Shape(int W, int H, int levels, int32_t w, int32_t h) {
    W_ = W;
    H_ = H;
    levels_ = levels;
    for (int p = 0; p < 4; ++p) {
      input_[p].Shape(std::min(inputSlots_, H), W);
      inputMade_[p] = 0;
    }
    for (int l = 0; l < levels; ++l) {
      Level& v = level_[l];
      v.nIn = H >> l;
      v.mIn = W >> l;
      v.nOut = v.nIn / 2;
      v.cap = kCaps[levels - 1 - l];
      // The line extensions replayed on row numbers (and the high rows' signs).
      v.analysisRows.resize(static_cast<size_t>(v.nIn) + 2 * kAnalysisExtension);
      int* a = v.analysisRows.data() + kAnalysisExtension;
      for (int r = 0; r < v.nIn; ++r) a[r] = r;
      for (int i = 1; i <= kAnalysisExtension; ++i) {
        a[-i] = a[i - 1];
        a[v.nIn - 1 + i] = a[v.nIn - i];
      }
      const int n = v.nOut;
      v.synthesisRows.resize(static_cast<size_t>(n) + 2 * kSynthesisExtension);
      v.synthesisSigns.resize(v.synthesisRows.size());
      int* s = v.synthesisRows.data() + kSynthesisExtension;
      double* sign = v.synthesisSigns.data() + kSynthesisExtension;
      for (int r = 0; r < n; ++r) s[r] = r, sign[r] = 1;
      for (int i = 0; i < kSynthesisExtension; ++i) {
        s[-1 - i] = s[i], sign[-1 - i] = -sign[i];
        s[n + i] = s[n - 1 - i], sign[n + i] = -sign[n - 1 - i];
      }
      // A detail row waits for the inverse while the coarser levels' forward steps run ahead, by
      // about 14 rows for every row of the coarsest level: a first call so needs no second run.
      v.detailSlots = std::max(v.detailSlots, 14 << (levels - l));
      for (int p = 0; p < 4; ++p) {
        v.low[p].Shape(std::min(v.lowSlots, n), v.mIn / 2);
        v.detail[p].Shape(std::min(v.detailSlots, n), 3 * v.mIn / 2);
        v.synthLow[p].Shape(std::min(v.synthSlots, n), v.mIn);
        v.synthHigh[p].Shape(std::min(v.synthSlots, n), v.mIn);
        v.up[p].Shape(std::min(v.upSlots, 2 * n), v.mIn);
        v.made[p] = v.synthMade[p] = v.upMade[p] = 0;
      }
      const int ring = 2 * v.cap + 1;
      for (int b = 0; b < 3; ++b) {
        Band& band = v.bands[b];
        band.column = b * v.mIn / 2;
        band.ready = band.done = 0;
        band.rows.resize(static_cast<size_t>(ring) * v.mIn);
        band.sums.resize(band.rows.size());
      }
    }
    // Row r, column c of shifted copy dx + 2 dy is the input's byte at rows_[dy][r] + columns_[dx][c].
    for (int d = 0; d < 2; ++d) {
      rows_[d].resize(static_cast<size_t>(H));
      columns_[d].resize(static_cast<size_t>(W));
      for (int y = 0; y < H; ++y) rows_[d][y] = static_cast<size_t>(Mirror(d ? (y < H - 1 ? y + 1 : H - 2) : y, h)) * w;
      for (int x = 0; x < W; ++x) columns_[d][x] = Mirror(d ? (x < W - 1 ? x + 1 : W - 2) : x, w);
    }
  }

  // Row r of shifted copy p.
  const uint8_t* Input(int p, int r) {
    for (; inputMade_[p] <= r; ++inputMade_[p]) {
      uint8_t* row = input_[p].Put(inputMade_[p]);
      const uint8_t* source = in_ + rows_[p >> 1][inputMade_[p]];
      const int* columns = columns_[p & 1].data();
      for (int c = 0; c < W_; ++c) row[c] = source[columns[c]];
    }
    return input_[p].Get(r);
  }

  // Row r of the forward step's input at level l > 0: the level above's low-low values.
  const double* LowLow(int l, int p, int r) {
    Forward(l - 1, p, r);
    return level_[l - 1].low[p].Get(r);
  }

  // Forward rows 0 .. k of copy p at level l: one output row of the column step across the whole
  // row, then along it.
  void Forward(int l, int p, int k) {
    Level& v = level_[l];
    const int* row = v.analysisRows.data() + kAnalysisExtension;
    if (v.made[p] > k) return;
    const int last = std::min(v.nOut - 1, k + (l == 0 ? kBatch : 0));
    for (; v.made[p] <= last; ++v.made[p]) {
      const int j = v.made[p];
      int newest = 0;
      for (int t = 0; t < 14; ++t) newest = std::max({newest, row[2 * j + 1 + t], row[2 * j - t]});
      // The newest first, so that no row read below is then replaced.
      Lines& lines = *lines_;
      if (l == 0) {
        Input(p, newest);
        const uint8_t* upper[14];
        const uint8_t* lower[14];
        for (int t = 0; t < 14; ++t) {
          upper[t] = Input(p, row[2 * j + 1 + t]);
          lower[t] = Input(p, row[2 * j - t]);
        }
        lines.AnalyseAcross(upper, lower, v.mIn, lines.X(0), lines.X(1));
      } else {
        LowLow(l, p, newest);
        const double* upper[14];
        const double* lower[14];
        for (int t = 0; t < 14; ++t) {
          upper[t] = LowLow(l, p, row[2 * j + 1 + t]);
          lower[t] = LowLow(l, p, row[2 * j - t]);
        }
        lines.AnalyseAcross(upper, lower, v.mIn, lines.X(0), lines.X(1));
      }
      double* detail = v.detail[p].Put(j);
      lines.Analyse(lines.X(0), v.mIn, v.low[p].Put(j), detail);
      lines.Analyse(lines.X(1), v.mIn, detail + v.mIn / 2, detail + v.mIn);
    }
  }

  // The shrink at level l through plane row k of every copy: in each band, the interleaved rows
  // 2 k and 2 k + 1 (row 2 q + dy, column 2 c + dx being copy dx + 2 dy's row q, column c).
  void Shrink(int l, int k) {
    Level& v = level_[l];
    const int a = 2 * v.nOut, b = v.mIn, cap = v.cap, ring = 2 * cap + 1;
    for (int bi = 0; bi < 3; ++bi) {
      Band& band = v.bands[bi];
      const int target = std::min(2 * k + 2, a);
      for (; band.done < target; ++band.done) {
        const int j = band.done;
        const int e = std::min(std::min(j, a - 1 - j), cap);
        for (; band.ready <= std::min(j + cap, a - 1); ++band.ready) {
          const int q = band.ready;
          double* row = &band.rows[static_cast<size_t>(q % ring) * b];
          const double* even = Detail(l, 2 * (q & 1), q >> 1) + band.column;
          const double* odd = Detail(l, 2 * (q & 1) + 1, q >> 1) + band.column;
          for (int c = 0; c < b / 2; ++c) {
            row[2 * c] = even[c];
            row[2 * c + 1] = odd[c];
          }
          shrink_.squareSums(row, b, cap, &band.sums[static_cast<size_t>(q % ring) * b]);
        }
        const double* window[2 * 7 + 1];
        for (int q = j - e; q <= j + e; ++q) window[q - (j - e)] = &band.sums[static_cast<size_t>(q % ring) * b];
        double* row = &band.rows[static_cast<size_t>(j % ring) * b];
        shrink_.scale(row, window, 2 * e + 1, b, e, cap);
        double* even = Detail(l, 2 * (j & 1), j >> 1) + band.column;
        double* odd = Detail(l, 2 * (j & 1) + 1, j >> 1) + band.column;
        for (int c = 0; c < b / 2; ++c) {
          even[c] = row[2 * c];
          odd[c] = row[2 * c + 1];
        }
      }
    }
  }

  double* Detail(int l, int p, int k) {
    Forward(l, p, k);
    return level_[l].detail[p].Get(k);
  }

  // Rows 0 .. r of copy p's inverse at level l along the rows: row r of the low half from the
  // low-low values (the inverse of the level below, or the last forward level's) and the shrunk
  // LH values, of the high half from HL and HH.
  void Synthesise(int l, int p, int r) {
    Level& v = level_[l];
    const int m = v.mIn / 2;
    for (; v.synthMade[p] <= r; ++v.synthMade[p]) {
      const int q = v.synthMade[p];
      // Every row made before any is read: a row read is not then replaced.
      const double* lowLow = l == levels_ - 1 ? nullptr : Up(l + 1, p, q);
      Shrink(l, q);
      if (!lowLow) lowLow = v.low[p].Get(q);
      const double* detail = v.detail[p].Get(q);
      Lines& lines = *lines_;
      std::copy(lowLow, lowLow + m, lines.X(2));
      std::copy(detail, detail + m, lines.Y(2));
      lines.Synthesise(lines.X(2), lines.Y(2), m, v.synthLow[p].Put(q));
      std::copy(detail + m, detail + 2 * m, lines.X(2));
      std::copy(detail + 2 * m, detail + 3 * m, lines.Y(2));
      lines.Synthesise(lines.X(2), lines.Y(2), m, v.synthHigh[p].Put(q));
    }
  }

  // Row r of copy p's inverse at level l: a pair of rows of the column step across the row.
  const double* Up(int l, int p, int r) {
    Level& v = level_[l];
    if (v.upMade[p] > r / 2) return v.up[p].Get(r);
    const int* row = v.synthesisRows.data() + kSynthesisExtension;
    const double* sign = v.synthesisSigns.data() + kSynthesisExtension;
    const int first = v.upMade[p], last = std::min(v.nOut - 1, r / 2 + (l == 0 ? kBatch : 0));
    int newest = 0;
    for (int k = first; k <= last; ++k)
      for (int t = 0; t < 15; ++t) newest = std::max(newest, row[k - 7 + t]);
    Synthesise(l, p, newest);
    struct Pair {
      const double* low[15];
      const double* high[15];
      double signs[15];
      double *even, *odd;
    } pairs[kBatch + 1];
    for (int k = first; k <= last; ++k) {
      Pair& pair = pairs[k - first];
      for (int t = 0; t < 15; ++t) {
        pair.low[t] = v.synthLow[p].Get(row[k - 7 + t]);
        pair.high[t] = v.synthHigh[p].Get(row[k - 7 + t]);
        pair.signs[t] = sign[k - 7 + t];
      }
      pair.even = v.up[p].Put(2 * k);
      pair.odd = v.up[p].Put(2 * k + 1);
    }
    // The batch's pairs a strip of columns at a time: the rows they share are read from the
    // first-level cache.
    for (int c0 = 0; c0 < v.mIn; c0 += kStrip) {
      const int width = std::min(kStrip, v.mIn - c0);
      for (int k = first; k <= last; ++k) {
        const Pair& pair = pairs[k - first];
        const double* low[15];
        const double* high[15];
        for (int t = 0; t < 15; ++t) {
          low[t] = pair.low[t] + c0;
          high[t] = pair.high[t] + c0;
        }
        lines_->SynthesiseAcross(low, high, pair.signs, width, pair.even + c0, pair.odd + c0);
      }
    }
    v.upMade[p] = last + 1;
    return v.up[p].Get(r);
  }

  int W_ = 0, H_ = 0, levels_ = 0;
  const uint8_t* in_ = nullptr;
  Lines* lines_ = nullptr;
  ShrinkSteps shrink_{};
  RowRing<uint8_t> input_[4];  // the shifted copies' rows, whole numbers read as they are
  int inputMade_[4] = {};
  int inputSlots_ = 32;
  Level level_[kMaxLevels];
  std::vector<size_t> rows_[2];
  std::vector<int> columns_[2];
};

// Doubles freed with free(), as PlaneMemory allocates them.
struct FreeDoubles {
  void operator()(double* p) const { std::free(p); }
};
using PlaneMemory = std::unique_ptr<double[], FreeDoubles>;

// n doubles, or none where the memory cannot be had. From 2 MB on the block is aligned to the
// huge page and the kernel is asked to back it by huge pages: the column passes step a whole row
// between reads, and with small pages every step of a wide frame took its own address translation.
PlaneMemory AllocatePlanes(size_t n) {
  constexpr size_t kHugePage = size_t(1) << 21;
  const size_t bytes = n * sizeof(double);
  void* p = nullptr;
  if (posix_memalign(&p, bytes >= kHugePage ? kHugePage : 64, bytes) != 0) return nullptr;
#ifdef MADV_HUGEPAGE
  if (bytes >= kHugePage) madvise(p, bytes, MADV_HUGEPAGE);
#endif
  return PlaneMemory(static_cast<double*>(p));
}

// The memory of one call, kept by each thread for its next call: every value is written before
// it is read, so nothing is cleared, and a frame no larger than the last needs no new pages. The
// fast form needs its rings and the line buffers; the reference form holds the input, a plane and
// the interleaved coefficients (6 n).
class WaveletWork {
 public:
  // False when the memory cannot be had.
  bool Reserve(size_t n, bool reference) {
    if (!reference) return true;
    return Fit(planes_, planesCapacity_, 4 * n) && Fit(plane_, planeCapacity_, n) && Fit(sum_, sumCapacity_, n);
  }
  double* Planes() { return planes_.get(); }  // 4 n: the interleaved coefficients
  double* Plane() { return plane_.get(); }
  double* Sum() { return sum_.get(); }  // the extended input, then the sum of the inverses
  Lines& LinesFor(int longest, bool reference) {
    if (!lines_ || longest > longest_ || reference != linesReference_) {
      lines_.reset();
      lines_.reset(new Lines(longest, reference));
      longest_ = longest;
      linesReference_ = reference;
    }
    return *lines_;
  }
  WaveletStream& Stream() { return stream_; }

 private:
  static bool Fit(PlaneMemory& p, size_t& capacity, size_t n) {
    if (n <= capacity) return true;
    p.reset();
    capacity = 0;
    p = AllocatePlanes(n);
    if (!p) return false;
    capacity = n;
    return true;
  }
  size_t planesCapacity_ = 0, planeCapacity_ = 0, sumCapacity_ = 0;
  PlaneMemory planes_, plane_, sum_;
  std::unique_ptr<Lines> lines_;
  int longest_ = 0;
  bool linesReference_ = false;
  WaveletStream stream_;
};

constexpr int kShifts[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};  // dx, dy; plane dx + 2 dy

// The pixel form: the mirrored extension, each shifted copy through the forward transform into
// the interleaved coefficients, the shrink on them, and the inverses moved back and summed.
void DenoiseReference(int W, int H, int levels, int32_t w, int32_t h, const uint8_t* in, uint8_t* out,
                      WaveletWork& work) {
  double* const X = work.Sum();
  double* const K = work.Planes();
  double* const S = work.Plane();
  double* const acc = work.Sum();
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      X[static_cast<size_t>(y) * W + x] = in[static_cast<size_t>(Mirror(y, h)) * w + Mirror(x, w)];
  Lines& lines = work.LinesFor(std::max(W, H), true);
  for (const auto& s : kShifts) {
    const int dx = s[0], dy = s[1];
    for (int y = 0; y < H; ++y) {
      const int sy = dy ? (y < H - 1 ? y + 1 : H - 2) : y;
      for (int x = 0; x < W; ++x) {
        const int sx = dx ? (x < W - 1 ? x + 1 : W - 2) : x;
        S[static_cast<size_t>(y) * W + x] = X[static_cast<size_t>(std::max(sy, 0)) * W + std::max(sx, 0)];
      }
    }
    Forward(S, W, H, levels, lines);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        K[static_cast<size_t>(2 * y + dy) * 2 * W + 2 * x + dx] = S[static_cast<size_t>(y) * W + x];
  }
  ShrinkReference(K, 2 * W, 2 * H, levels);
  for (const auto& s : kShifts) {
    const int dx = s[0], dy = s[1];
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        S[static_cast<size_t>(y) * W + x] = K[static_cast<size_t>(2 * y + dy) * 2 * W + 2 * x + dx];
    Inverse(S, W, H, levels, lines);
    // The first inverse starts the sum from zero as the others add to it (the input is no
    // longer needed).
    const bool first = dx == 0 && dy == 0;
    for (int y = 0; y < H; ++y) {
      const int sy = dy ? (y >= 1 ? y - 1 : std::min(1, H - 1)) : y;
      for (int x = 0; x < W; ++x) {
        const int sx = dx ? (x >= 1 ? x - 1 : std::min(1, W - 1)) : x;
        double& a = acc[static_cast<size_t>(y) * W + x];
        a = (first ? 0.0 : a) + 0.25 * S[static_cast<size_t>(sy) * W + sx];
      }
    }
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out[static_cast<size_t>(y) * w + x] = ClampToByte(acc[static_cast<size_t>(y) * W + x]);
}

void Denoise(int32_t w, int32_t h, int32_t levels, const uint8_t* in, uint8_t* out, bool reference) {
  if (w <= 0 || h <= 0 || !in || !out) return;
  levels = std::max(1, std::min(levels, 4));
  // The inverse rebuilds sizes that halve evenly: other frames are filtered on a mirrored
  // extension to the next multiple of 2^levels and cut back.
  const int unit = 1 << levels;
  const int W = (w + unit - 1) / unit * unit, H = (h + unit - 1) / unit * unit;
  thread_local WaveletWork work;
  if (!work.Reserve(static_cast<size_t>(W) * H, reference)) {
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) out[i] = in[i];
    return;
  }
  if (reference) return DenoiseReference(W, H, levels, w, h, in, out, work);
  // A second run at a size finds every ring long enough.
  Lines& lines = work.LinesFor(std::max(W, H), false);
  if (!work.Stream().Run(W, H, levels, w, h, in, out, lines)) work.Stream().Run(W, H, levels, w, h, in, out, lines);
}
}  // namespace

void WaveletDenoise(int32_t w, int32_t h, int32_t levels, const uint8_t* in, uint8_t* out) {
  Denoise(w, h, levels, in, out, false);
}

void WaveletDenoiseReference(int32_t w, int32_t h, int32_t levels, const uint8_t* in, uint8_t* out) {
  Denoise(w, h, levels, in, out, true);
}

void WaveletFilterLuma(IPContext& ctx) {
  LumaPlanes p(ctx);
  if (!p.ok) return;
  WaveletDenoise(p.w, p.h, 4, p.luma, p.filtered);
  p.Merge();
}
