// The bilinear pre-fill and the gradient pass of FourChannelVng in row loops, one lane per pixel:
// for a layout known when compiling, each row's sites of one column parity are one loop with the
// class's terms unrolled and the direction choice taken by masks, over rows split by colour and
// column parity so that every term is a contiguous load. The compiler widens the loops; their
// AVX2 and AVX-512 builds are chosen at run time, within the CPU limit. Gives the bytes of Bilinear
// and Gradients.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "engine/common/DemosaicRows.h"
#include "engine/ip/demosaic/FourChannelVng.h"

// Everything a row loop calls goes into it, so that each build widens the whole loop.
#define LANE_INLINE __attribute__((always_inline)) inline

namespace fourchannel {

// The builds of the row loops.
enum class LaneBuild { kBaseline, kAvx2, kAvx512 };

// The widest build the processor runs and the CPU limit allows.
inline LaneBuild BestLaneBuild() {
  static const bool avx512 =
      __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
  if (avx512 && CpuLimitAllows(CpuLevel::kAvx512)) return LaneBuild::kAvx512;
  return HasAvx2() ? LaneBuild::kAvx2 : LaneBuild::kBaseline;
}

// Rows y - 2 .. y + 2 of the bilinear image, each colour split into even and odd columns:
// rows[dy + 2][colour][parity][k] is column 2k + parity.
struct SplitRows {
  const uint16_t* rows[5][kColours][2];
};

constexpr int FloorHalf(int v) { return v >= 0 ? v / 2 : -((1 - v) / 2); }

// The lanes of a row loop: a block of the AVX2 and baseline builds; the AVX-512 build's vectors
// hold twice as many, and its blocks take a whole vector, so that no row runs its loop's
// half-width remainder, a second copy of the loop body that short rows pay for in full.
constexpr int32_t kBlockLanes = 16;
constexpr int32_t kWideBlockLanes = 2 * kBlockLanes;

// Lanes k0 .. k1 - 1 and up to the next whole block, in one run: a short row pays for one loop and
// no remainder. The rows the lanes read and write are padded by the widest block (PaddedLanes),
// and the lanes past k1 give values no one reads.
template <class Kernel, int32_t Block = kBlockLanes, class Rows>
LANE_INLINE void WholeBlocks(const Rows& s, int32_t k0, int32_t k1, uint16_t* out0, uint16_t* out1, uint16_t* out2) {
  const int32_t blocks = (k1 - k0 + Block - 1) & ~(Block - 1);
  Kernel::Run(s, k0, k0 + blocks, out0, out1, out2);
}

// The length of a half-row of VngFillRowsTo's working rows: its lanes and a block past them.
inline size_t PaddedLanes(size_t half) { return half + kWideBlockLanes; }

template <uint32_t Word, bool FarMeanEverywhere, int RowParity, int ColumnParity>
struct LaneKernel {
  static constexpr FixedClass kClass = BuildFixedClass(Word, RowParity, ColumnParity, FarMeanEverywhere);
  static constexpr int kOwn = kClass.own;

  // Sample of `colour` at row offset dy, column offset dx from lane k's site.
  template <int Dy, int Dx, int Colour>
  static LANE_INLINE uint16_t At(const SplitRows& s, int32_t k) {
    return s.rows[Dy + 2][Colour][(ColumnParity + Dx) & 1][k + FloorHalf(ColumnParity + Dx)];
  }

  template <int I>
  static LANE_INLINE void AddTerm(const SplitRows& s, int32_t k, int32_t* g) {
    constexpr FixedClass::Term t = kClass.terms[I];
    const uint16_t a = At<t.dy1, t.dx1, t.colour>(s, k), b = At<t.dy2, t.dx2, t.colour>(s, k);
    // The distance in 16-bit lanes, before the widening.
    const uint16_t hi = a > b ? a : b, lo = a > b ? b : a;
    const uint16_t distance = static_cast<uint16_t>(hi - lo);
    const int32_t diff = static_cast<int32_t>(distance) << t.shift;
    if constexpr ((t.directions & 0x01) != 0) g[0] += diff;
    if constexpr ((t.directions & 0x02) != 0) g[1] += diff;
    if constexpr ((t.directions & 0x04) != 0) g[2] += diff;
    if constexpr ((t.directions & 0x08) != 0) g[3] += diff;
    if constexpr ((t.directions & 0x10) != 0) g[4] += diff;
    if constexpr ((t.directions & 0x20) != 0) g[5] += diff;
    if constexpr ((t.directions & 0x40) != 0) g[6] += diff;
    if constexpr ((t.directions & 0x80) != 0) g[7] += diff;
  }

