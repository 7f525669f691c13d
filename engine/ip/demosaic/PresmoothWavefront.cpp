#include "engine/ip/demosaic/PresmoothWavefront.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/common/BayerSites.h"
#include "engine/ip/demosaic/DemosaicSiteWalk.h"
#include "engine/ip/demosaic/SiteLaneRows.h"
#include "engine/ip/demosaic/VngGradients.h"
#include "platform/cpu/TransposeWords8x8.h"

namespace {

using sitelanes::IntegerLimit;
using sitelanes::Pick;

// Site rows of a band (the lanes), and the band as held: two rows of context above and below.
constexpr int32_t kLanes = 32;
constexpr int32_t kHeld = kLanes + 4;
constexpr int32_t kStride = 40;  // samples per sheared column, a multiple of the widest vector's 16-bit lanes
constexpr int32_t kShear = 3;    // the smallest column step per row that leaves a site's inputs all earlier

// Above every gradient: limits past it select every direction alike, and stay inside int32.
constexpr double kLimitCap = 1073741824.0;

struct Params {
  double k1, k2, r;
  int32_t ms;
};

// Held row j, column x is sheared column x + 3j, entry j: the window of lane i at the step's
// column is a fixed offset from the lane, the same for every lane.
struct ShearedWindow {
  const uint16_t* column;  // the step's sheared column, at lane 0's row
  int32_t i;
  LANE_INLINE int32_t At(int dx, int dy) const { return column[i + (dx + kShear * dy) * kStride + dy]; }
};

// Integer quotient of non-negative operands: below 2^24 over at most 16 the single-precision
// quotient never rounds across a whole number, so truncating it gives the integer division.
LANE_INLINE int32_t Quotient(int32_t num, int32_t den) {
  return static_cast<int32_t>(static_cast<float>(num) / static_cast<float>(den));
}

// VngGradients' eight gradients with each difference that two opposite directions share taken
// once (a quarter of the differences: the compiler does not see |a - b| and |b - a| as one).
template <bool Green, class W>
LANE_INLINE void SharedTermGradients(const W& p, int32_t g[kDirectionCount]) {
  auto full = [&](int ax, int ay, int bx, int by) __attribute__((always_inline)) { return Full(p, ax, ay, bx, by); };
  auto half = [&](int ax, int ay, int bx, int by) __attribute__((always_inline)) { return Half(p, ax, ay, bx, by); };
  const int32_t vertical = full(0, -1, 0, 1) + half(-1, -1, -1, 1) + half(1, -1, 1, 1);
  const int32_t horizontal = full(1, 0, -1, 0) + half(1, -1, -1, -1) + half(1, 1, -1, 1);
  g[kN] = vertical + full(0, -2, 0, 0) + half(-1, -2, -1, 0) + half(1, -2, 1, 0);
  g[kS] = vertical + full(0, 2, 0, 0) + half(-1, 2, -1, 0) + half(1, 2, 1, 0);
  g[kE] = horizontal + full(2, 0, 0, 0) + half(2, -1, 0, -1) + half(2, 1, 0, 1);
  g[kW] = horizontal + full(-2, 0, 0, 0) + half(-2, -1, 0, -1) + half(-2, 1, 0, 1);
  if (Green) {
    DiagonalGradientsG(p, g);
  } else {
    const int32_t rising = full(1, -1, -1, 1) + half(1, 0, 0, 1) + half(0, -1, -1, 0);
    const int32_t falling = full(1, 1, -1, -1) + half(0, 1, -1, 0) + half(1, 0, 0, -1);
    g[kNE] = rising + full(2, -2, 0, 0) + half(2, -1, 1, 0) + half(1, -2, 0, -1);
    g[kSW] = rising + full(-2, 2, 0, 0) + half(-1, 2, 0, 1) + half(-2, 1, -1, 0);
    g[kSE] = falling + full(2, 2, 0, 0) + half(1, 2, 0, 1) + half(2, 1, 1, 0);
    g[kNW] = falling + full(-2, -2, 0, 0) + half(-2, -1, -1, 0) + half(-1, -2, 0, -1);
  }
}

// The new sample of one site; Mode is the own-colour mode (1 .. 4), Green the site kind.
template <bool Green, int Mode>
LANE_INLINE int32_t SmoothedSample(const ShearedWindow& p, const Params& prm) {
  int32_t g[kDirectionCount];
  SharedTermGradients<Green>(p, g);
  int32_t lo = g[0], hi = g[0];
  for (int d = 1; d < kDirectionCount; ++d) lo = g[d] < lo ? g[d] : lo, hi = g[d] > hi ? g[d] : hi;
  const double t = prm.k2 * (hi - lo) + prm.k1 * lo + prm.r;
  // The limit is t where t > lo, else lo + 1 (t not a number too). Rounded up, t above lo is at
  // least lo + 1, and bounded to 0 .. 2^30 it stays at most lo otherwise: the larger of the two is
  // the limit, with no choice that waits on a conversion (GCC would branch around it). The tests
  // come before the choice, as a comparison under a condition keeps a branch too.
  const bool positive = t > 0.0, belowCap = t < kLimitCap;
  const double bounded = positive ? (belowCap ? t : kLimitCap) : 0.0;
  const int32_t rounded = IntegerLimit(bounded);
  const int32_t limit = rounded > lo + 1 ? rounded : lo + 1;
  const int32_t c = p.At(0, 0);
  constexpr int kDiag = Green ? 1 : 2;
  const int32_t own[kDirectionCount] = {p.At(0, -2),         p.At(2, 0),         p.At(0, 2),
                                        p.At(-2, 0),         p.At(kDiag, -kDiag), p.At(kDiag, kDiag),
                                        p.At(-kDiag, kDiag), p.At(-kDiag, -kDiag)};
  int32_t n = 0, sumS = 0;
  for (int d = 0; d < kDirectionCount; ++d) {
    const bool sel = g[d] < limit;
    n += sel;
    sumS += Pick(sel, Mode == 4 ? Avg2(own[d], c) : own[d], 0);
  }
  if (Mode == 1) return Quotient(c + sumS, n + 1);
  if (Mode == 2) return Quotient(sumS + c * n, 2 * n);
  const int32_t v = Mode == 3 ? Quotient(c + sumS, n + 1) : Quotient(sumS, n);
  return Pick(std::abs(v - c) < prm.ms, v, c);
}

// Bands of one group held side by side: band k's sheared column c is the group's column kD + c,
// D (the spacing) at least the width, so that no two bands' samples meet and a step's lanes are
// those of whichever band has a site there. The steps run through the group at once: one band's
// last steps, where its first rows are done, are the next band's first steps, where only its
// first rows have begun.
struct GroupSteps {
  int32_t width, spacing;
  int32_t bands, lastRows;  // lastRows: site rows of the last band, 1 .. kLanes (the others have kLanes)
  int32_t first, last;      // group columns of the first and last step
  bool greenOnEven;         // the sites of even steps are green ones
};

constexpr int32_t CeilThird(int32_t v) { return v >= 0 ? (v + 2) / 3 : -(-v / 3); }

// The lanes first .. first + Lanes - 1 of a step, by the step's site kind.
template <int Mode, int Lanes>
LANE_INLINE void StepValues(const uint16_t* column, int32_t first, bool green, const Params& prm, int32_t* values) {
  const uint16_t* from = column + first;
  if (green) {
    for (int32_t i = 0; i < Lanes; ++i) values[first + i] = SmoothedSample<true, Mode>(ShearedWindow{from, i}, prm);
  } else {
    for (int32_t i = 0; i < Lanes; ++i) values[first + i] = SmoothedSample<false, Mode>(ShearedWindow{from, i}, prm);
  }
}

// Each step's lanes at once (lanes outside the frame's interior compute on whatever the held group
// has there), then each band's interior lanes written back for the later steps to read. Where a
// step's interior lanes all lie within half the lanes, as through the group's first and last rows,
// only that half runs.
template <int Mode>
LANE_INLINE void Steps(uint16_t* held, const GroupSteps& group, const Params& params) {
  const Params prm = params;
  const GroupSteps g = group;
  constexpr int32_t kHalf = kLanes / 2;
  alignas(64) int32_t values[kLanes] = {};  // the write-back reads (and drops) lanes a half step left
  for (int32_t t = g.first; t <= g.last; ++t) {
    uint16_t* column = held + static_cast<size_t>(t) * kStride + 2;
    // Band k's sites lie in steps kD + 8 .. kD + width + 3 kLanes, and 2D is past width + 3 kLanes
    // - 8: no more than two bands have sites in a step. Lane i is row i of band k at column
    // t - kD - 3 (i + 2).
    const int32_t newest = std::min(g.bands - 1, (t - 8) / g.spacing), oldest = std::max(0, newest - 1);
    int32_t from[2], to[2];
    for (int32_t k = oldest; k <= newest; ++k) {
      const int32_t s = t - k * g.spacing, rows = k == g.bands - 1 ? g.lastRows : kLanes;
      from[k - oldest] = std::max(0, CeilThird(s - (g.width - 3)) - 2);
      to[k - oldest] = std::min(rows - 1, (s - 2) / kShear - 2);
    }
    int32_t low = kLanes, high = -1;  // the step's interior lanes, of whichever band
    for (int32_t k = 0; k <= newest - oldest; ++k)
      if (from[k] <= to[k]) low = std::min(low, from[k]), high = std::max(high, to[k]);
    if (high < 0) continue;
    const bool green = ((t & 1) == 0) == g.greenOnEven;
    if (high - low < kHalf) StepValues<Mode, kHalf>(column, std::min(low, kLanes - kHalf), green, prm, values);
    else StepValues<Mode, kLanes>(column, 0, green, prm, values);
    // All lanes at once, each interior lane's new sample and every other lane's held one.
    const int32_t f0 = from[0], l0 = to[0], f1 = newest > oldest ? from[1] : kLanes, l1 = newest > oldest ? to[1] : -1;
    for (int32_t i = 0; i < kLanes; ++i) {
      const bool interior = (i >= f0 && i <= l0) | (i >= f1 && i <= l1);
      column[i] = static_cast<uint16_t>(Pick(interior, values[i], column[i]));
    }
    for (int32_t k = oldest; k < std::min(newest + 1, g.bands - 1); ++k) {
      // The band's last two rows are the next band's two rows above its first: its copy of them,
      // held rows 0 and 1 at group column t + D - 3 kLanes, takes the new samples before the next
      // band's first step that reads them, eight columns before, D - 3 kLanes - 8 steps on.
      uint16_t* next = column + static_cast<size_t>(g.spacing - kShear * kLanes) * kStride - kLanes;
      for (int32_t i = std::max(from[k - oldest], kLanes - 2); i <= to[k - oldest]; ++i)
        next[i] = static_cast<uint16_t>(values[i]);
    }
  }
}

using StepsFunction = void (*)(uint16_t*, const GroupSteps&, const Params&);

template <int Mode>
void StepsBaseline(uint16_t* held, const GroupSteps& band, const Params& prm) {
  Steps<Mode>(held, band, prm);
}
template <int Mode>
__attribute__((target("avx2,tune=skylake"))) void StepsAvx2(uint16_t* held, const GroupSteps& band, const Params& prm) {
  Steps<Mode>(held, band, prm);
}
template <int Mode>
__attribute__((target("avx2,avx512f,avx512bw,avx512vl"))) void StepsAvx512(uint16_t* held, const GroupSteps& band,
                                                                           const Params& prm) {
  Steps<Mode>(held, band, prm);
}

template <int Mode>
StepsFunction StepsOfBuild() {
  if (sitelanes::RunsAvx512Lanes()) return StepsAvx512<Mode>;
  return HasAvx2() ? StepsAvx2<Mode> : StepsBaseline<Mode>;
}

StepsFunction StepsFor(int32_t mode) {
  switch (mode) {
    case 1: return StepsOfBuild<1>();
    case 2: return StepsOfBuild<2>();
    case 3: return StepsOfBuild<3>();
    default: return StepsOfBuild<4>();
  }
}

// Between the plane and a band of the held group by blocks of eight held rows and eight sheared
// columns: row j's eight samples of a block start at column x0 - 3j, so one transpose turns the
// rows' loads into the columns' stores (or back). Blocks that reach past a row's ends move each
// row's part within the row only, and leave the held samples that are no row's alone: there the
// neighbouring bands hold theirs.
class ShearedBand {
 public:
  ShearedBand(uint16_t* plane, int32_t width, int32_t height, uint16_t* held)
      : plane_(plane), width_(width), height_(height), held_(held) {}

