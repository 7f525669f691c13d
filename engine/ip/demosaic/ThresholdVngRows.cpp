#include "engine/ip/demosaic/ThresholdVngRows.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/common/BayerSites.h"
#include "engine/common/TargetChoice.h"
#include "engine/ip/demosaic/DemosaicSiteWalk.h"
#include "engine/ip/demosaic/SiteLaneRows.h"
#include "engine/ip/demosaic/VngGradients.h"
#include "platform/cpu/CpuLimit.h"

namespace {

// Gradients at the 16-pixel grid lines are damped by this factor (10 / 11), then truncated.
constexpr double kGridDamping = 0.9090909090909091;

// The lanes of a row loop's block; the rows it reads and writes are padded by one block.
constexpr int32_t kBlock = 32;

// Rows y - 2 .. y + 2 split by column parity: rows[dy + 2][parity][j] is column 2j + parity.
struct SplitRows {
  const uint16_t* rows[5][2];
};

// The window of lane k, whose site is column X0 + 2k (X0 is 2 or 3).
template <int X0>
struct LaneWindow {
  const SplitRows& s;
  int32_t k;
  LANE_INLINE int32_t At(int dx, int dy) const { return s.rows[dy + 2][(X0 + dx) & 1][((X0 + dx) >> 1) + k]; }
};

using sitelanes::Pick;

// A quotient truncated towards zero, as integer division gives it: for 32-bit operands the double
// quotient never rounds across a whole number.
LANE_INLINE int32_t Quotient(int32_t num, int32_t den) {
  return static_cast<int32_t>(static_cast<double>(num) / static_cast<double>(den));
}

// One site's three bytes: the choice of directions is the methods' own, their sums the shared
// lane sums of the variable-number-of-gradients methods. x and y are the site's, which only the
// damped variant reads.
template <bool Green, ThresholdVariant V, class W>
LANE_INLINE void SiteBytes(const W& p, int32_t x, int32_t y, const DemosaicParams& prm, int32_t& own, int32_t& a,
                           int32_t& b) {
  int32_t g[kDirectionCount];
  VngGradients<Green>(p, g);
  if (V == ThresholdVariant::kDamped) {
    const bool column = (x & 15) < 2, row = (y & 15) < 2;
    // The factor made from the flag, not picked: a floating-point step under a condition keeps a
    // branch. One plus the exact difference gives the factor back; times one a gradient stays.
    const double across = 1.0 + (kGridDamping - 1.0) * column, along = 1.0 + (kGridDamping - 1.0) * row;
    g[kE] = static_cast<int32_t>(g[kE] * across);
    g[kW] = static_cast<int32_t>(g[kW] * across);
    g[kN] = static_cast<int32_t>(g[kN] * along);
    g[kS] = static_cast<int32_t>(g[kS] * along);
  }
  int32_t lo = g[0], hi = g[0];
  for (int d = 1; d < kDirectionCount; ++d) lo = g[d] < lo ? g[d] : lo, hi = g[d] > hi ? g[d] : hi;
  const double t = prm.PH_CI_K2 * (hi - lo) + prm.PH_CI_K1 * lo + prm.PH_CI_R;
  // The limit is t, lo + 1 or hi + 1; below a whole number plus one is at most that number, so
  // only t is compared in doubles, and no floating-point step waits on a condition.
  const bool smooth = hi < prm.PH_CI_SR, aboveLo = t > lo;
  const bool refined = (smooth & (hi == 0)) |
                       ((!smooth) & (static_cast<double>(hi) <= static_cast<double>(lo) * prm.PH_CI_FE));
  bool sel[kDirectionCount];
  int32_t n = 0;
  for (int d = 0; d < kDirectionCount; ++d) {
    const bool belowT = g[d] < t;
    sel[d] = (smooth & (g[d] <= hi)) | ((!smooth) & ((aboveLo & belowT) | ((!aboveLo) & (g[d] <= lo))));
    n += sel[d];
  }

  const int32_t c = p.At(0, 0);
  int32_t sumS, sumA, sumB;
  sitelanes::LaneSums<Green>(p, g, sel, refined, prm.PH_CI_NR == 4, sumS, sumA, sumB);

  const int32_t nr = prm.PH_CI_NR;
  const int32_t mean1 = Quotient(c + sumS, n + 1);
  const int32_t v = Pick(nr == 4, Quotient(sumS, n), mean1);
  const int32_t change = std::abs(v - c);
  const bool keep = V == ThresholdVariant::kSmoothedAnchor ? change < prm.PH_CI_MS : change <= prm.PH_CI_MS;
  int32_t ownValue = Pick(keep & ((nr == 3) | (nr == 4)), v, c);
  ownValue = Pick(nr == 2, Quotient(sumS + c * n, 2 * n), ownValue);
  ownValue = Pick(nr == 1, mean1, ownValue);
  const int32_t anchor = V == ThresholdVariant::kSmoothedAnchor ? ownValue : c;
  own = ownValue >> 6;
  a = Clamp14(anchor + Quotient(sumA - sumS, n)) >> 6;
  b = Clamp14(anchor + Quotient(sumB - sumS, n)) >> 6;
}

template <bool Green, int X0, ThresholdVariant V>
struct SiteKernel {
  static LANE_INLINE void Run(const SplitRows& s, int32_t lanes, int32_t y, const DemosaicParams& prm, int32_t* o0,
                              int32_t* o1, int32_t* o2) {
    const int32_t blocks = (lanes + kBlock - 1) & ~(kBlock - 1);
    // Copies the byte stores cannot reach, so that the loop loads its rows' addresses once.
    const SplitRows rows = s;
    const DemosaicParams params = prm;
    // In 32 bits, as all the lane's values: a narrower type would split the lanes' count.
    for (int32_t k = 0; k < blocks; ++k)
      SiteBytes<Green, V>(LaneWindow<X0>{rows, k}, X0 + 2 * k, y, params, o0[k], o1[k], o2[k]);
  }
};

// The variants that read no site position as a kernel of the shared row passes, which run two
// rows in one loop where the rows are narrow and single rows elsewhere. Past 640 columns those
// keep their lanes' bytes in 16 bits, where the loops below keep 32: at 1280 x 1024 the interior
// pass took 4.7 ns a pixel there against 4.9 here, and 4.7 against 7.4 while other work loaded
// the machine.
template <ThresholdVariant V>
struct PairedRowsKernel {
  static_assert(V != ThresholdVariant::kDamped, "the damped variant reads each lane's column and row");
  using Params = DemosaicParams;
  template <bool Green, class W>
  static LANE_INLINE void Site(const W& p, const Params& prm, uint16_t& ownByte, uint16_t& aByte,
                               uint16_t& bByte) {
    int32_t own, a, b;
    SiteBytes<Green, V>(p, 0, 0, prm, own, a, b);
    ownByte = static_cast<uint16_t>(own), aByte = static_cast<uint16_t>(a), bByte = static_cast<uint16_t>(b);
  }
};

template <ThresholdVariant V>
bool RunSharedRows(const uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int phase, uint8_t* out,
                   const DemosaicParams& prm) {
  sitelanes::SiteLaneLoop loops[2][2];
  if (!sitelanes::ChooseLoops<PairedRowsKernel<V>>(loops)) return false;
  sitelanes::RunSiteLanes(plane, width, height, topDown, phase, out, loops, &prm);
  return true;
}

using RowFunction = void (*)(const SplitRows&, int32_t, int32_t, const DemosaicParams&, int32_t*, int32_t*,
                             int32_t*);

template <bool Green, int X0, ThresholdVariant V>
void RowBaseline(const SplitRows& s, int32_t lanes, int32_t y, const DemosaicParams& prm, int32_t* o0, int32_t* o1,
                 int32_t* o2) {
  SiteKernel<Green, X0, V>::Run(s, lanes, y, prm, o0, o1, o2);
}
template <bool Green, int X0, ThresholdVariant V>
__attribute__((target("avx2,tune=skylake"))) void RowAvx2(const SplitRows& s, int32_t lanes, int32_t y,
                                                          const DemosaicParams& prm, int32_t* o0, int32_t* o1,
                                                          int32_t* o2) {
  SiteKernel<Green, X0, V>::Run(s, lanes, y, prm, o0, o1, o2);
}
template <bool Green, int X0, ThresholdVariant V>
__attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512dq"))) void RowAvx512(
    const SplitRows& s, int32_t lanes, int32_t y, const DemosaicParams& prm, int32_t* o0, int32_t* o1, int32_t* o2) {
  SiteKernel<Green, X0, V>::Run(s, lanes, y, prm, o0, o1, o2);
}