  template <size_t... I>
  static LANE_INLINE void AddTerms(const SplitRows& s, int32_t k, int32_t* g, std::index_sequence<I...>) {
    (AddTerm<I>(s, k, g), ...);
  }

  template <int D, int Colour>
  static LANE_INLINE int32_t DirectionValue(const SplitRows& s, int32_t k) {
    constexpr int dr = kDirections[D][0], dc = kDirections[D][1];
    if constexpr (Colour == kOwn && kClass.farMean[D])
      return (At<0, 0, Colour>(s, k) + At<2 * dr, 2 * dc, Colour>(s, k)) >> 1;
    else
      return At<dr, dc, Colour>(s, k);
  }

  template <int D>
  static LANE_INLINE void AddDirection(const SplitRows& s, int32_t k, int32_t threshold, const int32_t* g, int32_t* sum,
                                       int32_t& num) {
    const int32_t take = g[D] <= threshold ? -1 : 0;
    sum[0] += DirectionValue<D, 0>(s, k) & take;
    sum[1] += DirectionValue<D, 1>(s, k) & take;
    sum[2] += DirectionValue<D, 2>(s, k) & take;
    num -= take;
  }

  template <size_t... D>
  static LANE_INLINE void AddDirections(const SplitRows& s, int32_t k, int32_t threshold, const int32_t* g,
                                        int32_t* sum, int32_t& num, std::index_sequence<D...>) {
    (AddDirection<D>(s, k, threshold, g, sum, num), ...);
  }

  static LANE_INLINE void Extend(int32_t& lo, int32_t& hi, int32_t v) {
    lo = v < lo ? v : lo;
    hi = v > hi ? v : hi;
  }

  template <int Colour>
  static LANE_INLINE uint16_t Result(int32_t centre, const int32_t* sum, float n) {
    const int32_t v = centre + static_cast<int32_t>(static_cast<float>(sum[Colour] - sum[kOwn]) / n);
    return static_cast<uint16_t>(Clamp14(v));
  }

  // Lanes k0 .. k1 - 1 into out[colour][k] for the colours other than the site's own, which is
  // the bilinear row's (the plane's) sample. The quotient of at most 2^17 by 1..8 in single
  // precision truncates to the integer quotient: a fraction lies at least 1/8 from the next integer
  // and the float error is below 2^17 x 2^-24.
  static LANE_INLINE void Run(const SplitRows& rows, int32_t k0, int32_t k1, uint16_t* __restrict out0,
                              uint16_t* __restrict out1, uint16_t* __restrict out2) {
    const SplitRows s = rows;  // a copy the stores below cannot reach
    for (int32_t k = k0; k < k1; ++k) {
      int32_t g[8] = {};
      AddTerms(s, k, g, std::make_index_sequence<kClass.count>{});
      int32_t lo = g[0], hi = g[0];
      Extend(lo, hi, g[1]);
      Extend(lo, hi, g[2]);
      Extend(lo, hi, g[3]);
      Extend(lo, hi, g[4]);
      Extend(lo, hi, g[5]);
      Extend(lo, hi, g[6]);
      Extend(lo, hi, g[7]);
      const int32_t threshold = lo + (hi >> 1);
      int32_t sum[kColours] = {}, num = 0;
      AddDirections(s, k, threshold, g, sum, num, std::make_index_sequence<8>{});
      const int32_t centre = At<0, 0, kOwn>(s, k);
      const float n = static_cast<float>(num);
      if constexpr (kOwn != 0) out0[k] = Result<0>(centre, sum, n);
      if constexpr (kOwn != 1) out1[k] = Result<1>(centre, sum, n);
      if constexpr (kOwn != 2) out2[k] = Result<2>(centre, sum, n);
    }
  }
};

// The bilinear pre-fill of one column parity of a row, over the plane's rows split by column
// parity: plane[dy + 1][parity][k] is column 2k + parity of row y + dy.
struct SplitPlane {
  const uint16_t* rows[3][2];
};

template <uint32_t Word, int RowParity, int ColumnParity>
struct BilinearKernel {
  static constexpr FixedBilinear kClass = BuildFixedBilinear(Word, RowParity, ColumnParity);

  template <int Dy, int Dx>
  static LANE_INLINE int32_t At(const SplitPlane& s, int32_t k) {
    return s.rows[Dy + 1][(ColumnParity + Dx) & 1][k + FloorHalf(ColumnParity + Dx)];
  }

