// Non-local means on the luma, one set of patch weights per block, applied as a gain.
//
// The patch kernel is a product of one weight per row offset and one per column offset (flat over
// the block-sized core, Gaussian outside it), so a patch distance is a column of row terms, each a
// weighted sum of whole-number squared differences grouped by kernel weight. Both forms below do
// exactly those floating-point steps in the same order, so they agree byte for byte: the reference
// per candidate, the lane form per search offset over a band of blocks, where a row's grouped sums
// are formed once for every block whose patch crosses the row, block columns side by side in lanes.
#include <immintrin.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "engine/common/ReusedBuffer.h"
#include "engine/common/TargetChoice.h"
#include "engine/ip/filters/FilterPlanes.h"
#include "engine/ip/filters/NoiseFilters.h"

namespace {

// The radii a patch's sums are formed with: the block's, the patch's, the flat core, the number of
// falling weights, the block side.
struct Radii {
  int32_t br, sr, core, levels, v;
};

// Radii, padded luma and patch kernel of one call.
struct NonLocalMeans {
  int32_t w = 0, h = 0;
  int32_t ar = 0, sr = 0, br = 0, m = 0, pw = 0, v = 0;
  int32_t core = 0;    // offsets -core..core carry the flat weight: min(br, sr)
  int32_t levels = 0;  // weights of the falling part, at offsets br + 1 .. sr on either side
  int32_t blockRows = 0, blockCols = 0;
  uint8_t* padded = nullptr;  // kept by the thread from call to call
  std::vector<double> axis;  // axis[i]: weight of the offsets i beyond the core
  double kernelSum = 0, s2 = 0;

  const uint8_t* Row(int32_t r) const { return padded + static_cast<size_t>(r) * pw; }
  Radii radii() const { return {br, sr, core, levels, v}; }

  // One row of a patch: the squared differences grouped by weight (the core first, then the pairs
  // +-(br + i)), weighted and summed in that order.
  double RowTerm(const Radii& r, const int64_t* grouped) const {
    double t = axis[0] * static_cast<double>(grouped[0]);
    for (int32_t i = 1; i <= r.levels; ++i) t += axis[i] * static_cast<double>(grouped[i]);
    return t;
  }

  // The distance from a patch's row terms (term(a) at rows[a * stride], a in -sr..sr), the rows
  // grouped by weight like the columns.
  double Distance(const Radii& r, const double* rows, ptrdiff_t stride) const {
    double core0 = 0;
    for (int32_t a = -r.core; a <= r.core; ++a) core0 += rows[a * stride];
    double d = axis[0] * core0;
    for (int32_t i = 1; i <= r.levels; ++i) d += axis[i] * (rows[-(r.br + i) * stride] + rows[(r.br + i) * stride]);
    return kernelSum > 0 ? d / kernelSum : 0.0;
  }

