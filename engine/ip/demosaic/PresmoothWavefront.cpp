#include "engine/ip/demosaic/PresmoothWavefront.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "engine/common/BayerSites.h"
#include "engine/ip/demosaic/DemosaicSiteWalk.h"
#include "engine/ip/demosaic/SiteLaneRows.h"
#include "engine/ip/demosaic/VngGradients.h"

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

// The new sample of one site; Mode is the own-colour mode (1 .. 4), Green the site kind.
template <bool Green, int Mode>
LANE_INLINE int32_t SmoothedSample(const ShearedWindow& p, const Params& prm) {
  int32_t g[kDirectionCount];
  VngGradients<Green>(p, g);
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

struct BandSteps {
  int32_t width, rows;  // rows: site rows of the band, 1 .. kLanes
  int32_t first, last;  // sheared columns of the first and last step
  bool greenOnEven;     // the sites of even steps are green ones
};

constexpr int32_t CeilThird(int32_t v) { return v >= 0 ? (v + 2) / 3 : -(-v / 3); }

// Every lane of a step at once (lanes outside the frame's interior compute on whatever the held
// band has there), then the interior lanes written back for the later steps to read.
template <int Mode>
LANE_INLINE void Steps(uint16_t* held, const BandSteps& band, const Params& params) {
  const Params prm = params;
  alignas(64) int32_t values[kLanes];
  for (int32_t t = band.first; t <= band.last; ++t) {
    uint16_t* column = held + static_cast<size_t>(t) * kStride + 2;
    if (((t & 1) == 0) == band.greenOnEven) {
      for (int32_t i = 0; i < kLanes; ++i) values[i] = SmoothedSample<true, Mode>(ShearedWindow{column, i}, prm);
    } else {
      for (int32_t i = 0; i < kLanes; ++i) values[i] = SmoothedSample<false, Mode>(ShearedWindow{column, i}, prm);
    }
    // Lane i is row i of the band at column t - 3 (i + 2).
    const int32_t from = std::max(0, CeilThird(t - (band.width - 3)) - 2);
    const int32_t to = std::min(band.rows - 1, (t - 2) / kShear - 2);
    for (int32_t i = from; i <= to; ++i) column[i] = static_cast<uint16_t>(values[i]);
  }
}

using StepsFunction = void (*)(uint16_t*, const BandSteps&, const Params&);

template <int Mode>
void StepsBaseline(uint16_t* held, const BandSteps& band, const Params& prm) {
  Steps<Mode>(held, band, prm);
}
template <int Mode>
__attribute__((target("avx2,tune=skylake"))) void StepsAvx2(uint16_t* held, const BandSteps& band, const Params& prm) {
  Steps<Mode>(held, band, prm);
}
template <int Mode>
__attribute__((target("avx2,avx512f,avx512bw,avx512vl"))) void StepsAvx512(uint16_t* held, const BandSteps& band,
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

}  // namespace

void PresmoothPlane(uint16_t* plane, int32_t width, int32_t height, int phase, const DemosaicParams& prm) {
  // Any other mode keeps every sample.
  if (prm.PH_CI_NR < 1 || prm.PH_CI_NR > 4 || width <= 4 || height <= 4) return;
  const StepsFunction steps = StepsFor(prm.PH_CI_NR);
  const Params params{prm.PH_CI_K1, prm.PH_CI_K2, static_cast<double>(prm.PH_CI_R), prm.PH_CI_MS};
  // Steps reach eight sheared columns either side of their own.
  const size_t columns = static_cast<size_t>(width) + kShear * kHeld + 8;
  std::vector<uint16_t> held(columns * kStride, 0);
  for (int32_t y0 = 2; y0 <= height - 3; y0 += kLanes) {
    const int32_t rows = std::min(kLanes, height - 2 - y0);
    // Held row j is plane row y0 - 2 + j; rows past the frame keep what they held, read only by
    // lanes that are not written back.
    for (int32_t j = 0; j < kHeld && y0 - 2 + j < height; ++j) {
      const uint16_t* src = plane + static_cast<size_t>(y0 - 2 + j) * width;
      uint16_t* dst = held.data() + static_cast<size_t>(kShear * j) * kStride + j;
      for (int32_t x = 0; x < width; ++x) dst[static_cast<size_t>(x) * kStride] = src[x];
    }
    // The first step is lane 0 at column 2; the last the band's last row at column width - 3.
    const BandSteps band{width, rows, 2 + kShear * 2, width - 3 + kShear * (rows + 1),
                         IsGreenSite(SiteAt(phase, y0, 0))};
    steps(held.data(), band, params);
    for (int32_t i = 0; i < rows; ++i) {
      uint16_t* dst = plane + static_cast<size_t>(y0 + i) * width;
      const uint16_t* src = held.data() + static_cast<size_t>(kShear * (i + 2)) * kStride + i + 2;
      for (int32_t x = 2; x <= width - 3; ++x) dst[x] = src[static_cast<size_t>(x) * kStride];
    }
  }
}