  // The weighted sum of the neighbours of `Colour` around lane k.
  template <int Colour, int Dy, int Dx>
  static LANE_INLINE int32_t Term(const SplitPlane& s, int32_t k) {
    if constexpr ((Dy != 0 || Dx != 0) && kClass.colour[Dy + 1][Dx + 1] == Colour)
      return At<Dy, Dx>(s, k) << ((Dy == 0 || Dx == 0) ? 1 : 0);
    else
      return 0;
  }

  template <int Colour>
  static LANE_INLINE int32_t Sum(const SplitPlane& s, int32_t k) {
    return Term<Colour, -1, -1>(s, k) + Term<Colour, -1, 0>(s, k) + Term<Colour, -1, 1>(s, k) +
           Term<Colour, 0, -1>(s, k) + Term<Colour, 0, 1>(s, k) + Term<Colour, 1, -1>(s, k) + Term<Colour, 1, 0>(s, k) +
           Term<Colour, 1, 1>(s, k);
  }

  // The colours the pass makes here: not the site's own, and with neighbours of that colour.
  template <int Colour>
  static constexpr bool kMakes = Colour != kClass.own && kClass.divisor[Colour] != 0;

  // The sums are never negative: division and shift agree.
  template <int Colour>
  static LANE_INLINE int32_t Value(const SplitPlane& s, int32_t k) {
    return Sum<Colour>(s, k) / kClass.divisor[Colour];
  }

