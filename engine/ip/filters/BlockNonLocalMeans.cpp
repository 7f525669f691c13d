// Non-local means on the luma, one set of patch weights per block, applied as a gain.
//
// The patch kernel is a product of one weight per row offset and one per column offset (flat over
// the block-sized core, Gaussian outside it), so a patch distance is a column of row terms, each a
// weighted sum of whole-number squared differences grouped by kernel weight. Both forms below do
// exactly those floating-point steps in the same order, so they agree byte for byte: the reference
// per candidate, the running-sum form per search offset over a band of blocks, where a row's
// grouped sums come from one prefix sum of the squared differences and serve every block whose
// patch crosses the row.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#include "engine/common/ReusedBuffer.h"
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
  std::vector<uint8_t> padded;
  std::vector<double> axis;  // axis[i]: weight of the offsets i beyond the core
  double kernelSum = 0, s2 = 0;

  const uint8_t* Row(int32_t r) const { return padded.data() + static_cast<size_t>(r) * pw; }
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
  try {
    s.padded.resize(static_cast<size_t>(s.pw) * (f.h + 2 * s.m));
    s.axis.resize(static_cast<size_t>(s.levels) + 1);
  } catch (const std::bad_alloc&) {
    return false;
  }
  ComputeLumaPadded(f.rgb, f.w, f.h, s.m, s.padded.data());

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

// The same for the running-sum form, whose blocks keep one denominator (see RunRunningSums).
inline void AccumulateNumerators(const NonLocalMeans& s, const Radii& r, double* num, int32_t Y, int32_t X, double W) {
  const int32_t v = r.v, br = r.br;
  for (int32_t p = -br; p <= br; ++p) {
    const uint8_t* row = s.Row(Y + p) + X;
    double* nr = num + static_cast<size_t>(p + br) * v + br;
    for (int32_t q = -br; q <= br; ++q) nr[q] += W * row[q];
  }
}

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

// The radii of a call, known when compiled where kBr and kSr are (the short loops over them then
// unroll), read from the call where they are -1.
template <int kBr, int kSr>
Radii RadiiOf(const NonLocalMeans& s) {
  if (kBr < 0) return s.radii();
  return {kBr, kSr, std::min(kBr, kSr), std::max(kSr - kBr, 0), 2 * kBr + 1};
}