// 0 baseline, 1 AVX2, 2 AVX-512.
int BestBuild() {
  static const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                             __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq");
  if (avx512 && CpuLimitAllows(CpuLevel::kAvx512)) return 2;
  return HasAvx2() ? 1 : 0;
}

template <bool Green, int X0, ThresholdVariant V>
RowFunction RowFor(int build) {
  return build == 2 ? RowAvx512<Green, X0, V> : build == 1 ? RowAvx2<Green, X0, V> : RowBaseline<Green, X0, V>;
}

template <ThresholdVariant V>
RowFunction RowOf(bool green, int x0, int build) {
  if (green) return x0 == 2 ? RowFor<true, 2, V>(build) : RowFor<true, 3, V>(build);
  return x0 == 2 ? RowFor<false, 2, V>(build) : RowFor<false, 3, V>(build);
}

RowFunction RowOfVariant(ThresholdVariant v, bool green, int x0, int build) {
  switch (v) {
    case ThresholdVariant::kDamped: return RowOf<ThresholdVariant::kDamped>(green, x0, build);
    case ThresholdVariant::kPlain: return RowOf<ThresholdVariant::kPlain>(green, x0, build);
    default: return RowOf<ThresholdVariant::kSmoothedAnchor>(green, x0, build);
  }
}

}  // namespace