  // Lanes k0 .. k1 - 1 into out[colour][k] for the colours it makes.
  static LANE_INLINE void Run(const SplitPlane& rows, int32_t k0, int32_t k1, uint16_t* __restrict out0,
                              uint16_t* __restrict out1, uint16_t* __restrict out2) {
    const SplitPlane s = rows;
    for (int32_t k = k0; k < k1; ++k) {
      if constexpr (kMakes<0>) out0[k] = static_cast<uint16_t>(Value<0>(s, k));
      if constexpr (kMakes<1>) out1[k] = static_cast<uint16_t>(Value<1>(s, k));
      if constexpr (kMakes<2>) out2[k] = static_cast<uint16_t>(Value<2>(s, k));
    }
  }
};

using BilinearRowFunction = void (*)(const SplitPlane&, int32_t, int32_t, uint16_t*, uint16_t*, uint16_t*);

template <uint32_t Word, int RowParity, int ColumnParity>
void BilinearBaseline(const SplitPlane& s, int32_t k0, int32_t k1, uint16_t* o0, uint16_t* o1, uint16_t* o2) {
  WholeBlocks<BilinearKernel<Word, RowParity, ColumnParity>>(s, k0, k1, o0, o1, o2);
}
template <uint32_t Word, int RowParity, int ColumnParity>
__attribute__((target("avx2,tune=skylake"))) void BilinearAvx2(const SplitPlane& s, int32_t k0, int32_t k1, uint16_t* o0,
                                                  uint16_t* o1, uint16_t* o2) {
  WholeBlocks<BilinearKernel<Word, RowParity, ColumnParity>>(s, k0, k1, o0, o1, o2);
}
template <uint32_t Word, int RowParity, int ColumnParity>
__attribute__((target("avx2,avx512f,avx512bw,avx512vl"))) void BilinearAvx512(const SplitPlane& s, int32_t k0,
                                                                              int32_t k1, uint16_t* o0, uint16_t* o1,
                                                                              uint16_t* o2) {
  WholeBlocks<BilinearKernel<Word, RowParity, ColumnParity>, kWideBlockLanes>(s, k0, k1, o0, o1, o2);
}

template <uint32_t Word, int RowParity, int ColumnParity>
BilinearRowFunction BilinearRowFor(LaneBuild build) {
  switch (build) {
    case LaneBuild::kAvx512:
      return BilinearAvx512<Word, RowParity, ColumnParity>;
    case LaneBuild::kAvx2:
      return BilinearAvx2<Word, RowParity, ColumnParity>;
    default:
      return BilinearBaseline<Word, RowParity, ColumnParity>;
  }
}

using LaneRowFunction = void (*)(const SplitRows&, int32_t, int32_t, uint16_t*, uint16_t*, uint16_t*);

template <uint32_t Word, bool Far, int RowParity, int ColumnParity>
void LanesBaseline(const SplitRows& s, int32_t k0, int32_t k1, uint16_t* o0, uint16_t* o1, uint16_t* o2) {
  WholeBlocks<LaneKernel<Word, Far, RowParity, ColumnParity>>(s, k0, k1, o0, o1, o2);
}
template <uint32_t Word, bool Far, int RowParity, int ColumnParity>
__attribute__((target("avx2,tune=skylake"))) void LanesAvx2(const SplitRows& s, int32_t k0, int32_t k1, uint16_t* o0, uint16_t* o1,
                                               uint16_t* o2) {
  WholeBlocks<LaneKernel<Word, Far, RowParity, ColumnParity>>(s, k0, k1, o0, o1, o2);
}
template <uint32_t Word, bool Far, int RowParity, int ColumnParity>
__attribute__((target("avx2,avx512f,avx512bw,avx512vl"))) void LanesAvx512(const SplitRows& s, int32_t k0, int32_t k1,
                                                                           uint16_t* o0, uint16_t* o1, uint16_t* o2) {
  WholeBlocks<LaneKernel<Word, Far, RowParity, ColumnParity>, kWideBlockLanes>(s, k0, k1, o0, o1, o2);
}

template <uint32_t Word, bool Far, int RowParity, int ColumnParity>
LaneRowFunction LaneRowFor(LaneBuild build) {
  switch (build) {
    case LaneBuild::kAvx512:
      return LanesAvx512<Word, Far, RowParity, ColumnParity>;
    case LaneBuild::kAvx2:
      return LanesAvx2<Word, Far, RowParity, ColumnParity>;
    default:
      return LanesBaseline<Word, Far, RowParity, ColumnParity>;
  }
}

// FourChannelVng's Bilinear and then Gradients in row loops, for the layout `Word` (which must
// repeat every two rows). The rows go through once: each bilinear row is made split by colour and
// column parity into a ring (its own colour is the plane's row, split by parity into a ring of its
// own), and the gradient rows read only those rings. The results go to a sink:
// - Pixel(y, c, red, green, blue): a bilinear value where the gradient pass does not reach (rows
//   and columns 1 and the last but one);
// - Lanes(r, lanes): gradient row r, columns 2 .. w - 3; column c is lanes[c & 1][colour][c >> 1];
// - RowDone(r): row r (1 .. h - 2) has all its columns from 1 to w - 2; rows are told in order.
//
// The gradient rows of frames narrower than kBatchWidth go in batches of eight, the four rows of
// one row parity before the four of the other, so that a row's two lane loops run in turn four
// times while their code is fresh: the four loops of a row pair, some kilobytes each, do not stay
// in the instruction caches together, and taking turns row by row cost a short row a fifth of its
// time. The rows of the batch's first parity wait for the sink, each in its own set of lanes; a
// row of the other parity takes the set of the row before it once the sink has that one. Wider
// rows run long enough to fetch a loop once per row, and keep the shorter reach of one row at a
// time: batches of one.
constexpr int32_t kBatchRows = 8;
constexpr int32_t kBatchWidth = 512;
constexpr int32_t VngBatchRows(int32_t width) { return width < kBatchWidth ? kBatchRows : 1; }
constexpr int32_t VngLaneSets(int32_t batch) { return (batch + 1) / 2; }
// The batch ending at gradient row r runs once bilinear row r + 2 is made, when the plane's rows
// from the batch's first row - 2 to r + 3 are live. Both rings take the same slots, an even
// number, and as many as make the rows each pass reads follow from the slot of the row it makes
// alone: they are set up once per frame, not once per row.
constexpr int32_t VngRingRows(int32_t batch) { return (batch + 6) & ~1; }
constexpr int32_t kRingRows = VngRingRows(kBatchRows);
constexpr int32_t kLaneSets = VngLaneSets(kBatchRows);
// Per slot: the plane's row split by parity, and the bilinear row's two colours other than the
// own one, split by parity.
constexpr int32_t kHalvesPerSlot = 2 + (kColours - 1) * 2;

// The working memory of VngFillRowsTo and VngFillRows for frames `width` wide, in 16-bit values:
// the lane sets' three colours of each parity and the two rings.
inline size_t VngFillScratchValues(int32_t width) {
  const int32_t batch = VngBatchRows(width);
  return (VngLaneSets(batch) * 2 * kColours + VngRingRows(batch) * kHalvesPerSlot) *
         PaddedLanes(static_cast<size_t>(width + 1) / 2);
}

// The plane's row at its two halves: even columns to `even`, odd ones to `odd`.
LANE_INLINE void SplitRowBody(const uint16_t* p, int32_t w, uint16_t* __restrict even, uint16_t* __restrict odd) {
  for (int32_t k = 0; k < w / 2; ++k) {
    even[k] = p[2 * k];
    odd[k] = p[2 * k + 1];
  }
  if (w & 1) even[w >> 1] = p[w - 1];
}

using SplitRowFunction = void (*)(const uint16_t*, int32_t, uint16_t*, uint16_t*);

inline void SplitRowBaseline(const uint16_t* p, int32_t w, uint16_t* even, uint16_t* odd) {
  SplitRowBody(p, w, even, odd);
}
__attribute__((target("avx2,tune=skylake"))) inline void SplitRowAvx2(const uint16_t* p, int32_t w, uint16_t* even,
                                                                      uint16_t* odd) {
  SplitRowBody(p, w, even, odd);
}
__attribute__((target("avx2,avx512f,avx512bw,avx512vl"))) inline void SplitRowAvx512(const uint16_t* p, int32_t w,
                                                                                     uint16_t* even, uint16_t* odd) {
  SplitRowBody(p, w, even, odd);
}

inline SplitRowFunction SplitRowFor(LaneBuild build) {
  switch (build) {
    case LaneBuild::kAvx512:
      return SplitRowAvx512;
    case LaneBuild::kAvx2:
      return SplitRowAvx2;
    default:
      return SplitRowBaseline;
  }
}

template <uint32_t Word, bool FarMeanEverywhere, class Sink>
void VngFillRowsTo(int32_t w, int32_t h, const uint16_t* plane, uint16_t* scratch, Sink& sink) {
  static_assert(RepeatsEveryTwoRows(Word), "the row form serves layouts that repeat every two rows");
  static_assert(kRingRows % 2 == 0, "a slot fixes its rows' parity");
  const LaneBuild build = BestLaneBuild();
  const size_t half = static_cast<size_t>(w + 1) / 2, padded = PaddedLanes(half);
  const SplitRowFunction split = SplitRowFor(build);
  const BilinearRowFunction fill[2][2] = {{BilinearRowFor<Word, 0, 0>(build), BilinearRowFor<Word, 0, 1>(build)},
                                          {BilinearRowFor<Word, 1, 0>(build), BilinearRowFor<Word, 1, 1>(build)}};
  const LaneRowFunction lanes[2][2] = {
      {LaneRowFor<Word, FarMeanEverywhere, 0, 0>(build), LaneRowFor<Word, FarMeanEverywhere, 0, 1>(build)},
      {LaneRowFor<Word, FarMeanEverywhere, 1, 0>(build), LaneRowFor<Word, FarMeanEverywhere, 1, 1>(build)}};
  static constexpr FixedBilinear kClasses[2][2] = {
      {BuildFixedBilinear(Word, 0, 0), BuildFixedBilinear(Word, 0, 1)},
      {BuildFixedBilinear(Word, 1, 0), BuildFixedBilinear(Word, 1, 1)}};
  const int32_t batch = VngBatchRows(w), ring = VngRingRows(batch), sets = VngLaneSets(batch);
  uint16_t* out[kLaneSets][2][kColours];
  for (int set = 0; set < sets; ++set)
    for (int parity = 0; parity < 2; ++parity)
      for (int colour = 0; colour < kColours; ++colour)
        out[set][parity][colour] = scratch + ((set * 2 + parity) * kColours + colour) * padded;
  uint16_t* const rings = scratch + sets * 2 * kColours * padded;
  // Slot e's halves: the plane's two, then for each parity the colours other than the own one.
  uint16_t* planeRows[kRingRows][2];
  uint16_t* madeRows[kRingRows][2][kColours] = {};
  const uint16_t* bilinearRows[kRingRows][kColours][2];
  for (int32_t e = 0; e < ring; ++e) {
    uint16_t* next = rings + static_cast<size_t>(e) * kHalvesPerSlot * padded;
    for (int parity = 0; parity < 2; ++parity, next += padded) planeRows[e][parity] = next;
    for (int parity = 0; parity < 2; ++parity)
      for (int colour = 0; colour < kColours; ++colour) {
        if (colour == kClasses[e & 1][parity].own) {
          bilinearRows[e][colour][parity] = planeRows[e][parity];
        } else {
          madeRows[e][parity][colour] = next;
          bilinearRows[e][colour][parity] = next;
          next += padded;
        }
      }
  }
  // What each pass reads and writes, by the slot of the row it makes.
  SplitPlane around[kRingRows];
  SplitRows window[kRingRows];
  const uint16_t* done[kRingRows][kLaneSets][2][kColours];
  for (int32_t e = 0; e < ring; ++e) {
    for (int dy = 0; dy < 3; ++dy)
      for (int q = 0; q < 2; ++q) around[e].rows[dy][q] = planeRows[(e + ring - 1 + dy) % ring][q];
    for (int dy = 0; dy < 5; ++dy)
      for (int colour = 0; colour < kColours; ++colour)
        for (int parity = 0; parity < 2; ++parity)
          window[e].rows[dy][colour][parity] = bilinearRows[(e + ring - 2 + dy) % ring][colour][parity];
    for (int set = 0; set < sets; ++set)
      for (int parity = 0; parity < 2; ++parity)
        for (int colour = 0; colour < kColours; ++colour)
          done[e][set][parity][colour] =
              colour == kClasses[e & 1][parity].own ? planeRows[e][parity] : out[set][parity][colour];
  }
  auto slot = [ring](int32_t y) { return y % ring; };
  auto splitPlaneRow = [&](int32_t y) {
    split(plane + static_cast<size_t>(y) * w, w, planeRows[slot(y)][0], planeRows[slot(y)][1]);
  };
  // Bilinear row y: the own colour is the plane's, the others from the lanes on rows and columns
  // 1 .. n - 2. Nothing reads the others on the outermost rows and columns (the gradients take
  // another colour only from the site's neighbours), so they are left unwritten, but for a colour
  // without neighbours here, which is zero as the image holds it after Load.
  auto makeBilinearRow = [&](int32_t y) {
    if (y < 1 || y > h - 2) return;
    const int32_t e = slot(y);
    for (int parity = 0; parity < 2; ++parity) {
      const FixedBilinear& k = kClasses[y & 1][parity];
      const int32_t k0 = parity ? 0 : 1, k1 = (w - 2 - parity) / 2 + 1;
      if (k1 <= k0) continue;
      uint16_t* o[kColours] = {};
      for (int colour = 0; colour < kColours; ++colour) {
        if (colour == k.own) continue;
        uint16_t* row = madeRows[e][parity][colour];
        if (k.divisor[colour])
          o[colour] = row;
        else
          std::memset(row, 0, half * sizeof(uint16_t));
      }
      fill[y & 1][parity](around[e], k0, k1, o[0], o[1], o[2]);
    }
  };
  auto keepBilinear = [&](int32_t y, int32_t c) {
    const int parity = c & 1;
    const int32_t k = c >> 1;
    const uint16_t* const(&row)[kColours][2] = bilinearRows[slot(y)];
    sink.Pixel(y, c, row[0][parity][k], row[1][parity][k], row[2][parity][k]);
  };
  auto keepBilinearRow = [&](int32_t y) {
    for (int32_t c = 1; c <= w - 2; ++c) keepBilinear(y, c);
    sink.RowDone(y);
  };
  auto gradientLanes = [&](int32_t r, int set) {
    const int32_t e = slot(r);
    for (int parity = 0; parity < 2; ++parity) {
      // Sites of this parity in columns 2 .. w - 3: k from 1 to (w - 3 - parity) / 2.
      const int32_t k0 = 1, k1 = (w - 3 - parity) / 2 + 1;
      if (k1 > k0)
        lanes[r & 1][parity](window[e], k0, k1, out[set][parity][0], out[set][parity][1], out[set][parity][2]);
    }
  };
  auto finishRow = [&](int32_t r, int set) {
    keepBilinear(r, 1);
    keepBilinear(r, w - 2);
    sink.Lanes(r, done[slot(r)][set]);
    sink.RowDone(r);
  };
  // Gradient rows r0 .. r1 - 1 of one batch: those of r0's parity first, the sink in row order.
  auto gradientBatch = [&](int32_t r0, int32_t r1) {
    for (int32_t r = r0; r < r1; r += 2) gradientLanes(r, (r - r0) / 2);
    for (int32_t r = r0; r < r1; r += 2) {
      finishRow(r, (r - r0) / 2);
      if (r + 1 < r1) {
        gradientLanes(r + 1, (r - r0) / 2);
        finishRow(r + 1, (r - r0) / 2);
      }
    }
  };
  for (int32_t y = 0; y < 2 && y < h; ++y) splitPlaneRow(y);
  for (int32_t y = 0; y < h; ++y) {
    if (y + 1 < h) splitPlaneRow(y + 1);
    makeBilinearRow(y);
    if (y == 1 && y < h - 2) keepBilinearRow(1);
    // Gradient rows 2 .. h - 3 in batches from row 2 on; row r reads bilinear rows up to r + 2.
    const int32_t last = std::min(y - 2, h - 3);
    if (last >= 2 && ((last - 1) % batch == 0 || last == h - 3)) gradientBatch(last - (last - 2) % batch, last + 1);
  }
  // Row h - 2 is whole once its row is made, but is kept and told last, so that rows are told in
  // order and the sink gets no row ahead of the ones it is still taking.
  if (h >= 3) keepBilinearRow(h - 2);
}

// Writes into the four-channel image of a FourChannelVng.
class ImageSink {
 public:
  explicit ImageSink(FourChannelVng& m) : m_(m) {}
  void Pixel(int32_t y, int32_t c, uint16_t red, uint16_t green, uint16_t blue) {
    uint16_t* px = m_.Px(y, c);
    px[0] = red, px[1] = green, px[2] = blue;
  }
  void Lanes(int32_t r, const uint16_t* const (&lanes)[2][kColours]) {
    uint16_t* px = m_.Px(r, 2);
    for (int32_t c = 2; c <= m_.Width() - 3; ++c, px += kChannels) {
      const int parity = c & 1;
      px[0] = lanes[parity][0][c >> 1];
      px[1] = lanes[parity][1][c >> 1];
      px[2] = lanes[parity][2][c >> 1];
    }
  }
  void RowDone(int32_t) {}