  // Held rows j0 .. j0 + 7 from plane rows y0 - 2 + j (rows past the frame repeat its last: only
  // lanes that are not written back read them).
  void Fill(int32_t y0, int32_t j0) const {
    const uint16_t* rows[8];
    for (int k = 0; k < 8; ++k) rows[k] = Row(std::min(y0 - 2 + j0 + k, height_ - 1));
    const __m128i entry = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
    ForBlocks(j0, [&](int32_t x0, bool inside) {
      if (inside) {
        __m128i v[8];
        for (int k = 0; k < 8; ++k)
          v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + x0 - kShear * (j0 + k)));
        TransposeWords8x8(v);
        for (int k = 0; k < 8; ++k) _mm_storeu_si128(reinterpret_cast<__m128i*>(Held(x0 + k, j0)), v[k]);
        return;
      }
      // Each row's eight samples loaded whole where they lie within the plane (the neighbouring
      // rows' samples with them), else its part through a copy, so that a narrow row, whose
      // blocks are mostly at its ends, is transposed too; each column then keeps its entries of
      // no row.
      alignas(16) uint16_t part[8][8] = {};
      __m128i v[8];
      for (int k = 0; k < 8; ++k) {
        const int32_t x = x0 - kShear * (j0 + k);
        if (WithinPlane(rows[k], x)) {
          v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + x));
          continue;
        }
        const int32_t lo = std::max(0, -x), hi = std::min(8, width_ - x);
        if (lo < hi) std::memcpy(part[k] + lo, rows[k] + x + lo, (hi - lo) * sizeof(uint16_t));
        v[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(part[k]));
      }
      TransposeWords8x8(v);
      for (int m = 0; m < 8; ++m) {
        // Column x0 + m holds row j0 + k's sample x0 + m - 3 (j0 + k) for k from `from` to `to`.
        const int32_t c = x0 + m - kShear * j0;
        const int32_t from = std::max(-1, CeilThird(c - width_ + 1)), to = std::min(8, FloorThird(c));
        const __m128i mine = _mm_and_si128(_mm_cmpgt_epi16(entry, _mm_set1_epi16(static_cast<int16_t>(from - 1))),
                                           _mm_cmplt_epi16(entry, _mm_set1_epi16(static_cast<int16_t>(to + 1))));
        __m128i* at = reinterpret_cast<__m128i*>(Held(x0 + m, j0));
        _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(mine, v[m]), _mm_andnot_si128(mine, _mm_loadu_si128(at))));
      }
    });
  }

  // Plane rows y0 - 2 + j, j0 .. j0 + 7, from the held band, every column (those no step wrote
  // back hold their samples still).
  void Extract(int32_t y0, int32_t j0) const {
    uint16_t* rows[8];
    for (int k = 0; k < 8; ++k) rows[k] = Row(y0 - 2 + j0 + k);
    ForBlocks(j0, [&](int32_t x0, bool inside) {
      if (inside) {
        __m128i v[8];
        for (int k = 0; k < 8; ++k) v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Held(x0 + k, j0)));
        TransposeWords8x8(v);
        for (int k = 0; k < 8; ++k)
          _mm_storeu_si128(reinterpret_cast<__m128i*>(rows[k] + x0 - kShear * (j0 + k)), v[k]);
        return;
      }
      // Transposed whole, then each row's part within the row: over the eight samples where they
      // lie within the plane (the neighbouring rows' samples stored as they were), else by a copy.
      alignas(16) uint16_t part[8][8];
      __m128i v[8];
      for (int k = 0; k < 8; ++k) v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Held(x0 + k, j0)));
      TransposeWords8x8(v);
      const __m128i entry = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
      for (int k = 0; k < 8; ++k) {
        const int32_t x = x0 - kShear * (j0 + k), lo = std::max(0, -x), hi = std::min(8, width_ - x);
        if (WithinPlane(rows[k], x)) {
          __m128i* at = reinterpret_cast<__m128i*>(rows[k] + x);
          const __m128i mine = _mm_and_si128(_mm_cmpgt_epi16(entry, _mm_set1_epi16(static_cast<int16_t>(lo - 1))),
                                             _mm_cmplt_epi16(entry, _mm_set1_epi16(static_cast<int16_t>(hi))));
          _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(mine, v[k]), _mm_andnot_si128(mine, _mm_loadu_si128(at))));
          continue;
        }
        _mm_store_si128(reinterpret_cast<__m128i*>(part[k]), v[k]);
        if (lo < hi) std::memcpy(rows[k] + x + lo, part[k] + lo, (hi - lo) * sizeof(uint16_t));
      }
    });
  }

 private:
  static constexpr int32_t FloorThird(int32_t v) { return v >= 0 ? v / 3 : -((-v + 2) / 3); }

  uint16_t* Row(int32_t y) const { return plane_ + static_cast<size_t>(y) * width_; }
  // Samples x .. x + 7 from the start of a row are all within the plane.
  bool WithinPlane(const uint16_t* row, int32_t x) const {
    const ptrdiff_t at = (row - plane_) + x;
    return at >= 0 && at + 8 <= static_cast<ptrdiff_t>(width_) * height_;
  }
  uint16_t* Held(int32_t column, int32_t j) const { return held_ + static_cast<size_t>(column) * kStride + j; }

  // f(x0, inside) for each block of sheared columns x0 .. x0 + 7 that holds a sample of rows
  // j0 .. j0 + 7; inside: every one of its 64 samples lies within its row.
  template <class F>
  void ForBlocks(int32_t j0, F f) const {
    for (int32_t x0 = kShear * j0 / 8 * 8; x0 - kShear * (j0 + 7) < width_; x0 += 8)
      f(x0, x0 - kShear * (j0 + 7) >= 0 && x0 + 7 - kShear * j0 < width_);
  }

  uint16_t* plane_;
  int32_t width_, height_;
  uint16_t* held_;
};