  double Weight(double d) const {
    // A scale of 0 leaves only identical patches with weight.
    return s2 > 0 ? std::exp(-d / s2) : (d == 0 ? 1.0 : 0.0);
  }
};

// Sets up the call; false where the frame is too small for the radii or memory is short.
bool Prepare(IPContext& ctx, const FilterFrame& f, NonLocalMeans& s) {
  // Negative radii mean none.
  const int64_t ar = std::max<int32_t>(ctx.PH_Ar, 0), sr = std::max<int32_t>(ctx.PH_Sr, 0),
                br = std::max<int32_t>(ctx.PH_Br, 0);
  const int64_t m = ar + sr;
  if (f.w <= 0 || f.h <= 0 || m >= f.w || m >= f.h || 2 * br + 1 > std::min(f.w, f.h)) return false;
  s.w = f.w, s.h = f.h;
  s.ar = int32_t(ar), s.sr = int32_t(sr), s.br = int32_t(br), s.m = int32_t(m);
  s.pw = f.w + 2 * s.m;
  s.v = 2 * s.br + 1;
  s.core = std::min(s.br, s.sr);
  s.levels = std::max(s.sr - s.br, 0);
  s.blockRows = (f.h - s.br - 1 - s.br) / s.v + 1;
  s.blockCols = (f.w - s.br - 1 - s.br) / s.v + 1;
  thread_local ReusedBuffer<uint8_t> paddedBuffer;
  s.padded = paddedBuffer.Get(static_cast<size_t>(s.pw) * (f.h + 2 * s.m));
  if (!s.padded) return false;
  try {
    s.axis.resize(static_cast<size_t>(s.levels) + 1);
  } catch (const std::bad_alloc&) {
    return false;
  }
  ComputeLumaPadded(f.rgb, f.w, f.h, s.m, s.padded);

  const double sigma = ctx.PH_SmoothSigma;
  for (int32_t i = 0; i <= s.levels; ++i) {
    // A sigma of 0 keeps the block core alone.
    const double D = i == 0 ? 0.0 : -static_cast<double>(i) * i / (2 * sigma * sigma);
    s.axis[i] = D > -150 ? std::exp(D) : 0.0;
  }
  double line = (2 * s.core + 1) * s.axis[0];
  for (int32_t i = 1; i <= s.levels; ++i) line += 2 * s.axis[i];
  s.kernelSum = line * line;
  s.s2 = ctx.PH_SOG * ctx.PH_SOG;
  return true;
}

// The weighted sums of one block, in candidate order.
struct BlockSums {
  double* num;
  double* den;
  double J;
};

inline void Accumulate(const NonLocalMeans& s, BlockSums& b, int32_t Y, int32_t X, double W) {
  const int32_t v = s.v, br = s.br;
  for (int32_t p = -br; p <= br; ++p) {
    const uint8_t* row = s.Row(Y + p) + X;
    double* nr = b.num + static_cast<size_t>(p + br) * v + br;
    double* dr = b.den + static_cast<size_t>(p + br) * v + br;
    for (int32_t q = -br; q <= br; ++q) {
      nr[q] += W * row[q];
      dr[q] += W;
    }
  }
  if (W > b.J) b.J = W;
}

// The pixel's colours scaled by its new luma L (limited to 0 .. 255) over its old one l0.
inline void ApplyGain(double L, int32_t l0, uint8_t* px) {
  if (L <= 0) L = 0;
  if (L >= 255) L = 255;
  const double g = L / l0;
  for (int c = 0; c < 3; ++c) {
    const double out = px[c] * g;
    px[c] = out >= 255 ? 255 : static_cast<uint8_t>(out);
  }
}

// Adds the centre's own weight and turns each block pixel's new luma into a gain on its colours.
void Finish(const NonLocalMeans& s, BlockSums& b, uint8_t* rgb, int32_t cy, int32_t cx) {
  const int32_t v = s.v, br = s.br, Y0 = s.m + cy, X0 = s.m + cx;
  const double J = b.J == 0 ? 1.0 : b.J;
  for (int32_t p = -br; p <= br; ++p) {
    for (int32_t q = -br; q <= br; ++q) {
      const size_t a = static_cast<size_t>(p + br) * v + (q + br);
      const int32_t l0 = s.Row(Y0 + p)[X0 + q];
      b.den[a] += J;
      if (l0 == 0) continue;
      b.num[a] += J * l0;
      ApplyGain(b.num[a] / b.den[a], l0, rgb + 3 * (static_cast<size_t>(cy + p) * s.w + (cx + q)));
    }
  }
}

// The same for the lane form, whose blocks keep one denominator: every sample of a block adds the
// same weights in the same order.
void FinishBlock(const NonLocalMeans& s, double* num, double den, double J, uint8_t* rgb, int32_t cy, int32_t cx) {
  const int32_t v = s.v, br = s.br, Y0 = s.m + cy, X0 = s.m + cx;
  if (J == 0) J = 1.0;
  den += J;
  for (int32_t p = -br; p <= br; ++p) {
    for (int32_t q = -br; q <= br; ++q) {
      const size_t a = static_cast<size_t>(p + br) * v + (q + br);
      const int32_t l0 = s.Row(Y0 + p)[X0 + q];
      if (l0 == 0) continue;
      num[a] += J * l0;
      ApplyGain(num[a] / den, l0, rgb + 3 * (static_cast<size_t>(cy + p) * s.w + (cx + q)));
    }
  }
}

// Per block, per candidate, per patch sample.
void RunReference(const NonLocalMeans& s, uint8_t* rgb) {
  const int32_t sr = s.sr, br = s.br, m = s.m;
  std::vector<double> num(static_cast<size_t>(s.v) * s.v), den(num.size()), rows(2 * static_cast<size_t>(sr) + 1);
  std::vector<int64_t> grouped(static_cast<size_t>(s.levels) + 1);
  for (int32_t cy = br; cy < s.h - br; cy += s.v) {
    for (int32_t cx = br; cx < s.w - br; cx += s.v) {
      const int32_t Y0 = m + cy, X0 = m + cx;
      std::fill(num.begin(), num.end(), 0.0);
      std::fill(den.begin(), den.end(), 0.0);
      BlockSums b{num.data(), den.data(), 0.0};
      for (int32_t Y = Y0 - s.ar; Y <= Y0 + s.ar; ++Y) {
        for (int32_t X = X0 - s.ar; X <= X0 + s.ar; ++X) {
          if (Y == Y0 && X == X0) continue;
          for (int32_t a = -sr; a <= sr; ++a) {
            const uint8_t* p = s.Row(Y + a) + X;
            const uint8_t* q = s.Row(Y0 + a) + X0;
            std::fill(grouped.begin(), grouped.end(), 0);
            for (int32_t c = -sr; c <= sr; ++c) {
              const int32_t diff = int32_t(p[c]) - q[c];
              const int32_t level = c < -br ? -br - c : (c > br ? c - br : 0);
              grouped[level] += diff * diff;
            }
            rows[a + sr] = s.RowTerm(s.radii(), grouped.data());
          }
          Accumulate(s, b, Y, X, s.Weight(s.Distance(s.radii(), rows.data() + sr, 1)));
        }
      }
      Finish(s, b, rgb, cy, cx);
    }
  }
}

// The lane form's view of the padded luma: split by column modulo the block side v, so that
// column A of padded row Y is At(A, Y)[0] and column A + j v is At(A, Y)[j]. Rows are padded with
// zeros past the frame, far enough for the lanes past the last block column.
struct LaneFrame {
  int32_t v = 0, rows = 0, firstCol = 0;
  int32_t blockColsPadded = 0;  // block columns rounded up to the widest lanes
  int32_t squareCount = 0;      // squared differences of a patch row per phase
  size_t stride = 0;
  const uint8_t* split = nullptr;
  const uint8_t* At(int32_t A, int32_t Y) const {
    return split + (static_cast<size_t>(A % v) * rows + Y) * stride + A / v;
  }
};

// The sums of a band of block rows, in lanes of block columns: num holds v * v planes of
// blockColsPadded values per block row, one per block sample.
struct LaneBand {
  int32_t firstBlockRow = 0, rows = 0, Yfirst = 0, r0 = 0, r1 = 0;
  const uint8_t* needed = nullptr;  // rows r0 .. r1 that some patch crosses
  double *terms = nullptr, *num = nullptr, *den = nullptr, *J = nullptr, *weights = nullptr, *block = nullptr;
  int32_t* squares = nullptr;            // v phases of squareCount
  const int32_t* const* centre = nullptr;  // centre[o][j]: column o of block column j's patch, o in -sr .. sr
};

void FinishBlock(const NonLocalMeans& s, double* num, double den, double J, uint8_t* rgb, int32_t cy, int32_t cx);

#define FOR_EACH_TARGET_BODY "engine/ip/filters/NonLocalMeansLanes.h"
#include "engine/common/ForEachTarget.h"

constexpr int32_t kWidestLanes = 8;
constexpr size_t kBandBytes = size_t(2) << 20;

int32_t RoundUp(int32_t n, int32_t to) { return (n + to - 1) / to * to; }

// Per search offset over a band of block rows: each patch row's grouped squared differences once,
// for every block column at once, in lanes.
bool RunLanes(const NonLocalMeans& s, uint8_t* rgb) {
  const int32_t sr = s.sr, br = s.br, m = s.m, v = s.v, bc = s.blockCols;
  // The grouped sums are 32-bit.
  if (int64_t(2 * s.core + 1) * 255 * 255 > INT32_MAX) return false;
  LaneFrame f;
  f.v = v;
  f.rows = s.h + 2 * m;
  f.firstCol = m + br - sr;
  f.blockColsPadded = RoundUp(bc, kWidestLanes);
  f.squareCount = RoundUp(2 * sr / v + f.blockColsPadded, kWidestLanes);
  const int32_t reach = std::max((f.firstCol + s.ar + v - 1) / v + f.squareCount, (m + 2 * br + s.ar) / v + f.blockColsPadded);
  f.stride = static_cast<size_t>(std::max(reach, (s.pw + v - 1) / v));
  // Enough block rows per band that the rows shared with the next band are a small part, few
  // enough that the band's sums and row terms stay near the second-level cache (8 MB ran no faster).
  const size_t perBlockRow = (static_cast<size_t>(v) * v + 2 + v) * f.blockColsPadded * sizeof(double);
  const int32_t band = std::max<int32_t>(1, std::min<int32_t>(s.blockRows, int32_t(kBandBytes / perBlockRow)));
  const size_t termRows = static_cast<size_t>(band) * v + 2 * sr;
  // Kept by the thread from call to call; the band's sums are cleared per band.
  thread_local ReusedBuffer<uint8_t> splitBuffer, neededBuffer;
  thread_local ReusedBuffer<double> numBuffer, denBuffer, JBuffer, termsBuffer, weightsBuffer, blockBuffer;
  thread_local ReusedBuffer<int32_t> squaresBuffer;
  thread_local ReusedBuffer<const int32_t*> centreBuffer;
  const size_t blocks = static_cast<size_t>(band) * f.blockColsPadded;
  uint8_t* const split = splitBuffer.Get(static_cast<size_t>(v) * f.rows * f.stride);
  uint8_t* const needed = neededBuffer.Get(termRows);
  LaneBand b;
  b.num = numBuffer.Get(blocks * v * v);
  b.den = denBuffer.Get(blocks);
  b.J = JBuffer.Get(blocks);
  b.terms = termsBuffer.Get(termRows * f.blockColsPadded);
  b.weights = weightsBuffer.Get(f.blockColsPadded);
  b.block = blockBuffer.Get(static_cast<size_t>(v) * v);
  b.squares = squaresBuffer.Get(static_cast<size_t>(v) * f.squareCount);
  const int32_t** centre = centreBuffer.Get(2 * static_cast<size_t>(sr) + 1);
  if (!split || !needed || !b.num || !b.den || !b.J || !b.terms || !b.weights || !b.block || !b.squares || !centre)
    return false;
  for (int32_t ph = 0; ph < v; ++ph)
    for (int32_t Y = 0; Y < f.rows; ++Y) {
      const uint8_t* row = s.Row(Y);
      uint8_t* out = split + (static_cast<size_t>(ph) * f.rows + Y) * f.stride;
      for (size_t i = 0; i < f.stride; ++i) {
        const size_t c = i * v + ph;
        out[i] = c < static_cast<size_t>(s.pw) ? row[c] : 0;
      }
    }
  f.split = split;
  for (int32_t o = -sr; o <= sr; ++o)
    centre[o + sr] = b.squares + static_cast<size_t>((sr + o) % v) * f.squareCount + (sr + o) / v;
  b.centre = centre + sr;
  b.needed = needed;
  void (*run)(const NonLocalMeans&, const LaneFrame&, LaneBand&, uint8_t*) = sse2::RunBand;
#if defined(__x86_64__) || defined(__i386__)
  if (TargetChoice() == 2) run = avx512::RunBand;
  else if (TargetChoice() == 1) run = avx2::RunBand;
#endif
  for (int32_t firstBlockRow = 0; firstBlockRow < s.blockRows; firstBlockRow += band) {
    b.firstBlockRow = firstBlockRow;
    b.rows = std::min(band, s.blockRows - firstBlockRow);
    b.Yfirst = m + br + firstBlockRow * v;  // padded row of the band's first centre
    b.r0 = b.Yfirst - sr;
    b.r1 = b.Yfirst + (b.rows - 1) * v + sr;
    // Only the rows some patch crosses.
    std::fill(needed, needed + termRows, 0);
    for (int32_t i = 0; i < b.rows; ++i)
      for (int32_t a = -sr; a <= sr; ++a) needed[b.Yfirst + i * v + a - b.r0] = 1;
    run(s, f, b, rgb);
  }
  return true;
}

// Work per search offset of each form, in patch-sample steps.
bool RunningSumsPay(const NonLocalMeans& s) {
  const double blocks = double(s.blockRows) * s.blockCols, side = 2.0 * s.sr + 1;
  const double rows = std::min(double(s.h) + 2 * s.sr, s.blockRows * side);
  const double cols = double(s.blockCols - 1) * s.v + side;
  const double reference = blocks * side * side;
  const double running = rows * (cols + s.blockCols * (s.levels + 2.0)) + blocks * side;
  return running < reference;
}

enum class Form { kReference, kRunningSums, kCheaper };

void Filter(IPContext& ctx, Form form) {
  FilterFrame f(ctx);
  NonLocalMeans s;
  if (!Prepare(ctx, f, s)) return;
  const bool running = form == Form::kRunningSums || (form == Form::kCheaper && RunningSumsPay(s));
  if (!running || !RunLanes(s, f.rgb)) RunReference(s, f.rgb);
}

}  // namespace

void BlockNonLocalMeansLuma(IPContext& ctx, FilterForm form) {
  Filter(ctx, form == FilterForm::kReference ? Form::kReference : Form::kRunningSums);
}

void BlockNonLocalMeansLuma(IPContext& ctx) { Filter(ctx, Form::kCheaper); }