 private:
  FourChannelVng& m_;
};

// Writes the output bytes of each row as Store would after BorderFill: the outermost columns
// repeat their inner neighbours, and rows 0 and h - 1 repeat rows 1 and h - 2. With `simd`
// (AVX2 processors) the gradient rows are interleaved 16 pixels at a time.
class BgrSink {
 public:
  BgrSink(uint8_t* out, int32_t width, int32_t height, int32_t topDown, bool simd = HasAvx2())
      : image_(out, width, height, topDown), w_(width), h_(height), simd_(simd) {}
  void Pixel(int32_t y, int32_t c, uint16_t red, uint16_t green, uint16_t blue) {
    Put(image_.At(y, c), red, green, blue);
  }
  void Lanes(int32_t r, const uint16_t* const (&lanes)[2][kColours]) {
    int32_t c = 2;
    uint8_t* o = image_.At(r, 2);
    if (simd_) c = Interleave(lanes, o);
    for (o = image_.At(r, c); c <= w_ - 3; ++c, o += 3) {
      const int parity = c & 1;
      Put(o, lanes[parity][0][c >> 1], lanes[parity][1][c >> 1], lanes[parity][2][c >> 1]);
    }
  }
  void RowDone(int32_t r) {
    uint8_t* row = image_.Row(r);
    std::memcpy(row, row + 3, 3);
    std::memcpy(row + 3 * static_cast<size_t>(w_ - 1), row + 3 * static_cast<size_t>(w_ - 2), 3);
    if (r == 1) std::memcpy(image_.Row(0), row, 3 * static_cast<size_t>(w_));
    if (r == h_ - 2) std::memcpy(image_.Row(h_ - 1), row, 3 * static_cast<size_t>(w_));
  }

