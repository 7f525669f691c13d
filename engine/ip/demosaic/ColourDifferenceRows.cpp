#include "engine/ip/demosaic/ColourDifferenceRows.h"

#include <vector>

#include "engine/common/BayerSites.h"
#include "engine/ip/demosaic/DemosaicSiteWalk.h"
#include "engine/ip/demosaic/SignedGradients.h"
#include "platform/cpu/CpuLimit.h"

#define LANE_INLINE __attribute__((always_inline)) inline

namespace {

// Half-rows y - 2 .. y + 2 as the lanes read them: at[dy + 2][dx + 2][j] is the sample at column
// offset dx, row offset dy from lane j's site.
struct LaneRows {
  const uint16_t* at[5][5];
};

struct LaneWindow {
  const LaneRows& s;
  int32_t j;
  LANE_INLINE int32_t At(int dx, int dy) const { return s.at[dy + 2][dx + 2][j]; }
};

// a where cond holds, else b, by a mask: a select the compiler keeps as one (a branch would
// stop the loop's widening).
LANE_INLINE int32_t Pick(bool cond, int32_t a, int32_t b) { return b ^ ((a ^ b) & -static_cast<int32_t>(cond)); }

template <bool GreenSite>
LANE_INLINE void SiteLane(const LaneWindow& p, uint16_t& ownByte, uint16_t& aByte, uint16_t& bByte) {
  int32_t g[kDirectionCount];
  signedgradients::SignedGradients<GreenSite>(p, g);
  int32_t lo = g[0], hi = g[0];
  for (int d = 1; d < kDirectionCount; ++d) lo = g[d] < lo ? g[d] : lo, hi = g[d] > hi ? g[d] : hi;
  // An integer is below the limit exactly when it is below the limit rounded up.
  const double t = 0.2 * (hi - lo) + 1.8 * lo;
  int32_t limit = static_cast<int32_t>(t);
  limit += static_cast<double>(limit) < t;
  bool sel[kDirectionCount];
  int32_t n = 0;
  for (int d = 0; d < kDirectionCount; ++d) n += (sel[d] = g[d] < limit);

  const int32_t c = p.At(0, 0);
  int32_t sumS = 0, sumA = 0, sumB = 0;
  if (!GreenSite) {
    sumS = Pick(sel[kN], p.At(0, -2), 0) + Pick(sel[kE], p.At(2, 0), 0) + Pick(sel[kS], p.At(0, 2), 0) +
           Pick(sel[kW], p.At(-2, 0), 0) + Pick(sel[kNE], p.At(2, -2), 0) + Pick(sel[kSE], p.At(2, 2), 0) +
           Pick(sel[kSW], p.At(-2, 2), 0) + Pick(sel[kNW], p.At(-2, -2), 0);
    // A cardinal direction's opposite colour: the smoother diagonal's sample, corrected by the
    // slope where that diagonal is not selected.
    auto vertical = [&](int dx, int dy, bool selected) __attribute__((always_inline)) {
      const int32_t v = p.At(dx, dy);
      return Pick(selected, v, Clamp14(v + p.At(0, dy) - Avg2(p.At(dx, 2 * dy), p.At(dx, 0))));
    };
    auto horizontal = [&](int dx, int dy, bool selected) __attribute__((always_inline)) {
      const int32_t v = p.At(dx, dy);
      return Pick(selected, v, Clamp14(v + p.At(dx, 0) - Avg2(p.At(0, dy), p.At(2 * dx, dy))));
    };
    const int32_t bN = Pick(g[kNW] < g[kNE], vertical(-1, -1, sel[kNW]), vertical(1, -1, sel[kNE]));
    const int32_t bE = Pick(g[kNE] < g[kSE], horizontal(1, -1, sel[kNE]), horizontal(1, 1, sel[kSE]));
    const int32_t bS = Pick(g[kSW] < g[kSE], vertical(-1, 1, sel[kSW]), vertical(1, 1, sel[kSE]));
    const int32_t bW = Pick(g[kNW] < g[kSW], horizontal(-1, -1, sel[kNW]), horizontal(-1, 1, sel[kSW]));
    sumA = Pick(sel[kN], p.At(0, -1), 0) + Pick(sel[kE], p.At(1, 0), 0) + Pick(sel[kS], p.At(0, 1), 0) +
           Pick(sel[kW], p.At(-1, 0), 0) +
           Pick(sel[kNE], Avg4(p.At(0, -1), p.At(2, -1), p.At(1, 0), p.At(1, -2)), 0) +
           Pick(sel[kSE], Avg4(p.At(0, 1), p.At(2, 1), p.At(1, 2), p.At(1, 0)), 0) +
           Pick(sel[kSW], Avg4(p.At(-2, 1), p.At(0, 1), p.At(-1, 2), p.At(-1, 0)), 0) +
           Pick(sel[kNW], Avg4(p.At(-2, -1), p.At(0, -1), p.At(-1, 0), p.At(-1, -2)), 0);
    sumB = Pick(sel[kN], bN, 0) + Pick(sel[kE], bE, 0) + Pick(sel[kS], bS, 0) + Pick(sel[kW], bW, 0) +
           Pick(sel[kNE], p.At(1, -1), 0) + Pick(sel[kSE], p.At(1, 1), 0) + Pick(sel[kSW], p.At(-1, 1), 0) +
           Pick(sel[kNW], p.At(-1, -1), 0);
  } else {
    sumS = Pick(sel[kN], p.At(0, -2), 0) + Pick(sel[kE], p.At(2, 0), 0) + Pick(sel[kS], p.At(0, 2), 0) +
           Pick(sel[kW], p.At(-2, 0), 0) + Pick(sel[kNE], p.At(1, -1), 0) + Pick(sel[kSE], p.At(1, 1), 0) +
           Pick(sel[kSW], p.At(-1, 1), 0) + Pick(sel[kNW], p.At(-1, -1), 0);
    // The row colour along a column direction (dy -1 north, 1 south) from the diagonal column dx.
    auto column = [&](int dx, int dy, bool selected) __attribute__((always_inline)) {
      const int32_t a = Avg2(p.At(dx, 2 * dy), p.At(dx, 0));
      return Pick(selected, a, Clamp14(a + Avg2(p.At(0, 2 * dy), c) - p.At(dx, dy)));
    };
    // The column colour along a row direction (dx 1 east, -1 west) from the diagonal row dy.
    auto row = [&](int dx, int dy, bool selected) __attribute__((always_inline)) {
      const int32_t a = Avg2(p.At(0, dy), p.At(2 * dx, dy));
      return Pick(selected, a, Clamp14(a + Avg2(p.At(2 * dx, 0), c) - p.At(dx, dy)));
    };
    const int32_t aN = Pick(g[kNW] < g[kNE], column(-1, -1, sel[kNW]), column(1, -1, sel[kNE]));
    const int32_t bE = Pick(g[kNE] < g[kSE], row(1, -1, sel[kNE]), row(1, 1, sel[kSE]));
    const int32_t aS = Pick(g[kSW] < g[kSE], column(-1, 1, sel[kSW]), column(1, 1, sel[kSE]));
    const int32_t bW = Pick(g[kNW] < g[kSW], row(-1, -1, sel[kNW]), row(-1, 1, sel[kSW]));
    sumA = Pick(sel[kN], aN, 0) + Pick(sel[kE], p.At(1, 0), 0) + Pick(sel[kS], aS, 0) + Pick(sel[kW], p.At(-1, 0), 0) +
           Pick(sel[kNE], Avg2(p.At(1, -2), p.At(1, 0)), 0) + Pick(sel[kSE], Avg2(p.At(1, 0), p.At(1, 2)), 0) +
           Pick(sel[kSW], Avg2(p.At(-1, 0), p.At(-1, 2)), 0) + Pick(sel[kNW], Avg2(p.At(-1, -2), p.At(-1, 0)), 0);
    sumB = Pick(sel[kN], p.At(0, -1), 0) + Pick(sel[kE], bE, 0) + Pick(sel[kS], p.At(0, 1), 0) + Pick(sel[kW], bW, 0) +
           Pick(sel[kNE], Avg2(p.At(2, -1), p.At(0, -1)), 0) + Pick(sel[kSE], Avg2(p.At(0, 1), p.At(2, 1)), 0) +
           Pick(sel[kSW], Avg2(p.At(-2, 1), p.At(0, 1)), 0) + Pick(sel[kNW], Avg2(p.At(-2, -1), p.At(0, -1)), 0);
  }
  // Numerators below 2^18 and counts up to 9: the single-precision quotient truncates to the
  // integer one.
  const float count = static_cast<float>(Pick(n == 0, 1, n));
  const int32_t own = static_cast<int32_t>(static_cast<float>(c + sumS) / static_cast<float>(n + 1));
  const int32_t va = Clamp14(own + static_cast<int32_t>(static_cast<float>(sumA - sumS) / count));
  const int32_t vb = Clamp14(own + static_cast<int32_t>(static_cast<float>(sumB - sumS) / count));
  // No direction selected (a flat window): bilinear.
  const int32_t la = GreenSite ? (p.At(-1, 0) + p.At(1, 0)) >> 1
                               : (p.At(0, -1) + p.At(0, 1) + p.At(-1, 0) + p.At(1, 0)) >> 2;
  const int32_t lb = GreenSite ? (p.At(0, -1) + p.At(0, 1)) >> 1
                               : (p.At(-1, -1) + p.At(1, -1) + p.At(-1, 1) + p.At(1, 1)) >> 2;
  ownByte = static_cast<uint16_t>(Pick(n == 0, c, own) >> 6);
  aByte = static_cast<uint16_t>(Pick(n == 0, la, va) >> 6);
  bByte = static_cast<uint16_t>(Pick(n == 0, lb, vb) >> 6);
}

template <bool GreenSite>
LANE_INLINE void Lanes(const LaneRows& s, int32_t count, uint16_t* __restrict own, uint16_t* __restrict a,
                       uint16_t* __restrict b) {
#pragma GCC ivdep
  for (int32_t j = 0; j < count; ++j) SiteLane<GreenSite>(LaneWindow{s, j}, own[j], a[j], b[j]);
}

using LaneLoop = void (*)(const LaneRows&, int32_t, uint16_t*, uint16_t*, uint16_t*);

template <bool GreenSite>
void LanesBaseline(const LaneRows& s, int32_t count, uint16_t* own, uint16_t* a, uint16_t* b) {
  Lanes<GreenSite>(s, count, own, a, b);
}
template <bool GreenSite>
__attribute__((target("avx2,tune=skylake"))) void LanesAvx2(const LaneRows& s, int32_t count, uint16_t* own, uint16_t* a,
                                                            uint16_t* b) {
  Lanes<GreenSite>(s, count, own, a, b);
}
template <bool GreenSite>
__attribute__((target("avx2,avx512f,avx512bw,avx512vl"))) void LanesAvx512(const LaneRows& s, int32_t count,
                                                                           uint16_t* own, uint16_t* a, uint16_t* b) {
  Lanes<GreenSite>(s, count, own, a, b);
}

// The loops of the widest build the processor runs within the CPU limit: [green site].
void ChooseLoops(LaneLoop loops[2]) {
  static const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                             __builtin_cpu_supports("avx512vl");
  if (avx512 && CpuLimitAllows(CpuLevel::kAvx512)) {
    loops[0] = LanesAvx512<false>, loops[1] = LanesAvx512<true>;
  } else if (HasAvx2()) {
    loops[0] = LanesAvx2<false>, loops[1] = LanesAvx2<true>;
  } else {
    loops[0] = LanesBaseline<false>, loops[1] = LanesBaseline<true>;
  }
}

constexpr int FloorHalf(int v) { return v >= 0 ? v / 2 : -((1 - v) / 2); }

}  // namespace