// Per search offset over a band of block rows: each patch row's grouped sums once, from a prefix
// sum of the squared differences along it, for every block centre column at once.
template <int kBr, int kSr>
bool RunRunningSums(const NonLocalMeans& s, uint8_t* rgb) {
  const Radii radii = RadiiOf<kBr, kSr>(s);
  const int32_t sr = radii.sr, br = radii.br, m = s.m, v = radii.v, bc = s.blockCols;
  // Enough block rows per band that the rows shared with the next band are a small part, few
  // enough that the band's sums stay within a few MB.
  const size_t perBlockRow = static_cast<size_t>(v) * s.w * 2 * sizeof(double);
  const int32_t band = std::max<int32_t>(1, std::min<int32_t>(s.blockRows, int32_t((8u << 20) / perBlockRow)));
  const int32_t firstCol = m + br - sr, lastCol = m + br + (bc - 1) * v + sr;  // patch columns of the centres
  const int32_t cols = lastCol - firstCol + 1;
  // The band's sums are kept by the thread from call to call, and cleared per band. Every sample
  // of a block adds the same weights in the same order, so one denominator per block serves all.
  thread_local ReusedBuffer<double> numBuffer, denBuffer, JBuffer, termsBuffer;
  const size_t blocks = static_cast<size_t>(band) * bc;
  double* const num = numBuffer.Get(blocks * v * v);
  double* const den = denBuffer.Get(blocks);
  double* const J = JBuffer.Get(blocks);
  double* const terms = termsBuffer.Get(static_cast<size_t>(band * v + 2 * sr) * bc);
  if (!num || !den || !J || !terms) return false;
  std::vector<int64_t> prefix(static_cast<size_t>(cols) + 1), groupedRoom(static_cast<size_t>(radii.levels) + 1);
  int64_t groupedHere[8];
  int64_t* const grouped = radii.levels < 8 ? groupedHere : groupedRoom.data();
  std::vector<uint8_t> needed;
  try {
    needed.resize(static_cast<size_t>(band * v + 2 * sr));
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int32_t firstBlockRow = 0; firstBlockRow < s.blockRows; firstBlockRow += band) {
    const int32_t rowsHere = std::min(band, s.blockRows - firstBlockRow);
    const int32_t Yfirst = m + br + firstBlockRow * v;  // padded row of the band's first centre
    const int32_t r0 = Yfirst - sr, r1 = Yfirst + (rowsHere - 1) * v + sr;
    // Only the rows some patch crosses.
    std::fill(needed.begin(), needed.end(), 0);
    for (int32_t i = 0; i < rowsHere; ++i)
      for (int32_t a = -sr; a <= sr; ++a) needed[Yfirst + i * v + a - r0] = 1;
    std::fill(num, num + blocks * v * v, 0.0);
    std::fill(den, den + blocks, 0.0);
    std::fill(J, J + blocks, 0.0);
    for (int32_t dy = -s.ar; dy <= s.ar; ++dy) {
      for (int32_t dx = -s.ar; dx <= s.ar; ++dx) {
        if (dy == 0 && dx == 0) continue;
        for (int32_t r = r0; r <= r1; ++r) {
          if (!needed[r - r0]) continue;
          const uint8_t* q = s.Row(r) + firstCol;
          const uint8_t* p = s.Row(r + dy) + firstCol + dx;
          int64_t run = 0;
          prefix[0] = 0;
          for (int32_t c = 0; c < cols; ++c) {
            const int32_t diff = int32_t(p[c]) - q[c];
            run += diff * diff;
            prefix[c + 1] = run;
          }
          double* out = terms + static_cast<size_t>(r - r0) * bc;
          for (int32_t j = 0; j < bc; ++j) {
            const int32_t x = j * v + sr;  // the centre's index among the patch columns
            grouped[0] = prefix[x + radii.core + 1] - prefix[x - radii.core];
            for (int32_t i = 1; i <= radii.levels; ++i) {
              const int32_t lo = x - br - i, hi = x + br + i;
              grouped[i] = (prefix[lo + 1] - prefix[lo]) + (prefix[hi + 1] - prefix[hi]);
            }
            out[j] = s.RowTerm(radii, grouped);
          }
        }
        for (int32_t i = 0; i < rowsHere; ++i) {
          const int32_t Y0 = Yfirst + i * v;
          const double* column = terms + static_cast<size_t>(Y0 - r0) * bc;
          for (int32_t j = 0; j < bc; ++j) {
            const size_t k = static_cast<size_t>(i) * bc + j;
            const double W = s.Weight(s.Distance(radii, column + j, bc));
            AccumulateNumerators(s, radii, &num[k * v * v], Y0 + dy, m + br + j * v + dx, W);
            den[k] += W;
            if (W > J[k]) J[k] = W;
          }
        }
      }
    }
    for (int32_t i = 0; i < rowsHere; ++i)
      for (int32_t j = 0; j < bc; ++j) {
        const size_t k = static_cast<size_t>(i) * bc + j;
        FinishBlock(s, &num[k * v * v], den[k], J[k], rgb, br + (firstBlockRow + i) * v, br + j * v);
      }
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
  // The default radii with their loops unrolled; any others as the call gives them.
  const bool defaults = s.br == 1 && s.sr == 2;
  if (!running || !(defaults ? RunRunningSums<1, 2>(s, f.rgb) : RunRunningSums<-1, -1>(s, f.rgb)))
    RunReference(s, f.rgb);
}

}  // namespace

void BlockNonLocalMeansLuma(IPContext& ctx, FilterForm form) {
  Filter(ctx, form == FilterForm::kReference ? Form::kReference : Form::kRunningSums);
}

void BlockNonLocalMeansLuma(IPContext& ctx) { Filter(ctx, Form::kCheaper); }