 private:
  static void Put(uint8_t* o, uint16_t red, uint16_t green, uint16_t blue) {
    o[kOutB] = static_cast<uint8_t>(blue >> 6);
    o[kOutG] = static_cast<uint8_t>(green >> 6);
    o[kOutR] = static_cast<uint8_t>(red >> 6);
  }

  // Columns 2 .. of a gradient row in blocks of 16 from o on, the last block overlapping the one
  // before it from an even column; the first column left over. Each value's byte is its bits 6 to
  // 13, as the cast takes it.
  __attribute__((target("avx2"))) int32_t Interleave(const uint16_t* const (&lanes)[2][kColours], uint8_t* o) const {
    const __m128i low = _mm_set1_epi16(0xFF);
    auto block = [&](int32_t c) __attribute__((target("avx2"))) {
      __m128i bytes[kColours];
      for (int ch = 0; ch < kColours; ++ch) {
        const __m128i even = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes[0][ch] + (c >> 1)));
        const __m128i odd = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes[1][ch] + (c >> 1)));
        const __m128i first = _mm_and_si128(_mm_srli_epi16(_mm_unpacklo_epi16(even, odd), 6), low);
        const __m128i second = _mm_and_si128(_mm_srli_epi16(_mm_unpackhi_epi16(even, odd), 6), low);
        bytes[ch] = _mm_packus_epi16(first, second);
      }
      StoreBgr16(o + 3 * static_cast<size_t>(c - 2), bytes[2], bytes[1], bytes[0]);
    };
    int32_t c = 2;
    for (; c + 15 <= w_ - 3; c += 16) block(c);
    const int32_t last = (w_ - 18) & ~1;
    if (c > 2 && c <= w_ - 3) {
      block(last);
      c = last + 16;
    }
    return c;
  }

  OutputImage image_;
  int32_t w_, h_;
  bool simd_;
};

