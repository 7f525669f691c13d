// Row passes of the eight-direction demosaics' interior sites: each row's sites of one column
// parity are one loop over lanes, every choice taken by selects instead of branches, over half-rows
// split by column parity so that every term is a contiguous load. A method gives a kernel (the
// values of one lane); its AVX2 and AVX-512 builds are chosen at run time within the CPU limit.
// The threshold methods' row form takes the direction sums, row splits and byte stores from here.
#pragma once
#include <cstdint>

#include "engine/ip/demosaic/VngGradients.h"
#include "platform/cpu/CpuLimit.h"

#ifndef LANE_INLINE
#define LANE_INLINE __attribute__((always_inline)) inline
#endif

namespace sitelanes {

// Half-rows y - 2 .. y + 2 as the lanes read them: rows[dy + 2][q][i] is the sample of row offset dy
// at column 2i + q of the lanes' own numbering, in which lane j's site is column 2 (j + 1) + Parity.
// Ten pointers and a constant offset per term: with one pointer per term the loop could not keep
// them in registers and reloaded them in every block.
struct LaneRows {
  const uint16_t* rows[5][2];
};

template <int Parity>
struct LaneWindow {
  const LaneRows& s;
  int32_t j;
  LANE_INLINE int32_t At(int dx, int dy) const { return s.rows[dy + 2][(Parity + dx) & 1][((2 + Parity + dx) >> 1) + j]; }
};

// a where cond holds, else b, by a mask: a select the compiler keeps as one (a branch, or a
// quotient sunk into one, would stop the loop's widening).
LANE_INLINE int32_t Pick(bool cond, int32_t a, int32_t b) { return b ^ ((a ^ b) & -static_cast<int32_t>(cond)); }

// The own-colour sum over the selected directions, as OwnSum gives it (halved: each term averaged
// with the site's sample). The window is any type with At(dx, dy) in lanes.
template <bool GreenSite, class W>
LANE_INLINE int32_t LaneOwnSum(const W& p, const bool sel[kDirectionCount], bool halved) {
  const int32_t c = p.At(0, 0);
  auto own = [&](int d, int dx, int dy) __attribute__((always_inline)) {
    const int32_t t = p.At(dx, dy);
    return Pick(sel[d], Pick(halved, Avg2(t, c), t), 0);
  };
  constexpr int kDiag = GreenSite ? 1 : 2;
  return own(kN, 0, -2) + own(kE, 2, 0) + own(kS, 0, 2) + own(kW, -2, 0) + own(kNE, kDiag, -kDiag) +
         own(kSE, kDiag, kDiag) + own(kSW, -kDiag, kDiag) + own(kNW, -kDiag, -kDiag);
}

// The two missing colours' sums over the selected directions: at an R or B site green (A) and the
// opposite colour (B), at a G site the row colour (A) and the column colour (B). A cardinal
// direction's neighbour gives one of them; across[N, E, S, W] is the other, which the methods
// estimate each in their own way.
template <bool GreenSite, class W>
LANE_INLINE void LaneColourSums(const W& p, const bool sel[kDirectionCount], const int32_t across[4], int32_t& sumA,
                                int32_t& sumB) {
  if (!GreenSite) {
    sumA = Pick(sel[kN], p.At(0, -1), 0) + Pick(sel[kE], p.At(1, 0), 0) + Pick(sel[kS], p.At(0, 1), 0) +
           Pick(sel[kW], p.At(-1, 0), 0) +
           Pick(sel[kNE], Avg4(p.At(0, -1), p.At(2, -1), p.At(1, 0), p.At(1, -2)), 0) +
           Pick(sel[kSE], Avg4(p.At(0, 1), p.At(2, 1), p.At(1, 2), p.At(1, 0)), 0) +
           Pick(sel[kSW], Avg4(p.At(-2, 1), p.At(0, 1), p.At(-1, 2), p.At(-1, 0)), 0) +
           Pick(sel[kNW], Avg4(p.At(-2, -1), p.At(0, -1), p.At(-1, 0), p.At(-1, -2)), 0);
    sumB = Pick(sel[kN], across[kN], 0) + Pick(sel[kE], across[kE], 0) + Pick(sel[kS], across[kS], 0) +
           Pick(sel[kW], across[kW], 0) + Pick(sel[kNE], p.At(1, -1), 0) + Pick(sel[kSE], p.At(1, 1), 0) +
           Pick(sel[kSW], p.At(-1, 1), 0) + Pick(sel[kNW], p.At(-1, -1), 0);
  } else {
    sumA = Pick(sel[kN], across[kN], 0) + Pick(sel[kE], p.At(1, 0), 0) + Pick(sel[kS], across[kS], 0) +
           Pick(sel[kW], p.At(-1, 0), 0) + Pick(sel[kNE], Avg2(p.At(1, -2), p.At(1, 0)), 0) +
           Pick(sel[kSE], Avg2(p.At(1, 0), p.At(1, 2)), 0) + Pick(sel[kSW], Avg2(p.At(-1, 0), p.At(-1, 2)), 0) +
           Pick(sel[kNW], Avg2(p.At(-1, -2), p.At(-1, 0)), 0);
    sumB = Pick(sel[kN], p.At(0, -1), 0) + Pick(sel[kE], across[kE], 0) + Pick(sel[kS], p.At(0, 1), 0) +
           Pick(sel[kW], across[kW], 0) + Pick(sel[kNE], Avg2(p.At(2, -1), p.At(0, -1)), 0) +
           Pick(sel[kSE], Avg2(p.At(0, 1), p.At(2, 1)), 0) + Pick(sel[kSW], Avg2(p.At(-2, 1), p.At(0, 1)), 0) +
           Pick(sel[kNW], Avg2(p.At(-2, -1), p.At(0, -1)), 0);
  }
}

// The cardinal directions' values across as VngColourSums takes them: refined, the smoother
// diagonal's sample, corrected by the slope where that diagonal is not selected; else the mean of
// both diagonals' samples.
template <bool GreenSite, class W>
LANE_INLINE void VngAcross(const W& p, const int32_t g[kDirectionCount], const bool sel[kDirectionCount], bool refined,
                           int32_t across[4]) {
  if (!GreenSite) {
    auto vertical = [&](int dx, int dy, bool selected) __attribute__((always_inline)) {
      const int32_t v = p.At(dx, dy);
      return Pick(selected, v, Clamp14(v + p.At(0, dy) - Avg2(p.At(dx, 2 * dy), p.At(dx, 0))));
    };
    auto horizontal = [&](int dx, int dy, bool selected) __attribute__((always_inline)) {
      const int32_t v = p.At(dx, dy);
      return Pick(selected, v, Clamp14(v + p.At(dx, 0) - Avg2(p.At(0, dy), p.At(2 * dx, dy))));
    };
    across[kN] = Pick(refined, Pick(g[kNW] < g[kNE], vertical(-1, -1, sel[kNW]), vertical(1, -1, sel[kNE])),
                      Avg2(p.At(-1, -1), p.At(1, -1)));
    across[kE] = Pick(refined, Pick(g[kNE] < g[kSE], horizontal(1, -1, sel[kNE]), horizontal(1, 1, sel[kSE])),
                      Avg2(p.At(1, -1), p.At(1, 1)));
    across[kS] = Pick(refined, Pick(g[kSW] < g[kSE], vertical(-1, 1, sel[kSW]), vertical(1, 1, sel[kSE])),
                      Avg2(p.At(-1, 1), p.At(1, 1)));
    across[kW] = Pick(refined, Pick(g[kNW] < g[kSW], horizontal(-1, -1, sel[kNW]), horizontal(-1, 1, sel[kSW])),
                      Avg2(p.At(-1, -1), p.At(-1, 1)));
  } else {
    const int32_t c = p.At(0, 0);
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
    across[kN] = Pick(refined, Pick(g[kNW] < g[kNE], column(-1, -1, sel[kNW]), column(1, -1, sel[kNE])),
                      Avg4(p.At(1, 0), p.At(-1, 0), p.At(1, -2), p.At(-1, -2)));
    across[kE] = Pick(refined, Pick(g[kNE] < g[kSE], row(1, -1, sel[kNE]), row(1, 1, sel[kSE])),
                      Avg4(p.At(0, 1), p.At(2, 1), p.At(2, -1), p.At(0, -1)));
    across[kS] = Pick(refined, Pick(g[kSW] < g[kSE], column(-1, 1, sel[kSW]), column(1, 1, sel[kSE])),
                      Avg4(p.At(-1, 2), p.At(1, 2), p.At(1, 0), p.At(-1, 0)));
    across[kW] = Pick(refined, Pick(g[kNW] < g[kSW], row(-1, -1, sel[kNW]), row(-1, 1, sel[kSW])),
                      Avg4(p.At(-2, 1), p.At(0, 1), p.At(0, -1), p.At(-2, -1)));
  }
}

// The own-colour sum and the two missing colours' sums of the variable-number-of-gradients
// methods, as OwnSum and VngColourSums give them.
template <bool GreenSite, class W>
LANE_INLINE void LaneSums(const W& p, const int32_t g[kDirectionCount], const bool sel[kDirectionCount], bool refined,
                          bool halved, int32_t& sumS, int32_t& sumA, int32_t& sumB) {
  int32_t across[4];
  VngAcross<GreenSite>(p, g, sel, refined, across);
  sumS = LaneOwnSum<GreenSite>(p, sel, halved);
  LaneColourSums<GreenSite>(p, sel, across, sumA, sumB);
}

// g < limit for an integer g, as g below the limit rounded up, so that the eight tests are
// integer ones. The limit must lie well inside the range of int32 (the caller sees to that).
LANE_INLINE int32_t IntegerLimit(double t) {
  int32_t limit = static_cast<int32_t>(t);
  limit += static_cast<double>(limit) < t;
  return limit;
}

// Lanes 0 .. count - 1 (a whole number of blocks) through the kernel's Site, results as bytes in
// 16-bit lanes.
using SiteLaneLoop = void (*)(const LaneRows& s, int32_t count, const void* params, uint16_t* own, uint16_t* a,
                              uint16_t* b);

template <class Kernel, bool GreenSite, int Parity>
LANE_INLINE void Lanes(const LaneRows& s, int32_t count, const void* params, uint16_t* __restrict own,
                       uint16_t* __restrict a, uint16_t* __restrict b) {
  const typename Kernel::Params prm = *static_cast<const typename Kernel::Params*>(params);
  // A copy the byte stores cannot reach, so that the loop loads its rows' addresses once.
  const LaneRows rows = s;
// The promise is GCC's; clang (the fuzz build) cannot widen this loop and would say so.
#if !defined(__clang__)
#pragma GCC ivdep
#endif
  for (int32_t j = 0; j < count; ++j) Kernel::template Site<GreenSite>(LaneWindow<Parity>{rows, j}, prm, own[j], a[j], b[j]);
}

template <class Kernel, bool GreenSite, int Parity>
__attribute__((target("avx2,tune=skylake"))) void LanesAvx2(const LaneRows& s, int32_t count, const void* params,
                                                            uint16_t* own, uint16_t* a, uint16_t* b) {
  Lanes<Kernel, GreenSite, Parity>(s, count, params, own, a, b);
}
template <class Kernel, bool GreenSite, int Parity>
__attribute__((target("avx2,avx512f,avx512bw,avx512vl"))) void LanesAvx512(const LaneRows& s, int32_t count,
                                                                           const void* params, uint16_t* own,
                                                                           uint16_t* a, uint16_t* b) {
  Lanes<Kernel, GreenSite, Parity>(s, count, params, own, a, b);
}

bool RunsAvx512Lanes();

// The loops of the widest build the processor runs within the CPU limit: [green site][column
// parity]. False below AVX2, where the baseline build of the loop stays scalar and the per-site
// form is faster.
template <class Kernel>
bool ChooseLoops(SiteLaneLoop loops[2][2]) {
  if (RunsAvx512Lanes()) {
    loops[0][0] = LanesAvx512<Kernel, false, 0>, loops[0][1] = LanesAvx512<Kernel, false, 1>;
    loops[1][0] = LanesAvx512<Kernel, true, 0>, loops[1][1] = LanesAvx512<Kernel, true, 1>;
  } else if (HasAvx2()) {
    loops[0][0] = LanesAvx2<Kernel, false, 0>, loops[0][1] = LanesAvx2<Kernel, false, 1>;
    loops[1][0] = LanesAvx2<Kernel, true, 0>, loops[1][1] = LanesAvx2<Kernel, true, 1>;
  } else {
    return false;
  }
  return true;
}

// A plane row's even and odd columns (AVX2 code where the CPU limit allows it).
void SplitColumns(const uint16_t* row, int32_t width, uint16_t* even, uint16_t* odd);

// The interior pixels 2 .. width - 3 (width > 4) of an output row from the lanes' bytes:
// bgr[c][parity][j] is channel c (B, G, R) of pixel 2 (j + 1) + parity (AVX2 code where the CPU
// limit allows it).
void StoreInteriorBytes(const uint16_t* const bgr[3][2], int32_t width, uint8_t* row);
void StoreInteriorBytes(const int32_t* const bgr[3][2], int32_t width, uint8_t* row);

// Whether RunSiteLanes runs two rows in one loop at this width (where that runs fewer blocks, or
// as many on frames up to 640 wide).
bool PairsRows(int32_t width);

// Sites 2 .. height - 3, 2 .. width - 3 of a frame wider and taller than 4 through the loops.
void RunSiteLanes(const uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int phase, uint8_t* out,
                  const SiteLaneLoop loops[2][2], const void* params);

}  // namespace sitelanes