// Held columns between one band and the next of a group: at least the width, so that the bands'
// samples never meet; past 3 kLanes + 8, so that a band's last rows are written back before the
// next band's first rows read them (see Steps); and even, so that a step's sites are of one kind
// in every band. The group is as many bands as fit in about a quarter of a core's L2.
constexpr size_t kGroupBytes = 256 * 1024;
int32_t BandSpacing(int32_t width) {
  const int32_t spacing = std::max(width, kShear * kLanes + 9);
  return spacing + (spacing & 1);
}

}  // namespace

void PresmoothPlane(uint16_t* plane, int32_t width, int32_t height, int phase, const DemosaicParams& prm) {
  // Any other mode keeps every sample.
  if (prm.PH_CI_NR < 1 || prm.PH_CI_NR > 4 || width <= 4 || height <= 4) return;
  const StepsFunction steps = StepsFor(prm.PH_CI_NR);
  const Params params{prm.PH_CI_K1, prm.PH_CI_K2, static_cast<double>(prm.PH_CI_R), prm.PH_CI_MS};
  // Each band held by whole blocks of eight rows (the last block's rows past the band's are never
  // read); steps reach eight sheared columns either side of their own.
  const int32_t spacing = BandSpacing(width), bandCount = (height - 4 + kLanes - 1) / kLanes;
  const size_t tail = static_cast<size_t>(width) + kShear * kStride + 16, sample = kStride * sizeof(uint16_t);
  const size_t roomAfterFirst = kGroupBytes > tail * sample ? kGroupBytes - tail * sample : 0;
  const int32_t perGroup =
      static_cast<int32_t>(std::min<size_t>(bandCount, 1 + roomAfterFirst / (static_cast<size_t>(spacing) * sample)));
  std::vector<uint16_t> held((static_cast<size_t>(perGroup - 1) * spacing + tail) * kStride, 0);
  for (int32_t b0 = 0; b0 < bandCount; b0 += perGroup) {
    const int32_t bands = std::min(perGroup, bandCount - b0), y0 = 2 + b0 * kLanes;
    const int32_t lastRows = std::min(kLanes, height - 2 - (y0 + (bands - 1) * kLanes));
    // Band k's held row j is plane row y0 + k kLanes - 2 + j, at group column k D + its own.
    auto band = [&](int32_t k) {
      return ShearedBand(plane, width, height, held.data() + static_cast<size_t>(k) * spacing * kStride);
    };
    // A short last band only as far as its rows and the two below reach (a 160 x 120 frame's 20
    // rows took five blocks of eight for three).
    auto fill = [&](int32_t k) {
      const int32_t held = k == bands - 1 ? lastRows + 4 : kHeld;
      for (int32_t j0 = 0; j0 < held; j0 += 8) band(k).Fill(y0 + k * kLanes, j0);
    };
    auto extract = [&](int32_t k) {
      const int32_t yk = y0 + k * kLanes, rows = k == bands - 1 ? lastRows : kLanes;
      const uint16_t* bandHeld = held.data() + static_cast<size_t>(k) * spacing * kStride;
      // Lanes by blocks of eight rows; a last block that reaches past the band's rows goes row by row.
      for (int32_t i0 = 0; i0 < rows; i0 += 8) {
        if (i0 + 8 <= rows) {
          band(k).Extract(yk, i0 + 2);
          continue;
        }
        for (int32_t i = i0; i < rows; ++i) {
          uint16_t* dst = plane + static_cast<size_t>(yk + i) * width;
          const uint16_t* src = bandHeld + static_cast<size_t>(kShear * (i + 2)) * kStride + i + 2;
          for (int32_t x = 2; x <= width - 3; ++x) dst[x] = src[static_cast<size_t>(x) * kStride];
        }
      }
    };
    // The first step is lane 0 at column 2; the last the last band's last row at column width - 3.
    GroupSteps group{width, spacing, bands, lastRows, 0, 0, IsGreenSite(SiteAt(phase, y0, 0))};
    const int32_t last = (bands - 1) * spacing + width - 3 + kShear * (lastRows + 1);
    // Band k's steps from its first on, with band k + 1 filled before them (band k's last rows go
    // into its copy) and band k - 1 done by their end: each band is filled right before its steps
    // read it and moved out right after.
    fill(0);
    for (int32_t k = 0; k < bands; ++k) {
      if (k + 1 < bands) fill(k + 1);
      group.first = k * spacing + 2 + kShear * 2;
      group.last = k + 1 < bands ? group.first + spacing - 1 : last;
      steps(held.data(), group, params);
      if (k > 0) extract(k - 1);
    }
    extract(bands - 1);
  }
}