// FourChannelVng::Store's bytes; on AVX2 processors (`simd`) four pixels a step: each value's
// bits 6 to 13, as the cast takes them, shuffled from R, G, B, unused into B, G, R.
__attribute__((target("avx2"))) inline int32_t StoreRowSimd(const uint16_t* p, uint8_t* o, int32_t w) {
  const __m128i low = _mm_set1_epi16(0xFF);
  const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  int32_t c = 0;
  // Each step writes 16 bytes for 12: the next step or the row's last columns overwrite the rest.
  for (; c + 6 <= w; c += 4, p += 4 * kChannels, o += 12) {
    const __m128i a = _mm_and_si128(_mm_srli_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), 6), low);
    const __m128i b = _mm_and_si128(_mm_srli_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)), 6), low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_shuffle_epi8(_mm_packus_epi16(a, b), order));
  }
  return c;
}

// GCC 12 takes the undefined start values inside the AVX-512 intrinsics for uninitialised reads.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
// The same 16 pixels a step on AVX-512 processors: the quadwords of pixels 4k .. 4k + 3 brought into
// lane k of the two halves, so that the byte pack leaves each lane's four pixels in order; the lanes'
// twelve bytes then joined and written 48 at a time. Gives the columns it wrote.
__attribute__((target("avx2,avx512f,avx512bw,avx512vl"))) inline int32_t StoreRowAvx512(const uint16_t* p,
                                                                                        uint8_t* o, int32_t w) {
  const __m512i low = _mm512_set1_epi16(0xFF);
  const __m512i firstPairs = _mm512_setr_epi64(0, 1, 4, 5, 8, 9, 12, 13);
  const __m512i secondPairs = _mm512_setr_epi64(2, 3, 6, 7, 10, 11, 14, 15);
  const __m512i order = _mm512_broadcast_i32x4(_mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1));
  const __m512i join = _mm512_setr_epi32(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 0, 0, 0, 0);
  constexpr __mmask64 kBytes = (__mmask64(1) << 48) - 1;
  int32_t c = 0;
  for (; c + 16 <= w; c += 16, p += 16 * kChannels, o += 48) {
    const __m512i a = _mm512_and_si512(_mm512_srli_epi16(_mm512_loadu_si512(p), 6), low);
    const __m512i b = _mm512_and_si512(_mm512_srli_epi16(_mm512_loadu_si512(p + 32), 6), low);
    const __m512i bytes = _mm512_packus_epi16(_mm512_permutex2var_epi64(a, firstPairs, b),
                                              _mm512_permutex2var_epi64(a, secondPairs, b));
    _mm512_mask_storeu_epi8(o, kBytes, _mm512_permutexvar_epi32(join, _mm512_shuffle_epi8(bytes, order)));
  }
  return c;
}
#pragma GCC diagnostic pop

