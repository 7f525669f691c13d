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
};

LineSteps StepsOf(bool reference) {
  if (reference)
    return {[](double* x, int n, double* low, double* high, double*, double*) { Analyse(x, n, low, high); },
            Synthesise, nullptr};
#if defined(__x86_64__) || defined(__i386__)
  if (TargetChoice() == 2) return {avx512::AnalyseLine, avx512::SynthesiseLine, avx512::AnalyseAcrossRows};
  if (TargetChoice() == 1) return {avx2::AnalyseLine, avx2::SynthesiseLine, avx2::AnalyseAcrossRows};
#endif
  return {sse2::AnalyseLine, sse2::SynthesiseLine, sse2::AnalyseAcrossRows};
}

// Line buffers with room for the extensions: one for each column of a block, so that a column
// pass reads and writes whole cache lines of the plane instead of one value per row.
constexpr int kColumnBlock = 8;

class Lines {
 public:
  Lines(int longest, bool reference)
      : span_(static_cast<size_t>(longest) + 2 * kSynthesisExtension + 2),
        x_(kColumnBlock * span_),
        y_(kColumnBlock * span_),
        out_(kColumnBlock * 2 * span_),
        even_(span_ / 2 + 32),
        odd_(span_ / 2 + 32),
        steps_(StepsOf(reference)) {}
  double* X(int j = 0) { return x_.data() + j * span_ + kSynthesisExtension; }
  double* Y(int j = 0) { return y_.data() + j * span_ + kSynthesisExtension; }
  double* Out(int j = 0) { return out_.data() + j * 2 * span_; }
  void Analyse(double* x, int n, double* low, double* high) {
    steps_.analyse(x, n, low, high, even_.data() + 8, odd_.data() + 8);
  }
  void Synthesise(double* a, double* b, int m, double* out) { steps_.synthesise(a, b, m, out); }
  void AnalyseAcross(const double* const* upper, const double* const* lower, int w, double* low, double* high) {
    steps_.analyseAcross(upper, lower, w, low, high);
  }

 private:
  size_t span_;
  std::vector<double> x_, y_, out_, even_, odd_;
  LineSteps steps_;
};

// The first m columns' n values, each into its low and high halves, a block of columns at a time;
// sample(r, c) gives the value in row r, column c before the pass.
template <class Sample>
void AnalyseColumnsOf(double* p, int w, int n, int m, Lines& lines, const Sample& sample) {
  for (int c0 = 0; c0 < m; c0 += kColumnBlock) {
    const int cols = std::min(kColumnBlock, m - c0);
    for (int r = 0; r < n; ++r)
      for (int j = 0; j < cols; ++j) lines.X(j)[r] = sample(r, c0 + j);
    for (int j = 0; j < cols; ++j) lines.Analyse(lines.X(j), n, lines.Out(j), lines.Out(j) + n / 2);
    for (int r = 0; r < 2 * (n / 2); ++r) {
      double* row = p + static_cast<size_t>(r) * w + c0;
      for (int j = 0; j < cols; ++j) row[j] = lines.Out(j)[r];
    }
  }
}

void AnalyseColumns(double* p, int w, int n, int m, Lines& lines) {
  AnalyseColumnsOf(p, w, n, m, lines, [p, w](int r, int c) { return p[static_cast<size_t>(r) * w + c]; });
}

void AnalyseColumnsReference(double* p, int w, int n, int m, Lines& lines) {
  double* x = lines.X();
  double* out = lines.Out();
  for (int c = 0; c < m; ++c) {
    for (int r = 0; r < n; ++r) x[r] = p[static_cast<size_t>(r) * w + c];
    lines.Analyse(x, n, out, out + n / 2);
    for (int r = 0; r < 2 * (n / 2); ++r) p[static_cast<size_t>(r) * w + c] = out[r];
  }
}