void ThresholdVngInteriorRows(const uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int phase,
                              uint8_t* out, const DemosaicParams& prm, ThresholdVariant variant) {
  if (variant == ThresholdVariant::kPlain &&
      RunSharedRows<ThresholdVariant::kPlain>(plane, width, height, topDown, phase, out, prm))
    return;
  if (variant == ThresholdVariant::kSmoothedAnchor &&
      RunSharedRows<ThresholdVariant::kSmoothedAnchor>(plane, width, height, topDown, phase, out, prm))
    return;
  const int build = BestBuild();
  // Each row of the plane split by column parity once, into a ring of five; a half-row is padded by
  // a block and its reach past the site, so that the lanes past the row's end read zeros.
  const size_t half = static_cast<size_t>(width + 1) / 2, padded = half + kBlock + 4;
  std::vector<uint16_t> ring(5 * 2 * padded, 0);
  // The lanes' bytes by channel (B, G, R) and column parity.
  std::vector<int32_t> values(6 * padded);
  int32_t* bgr[3][2];
  for (int c = 0; c < 3; ++c)
    for (int parity = 0; parity < 2; ++parity) bgr[c][parity] = values.data() + (2 * c + parity) * padded;
  auto split = [&](int32_t row) {
    uint16_t* even = ring.data() + static_cast<size_t>(row % 5) * 2 * padded;
    sitelanes::SplitColumns(plane + static_cast<size_t>(row) * width, width, even, even + padded);
  };
  for (int32_t row = 0; row < 4; ++row) split(row);
  const OutputImage image(out, width, height, topDown);
  // The channels of the own colour, then at an R or B site green and the opposite colour, at a G
  // site the row colour and the column colour.
  const uint8_t kChannels[4][3] = {{kOutR, kOutG, kOutB}, {kOutG, kOutR, kOutB}, {kOutG, kOutB, kOutR},
                                   {kOutB, kOutG, kOutR}};
  for (int32_t y = 2; y <= height - 3; ++y) {
    split(y + 2);
    SplitRows s;
    for (int dy = -2; dy <= 2; ++dy)
      for (int parity = 0; parity < 2; ++parity)
        s.rows[dy + 2][parity] = ring.data() + static_cast<size_t>((y + dy) % 5) * 2 * padded + parity * padded;
    for (int x0 = 2; x0 <= 3; ++x0) {
      if (x0 > width - 3) continue;
      const int32_t lanes = (width - 3 - x0) / 2 + 1;
      const BayerSite site = kPhaseSites[phase][((y & 1) << 1) | (x0 & 1)];
      const int kind = site == kSiteR ? 0 : site == kSiteGr ? 1 : site == kSiteGb ? 2 : 3;
      const int parity = x0 & 1;
      RowOfVariant(variant, IsGreenSite(site), x0, build)(s, lanes, y, prm, bgr[kChannels[kind][0]][parity],
                                                         bgr[kChannels[kind][1]][parity],
                                                         bgr[kChannels[kind][2]][parity]);
    }
    sitelanes::StoreInteriorBytes(bgr, width, image.Row(y));
  }
}