inline void StoreBgrRow(const uint16_t* p, uint8_t* o, int32_t w, bool simd) {
  int32_t c = 0;
  if (simd) {
    // The AVX-512 steps first; the four-pixel steps and the loop below take the rest.
    if (BestLaneBuild() == LaneBuild::kAvx512) c = StoreRowAvx512(p, o, w);
    c += StoreRowSimd(p + static_cast<size_t>(c) * kChannels, o + 3 * static_cast<size_t>(c), w - c);
  }
  for (o += 3 * static_cast<size_t>(c), p += static_cast<size_t>(c) * kChannels; c < w; ++c, o += 3, p += kChannels) {
    o[kOutB] = static_cast<uint8_t>(p[2] >> 6);
    o[kOutG] = static_cast<uint8_t>(p[1] >> 6);
    o[kOutR] = static_cast<uint8_t>(p[0] >> 6);
  }
}

inline void StoreBgr(const FourChannelVng& m, int32_t topDown, uint8_t* out, bool simd = HasAvx2()) {
  const int32_t w = m.Width(), h = m.Height();
  const OutputImage image(out, w, h, topDown);
  for (int32_t r = 0; r < h; ++r) StoreBgrRow(m.Px(r, 0), image.Row(r), w, simd);
}

// Bilinear and then Gradients of `m` after Load of the same plane, in the row form.
template <uint32_t Word, bool FarMeanEverywhere>
void VngFillRows(FourChannelVng& m, const uint16_t* plane, uint16_t* scratch) {
  ImageSink sink(m);
  VngFillRowsTo<Word, FarMeanEverywhere>(m.Width(), m.Height(), plane, scratch, sink);
}

}  // namespace fourchannel

#undef LANE_INLINE