void ColourDifferenceInteriorRows(const uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int phase,
                                  uint8_t* out) {
  LaneLoop loops[2];
  ChooseLoops(loops);
  // Five plane rows split into even and odd columns, in a ring: row y in slot y % 5. The lanes
  // run in whole blocks of the widest vector of 16-bit samples: the half-rows are padded for the
  // lanes past the last site, whose values no one reads, so that no row runs the loop's remainder.
  constexpr int32_t kBlock = 32;
  const size_t half = static_cast<size_t>(width + 1) / 2, stride = half + 2 * kBlock;
  std::vector<uint16_t> ring(5 * 2 * stride);
  std::vector<uint16_t> values(3 * stride);
  uint16_t* const ownBytes = values.data();
  uint16_t* const aBytes = ownBytes + stride;
  uint16_t* const bBytes = aBytes + stride;
  auto slot = [&](int32_t y, int parity) { return ring.data() + (static_cast<size_t>(y % 5) * 2 + parity) * stride; };
  auto split = [&](int32_t y) {
    const uint16_t* p = plane + static_cast<size_t>(y) * width;
    uint16_t* even = slot(y, 0);
    uint16_t* odd = slot(y, 1);
    for (int32_t x = 0; x + 1 < width; x += 2) even[x / 2] = p[x], odd[x / 2] = p[x + 1];
    if (width & 1) even[width / 2] = p[width - 1];
  };
  for (int32_t y = 0; y < 4; ++y) split(y);
  const OutputImage image(out, width, height, topDown);
  for (int32_t y = 2; y <= height - 3; ++y) {
    split(y + 2);
    uint8_t* const o = image.Row(y);
    for (int parity = 0; parity < 2; ++parity) {
      // Lanes j = 0 .. count - 1 are columns x = 2 (j + 1) + parity, up to width - 3.
      const int32_t count = (width - 3 - parity) / 2;
      if (count <= 0) continue;
      LaneRows s;
      for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
          s.at[dy + 2][dx + 2] = slot(y + dy, (parity + dx) & 1) + 1 + FloorHalf(parity + dx);
      const BayerSite site = kPhaseSites[phase][2 * (y & 1) + parity];
      loops[IsGreenSite(site)](s, (count + kBlock - 1) & ~(kBlock - 1), ownBytes, aBytes, bBytes);
      // Bytes of own colour, value A and value B in the pixel (see the site kinds).
      int ownAt = kOutR, aAt = kOutG, bAt = kOutB;
      switch (site) {
        case kSiteR: break;
        case kSiteB: ownAt = kOutB, aAt = kOutG, bAt = kOutR; break;
        case kSiteGr: ownAt = kOutG, aAt = kOutR, bAt = kOutB; break;
        case kSiteGb: ownAt = kOutG, aAt = kOutB, bAt = kOutR; break;
      }
      uint8_t* px = o + 3 * static_cast<size_t>(2 + parity);
      for (int32_t j = 0; j < count; ++j, px += 6) 
        px[ownAt] = static_cast<uint8_t>(ownBytes[j]), px[aAt] = static_cast<uint8_t>(aBytes[j]),
        px[bAt] = static_cast<uint8_t>(bBytes[j]);
    }
  }
}