// The first 2m columns' n low and n high values (rows 0.. and n..) into 2n, a block at a time.
void SynthesiseColumns(double* p, int w, int n, int m, Lines& lines) {
  for (int c0 = 0; c0 < 2 * m; c0 += kColumnBlock) {
    const int cols = std::min(kColumnBlock, 2 * m - c0);
    for (int r = 0; r < n; ++r) {
      const double* low = p + static_cast<size_t>(r) * w + c0;
      const double* high = p + static_cast<size_t>(r + n) * w + c0;
      for (int j = 0; j < cols; ++j) {
        lines.X(j)[r] = low[j];
        lines.Y(j)[r] = high[j];
      }
    }
    for (int j = 0; j < cols; ++j) lines.Synthesise(lines.X(j), lines.Y(j), n, lines.Out(j));
    for (int r = 0; r < 2 * n; ++r) {
      double* row = p + static_cast<size_t>(r) * w + c0;
      for (int j = 0; j < cols; ++j) row[j] = lines.Out(j)[r];
    }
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

// The levels from firstLevel on; the reference form passes the columns one at a time.
void Forward(double* p, int w, int h, int levels, Lines& lines, bool reference, int firstLevel = 0) {
  int n = h >> firstLevel, m = w >> firstLevel;
  for (int level = firstLevel; level < levels; ++level) {
    (reference ? AnalyseColumnsReference : AnalyseColumns)(p, w, n, m, lines);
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

void Inverse(double* p, int w, int h, int levels, Lines& lines, bool reference) {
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
    (reference ? SynthesiseColumnsReference : SynthesiseColumns)(p, w, n, m, lines);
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

// The local Wiener factor on every detail coefficient of the interleaved array (2 W x 2 H) whose
// sample (2 y + dy, 2 x + dx) is planes[dx + 2 dy][y W + x]. A band's row is gathered from its two
// planes once, when its window sums along the row are formed, and put back once it is scaled; the
// window sums along each row are kept for the rows a window down the columns can reach (at most
// 2 cap + 1), each formed before the rows it reads are scaled.
class ShrinkRows {
 public:
  void Run(double* const planes[4], int W, int H, int levels) {
    static constexpr int kCaps[4] = {1, 3, 5, 7};
    const ShrinkSteps steps = ShrinkStepsOf();
    int a = (2 * H) >> (levels + 1), b = (2 * W) >> (levels + 1);
    for (int i = 0; i < levels; ++i) {
      a *= 2;
      b *= 2;
      const int cap = kCaps[i];
      const int ring = 2 * cap + 1;
      rows_.resize(static_cast<size_t>(ring) * b);
      rowSums_.resize(static_cast<size_t>(ring) * b);
      const int bands[3][2] = {{0, 1}, {1, 0}, {1, 1}};
      for (const auto& band : bands) {
        const int r0 = band[0] * a, c0 = band[1] * b;  // c0 and b are even
        int ready = 0;                                  // rows gathered and summed
        for (int j = 0; j < a; ++j) {
          const int e = std::min(std::min(j, a - 1 - j), cap);
          for (; ready <= std::min(j + cap, a - 1); ++ready) {
            double* row = Row(ready % ring, b);
            Gather(planes, W, r0 + ready, c0, b, row);
            steps.squareSums(row, b, cap, &rowSums_[static_cast<size_t>(ready % ring) * b]);
          }
          const double* window[2 * 7 + 1];
          for (int q = j - e; q <= j + e; ++q) window[q - (j - e)] = &rowSums_[static_cast<size_t>(q % ring) * b];
          double* row = Row(j % ring, b);
          steps.scale(row, window, 2 * e + 1, b, e, cap);
          Scatter(row, W, r0 + j, c0, b, planes);
        }
      }
    }
  }

 private:
  double* Row(int slot, int b) { return &rows_[static_cast<size_t>(slot) * b]; }
  static void Gather(double* const planes[4], int W, int r, int c0, int b, double* row) {
    const size_t at = static_cast<size_t>(r >> 1) * W + c0 / 2;
    const double* even = planes[2 * (r & 1)] + at;
    const double* odd = planes[2 * (r & 1) + 1] + at;
    for (int k = 0; k < b / 2; ++k) {
      row[2 * k] = even[k];
      row[2 * k + 1] = odd[k];
    }
  }
  static void Scatter(const double* row, int W, int r, int c0, int b, double* const planes[4]) {
    const size_t at = static_cast<size_t>(r >> 1) * W + c0 / 2;
    double* even = planes[2 * (r & 1)] + at;
    double* odd = planes[2 * (r & 1) + 1] + at;
    for (int k = 0; k < b / 2; ++k) {
      even[k] = row[2 * k];
      odd[k] = row[2 * k + 1];
    }
  }
  std::vector<double> rows_, rowSums_;
};

// The first level of the forward transform of a W x H plane in one sweep down its rows: each
// output row of the column pass is formed across the whole row from the input rows its taps reach,
// held in a ring, and analysed along the row at once, so the plane is written once and never read
// back. fill(r, row) puts input row r's W values in row.
class FirstLevelSweep {
 public:
  template <class Fill>
  void Run(double* p, int W, int H, Lines& lines, const Fill& fill) {
    // The rows each extended position reads: the line extension replayed on row numbers.
    extended_.resize(static_cast<size_t>(H) + 2 * kAnalysisExtension);
    int* row = extended_.data() + kAnalysisExtension;
    for (int r = 0; r < H; ++r) row[r] = r;
    for (int i = 1; i <= kAnalysisExtension; ++i) {
      row[-i] = row[i - 1];
      row[H - 1 + i] = row[H - i];
    }
    // Beyond a short frame every row is held; otherwise the rows a step reaches lie within 28 of
    // each other, and a ring of 32 keeps them apart.
    // A row's stride is kept off powers of two, so that the 28 rows a step reads do not fall in the
    // same cache sets.
    const int slots = std::min(H, kRing);
    const size_t stride = static_cast<size_t>(W) + 8;
    ring_.resize(slots * stride);
    auto slot = [&](int r) { return ring_.data() + static_cast<size_t>(r % slots) * stride; };
    int filled = 0;
    const double* upper[14];
    const double* lower[14];
    for (int k = 0; k < H / 2; ++k) {
      const int need = H <= kRing ? H - 1 : std::min(H - 1, 2 * k + kAnalysisExtension);
      for (; filled <= need; ++filled) fill(filled, slot(filled));
      for (int t = 0; t < 14; ++t) {
        upper[t] = slot(row[2 * k + 1 + t]);
        lower[t] = slot(row[2 * k - t]);
      }
      double* low = lines.X(0);
      double* high = lines.X(1);
      lines.AnalyseAcross(upper, lower, W, low, high);
      double* lowRow = p + static_cast<size_t>(k) * W;
      double* highRow = p + static_cast<size_t>(H / 2 + k) * W;
      lines.Analyse(low, W, lowRow, lowRow + W / 2);
      lines.Analyse(high, W, highRow, highRow + W / 2);
    }
  }

 private:
  static constexpr int kRing = 32;
  std::vector<int> extended_;
  std::vector<double> ring_;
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

// Half-sample reflection for any distance outside 0..n-1.
inline int Mirror(int c, int n) {
  const int period = 2 * n;
  c %= period;
  if (c < 0) c += period;
  return c < n ? c : period - 1 - c;
}

// The memory of one call, kept by each thread for its next call: every value is written before
// it is read, so nothing is cleared, and a frame no larger than the last needs no new pages. The
// fast form needs the four shifted planes (4 n) and the line buffers; the reference form holds
// the input, a plane and the interleaved coefficients besides (6 n).
class WaveletWork {
 public:
  // False when the memory cannot be had.
  bool Reserve(size_t n, bool reference) {
    if (!Fit(planes_, planesCapacity_, 4 * n)) return false;
    if (reference && (!Fit(plane_, planeCapacity_, n) || !Fit(sum_, sumCapacity_, n))) return false;
    return true;
  }
  double* Planes() { return planes_.get(); }  // 4 n: the shifted planes, or the coefficients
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
  ShrinkRows& Shrink() { return shrink_; }
  FirstLevelSweep& FirstLevel() { return firstLevel_; }
  std::vector<size_t>& RowOffsets() { return rowOffsets_; }
  std::vector<int>& ColumnIndices() { return columnIndices_; }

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
  ShrinkRows shrink_;
  FirstLevelSweep firstLevel_;
  std::vector<size_t> rowOffsets_;
  std::vector<int> columnIndices_;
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
    Forward(S, W, H, levels, lines, true);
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
    Inverse(S, W, H, levels, lines, true);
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

// The same with each shifted copy transformed in a plane of its own: the copies are read straight
// from the input by the first column pass, the shrink gathers the interleaved rows it works
// on from them, and the output sums the four inverses in the reference's order, pixel by pixel,
// so that neither the input, the interleaved coefficients nor the sum take a plane.
void DenoisePlanes(int W, int H, int levels, int32_t w, int32_t h, const uint8_t* in, uint8_t* out,
                   WaveletWork& work) {
  const size_t n = static_cast<size_t>(W) * H;
  double* const planes[4] = {work.Planes(), work.Planes() + n, work.Planes() + 2 * n, work.Planes() + 3 * n};
  Lines& lines = work.LinesFor(std::max(W, H), false);
  // Row r, column c of a shifted copy is the input's byte at rows[r] + columns[c] (W and H are at
  // least 2); the first level reads it there, so the copy is never written out.
  std::vector<size_t>& rows = work.RowOffsets();
  std::vector<int>& columns = work.ColumnIndices();
  rows.resize(static_cast<size_t>(H));
  columns.resize(static_cast<size_t>(W));
  for (int p = 0; p < 4; ++p) {
    const int dx = kShifts[p][0], dy = kShifts[p][1];
    for (int y = 0; y < H; ++y) rows[y] = static_cast<size_t>(Mirror(dy ? (y < H - 1 ? y + 1 : H - 2) : y, h)) * w;
    for (int x = 0; x < W; ++x) columns[x] = Mirror(dx ? (x < W - 1 ? x + 1 : W - 2) : x, w);
    work.FirstLevel().Run(planes[p], W, H, lines, [in, W, &rows, &columns](int r, double* row) {
      const uint8_t* source = in + rows[r];
      for (int c = 0; c < W; ++c) row[c] = source[columns[c]];
    });
    Forward(planes[p], W, H, levels, lines, false, 1);
  }
  work.Shrink().Run(planes, W, H, levels);
  for (int p = 0; p < 4; ++p) Inverse(planes[p], W, H, levels, lines, false);
  const size_t up = static_cast<size_t>(std::min(1, H - 1)) * W;
  for (int y = 0; y < h; ++y) {
    const size_t row = static_cast<size_t>(y) * W, above = y >= 1 ? row - W : up;
    const double* p0 = planes[0] + row;
    const double* p1 = planes[1] + row;
    const double* p2 = planes[2] + above;
    const double* p3 = planes[3] + above;
    uint8_t* o = out + static_cast<size_t>(y) * w;
    o[0] = ClampToByte((((0.0 + 0.25 * p0[0]) + 0.25 * p1[1]) + 0.25 * p2[0]) + 0.25 * p3[1]);
    for (int x = 1; x < w; ++x)
      o[x] = ClampToByte((((0.0 + 0.25 * p0[x]) + 0.25 * p1[x - 1]) + 0.25 * p2[x]) + 0.25 * p3[x - 1]);
  }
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
  (reference ? DenoiseReference : DenoisePlanes)(W, H, levels, w, h, in, out, work);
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
