#include "engine/ip/CorrectDefects.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/common/BayerSites.h"
#include "engine/common/DemosaicRows.h"

namespace {

struct Offset {
  int8_t dy, dx;
};
constexpr Offset kRing8[8] = {{-2, -2}, {-2, 0}, {-2, 2}, {0, -2}, {0, 2}, {2, -2}, {2, 0}, {2, 2}};
constexpr Offset kGreenCross8[8] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}, {-2, 0}, {0, -2}, {0, 2}, {2, 0}};
constexpr Offset kDiagonal4[4] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};

// A neighbour index outside the frame is mirrored at the centre; on frames too small for that
// it is held at the edge so that nothing outside the frame is read.
inline int32_t MirrorAtCentre(int32_t i, int32_t d, int32_t n) {
  int32_t v = i + d;
  if (v < 0 || v >= n) v = i - d;
  if (v < 0) v = 0;
  if (v >= n) v = n - 1;
  return v;
}

#pragma GCC push_options
#pragma GCC target("avx2")
#ifdef __clang__  // clang takes the target per function only
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#endif

inline __m256i Load32(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

// c above hi + t takes hi, c below lo - t takes lo (t 0..255 in every byte).
inline __m256i Clip32(__m256i c, __m256i lo, __m256i hi, __m256i t) {
  // c moves to its clamp into lo .. hi (lo <= hi) when the move, one of the two differences (the
  // other is 0), exceeds t.
  const __m256i clamped = _mm256_min_epu8(_mm256_max_epu8(c, lo), hi);
  const __m256i move = _mm256_or_si256(_mm256_subs_epu8(c, hi), _mm256_subs_epu8(lo, c));
  const __m256i stays = _mm256_cmpeq_epi8(_mm256_subs_epu8(move, t), _mm256_setzero_si256());
  return _mm256_blendv_epi8(clamped, c, stays);
}

// rows[k] is row y - 2 + k of the unchanged copy (mirrored at the frame edge), at the block's column.
inline void RingRange32(const uint8_t* const* rows, int32_t x, __m256i& lo, __m256i& hi) {
  const __m256i v[8] = {Load32(rows[0] + x - 2), Load32(rows[0] + x), Load32(rows[0] + x + 2), Load32(rows[2] + x - 2),
                        Load32(rows[2] + x + 2), Load32(rows[4] + x - 2), Load32(rows[4] + x), Load32(rows[4] + x + 2)};
  lo = hi = v[0];
  for (int k = 1; k < 8; ++k) {
    lo = _mm256_min_epu8(lo, v[k]);
    hi = _mm256_max_epu8(hi, v[k]);
  }
}

// The clip of centre r[2][1] (r[k] as in the loops below) where greens lie on diagonals: at chroma
// lanes by the range of the eight-sample ring, at green lanes by the range of the four diagonal
// neighbours with threshold tGreen. CrossGreens widens the green range by the four outer samples
// on the cross.
template <bool CrossGreens>
__attribute__((always_inline)) inline __m256i RingAndGreensClip32(const __m256i (*r)[3], __m256i tGreen,
                                                                 __m256i greenLanes) {
  const __m256i c = r[2][1];
  const __m256i ring[8] = {r[0][0], r[0][1], r[0][2], r[2][0], r[2][2], r[4][0], r[4][1], r[4][2]};
  __m256i lo = ring[0], hi = ring[0];
  for (int k = 1; k < 8; ++k) {
    lo = _mm256_min_epu8(lo, ring[k]);
    hi = _mm256_max_epu8(hi, ring[k]);
  }
  const __m256i chroma = Clip32(c, lo, hi, _mm256_setzero_si256());
  __m256i glo = _mm256_min_epu8(_mm256_min_epu8(r[1][0], r[1][2]), _mm256_min_epu8(r[3][0], r[3][2]));
  __m256i ghi = _mm256_max_epu8(_mm256_max_epu8(r[1][0], r[1][2]), _mm256_max_epu8(r[3][0], r[3][2]));
  if (CrossGreens) {
    glo = _mm256_min_epu8(glo, _mm256_min_epu8(_mm256_min_epu8(r[0][1], r[2][0]), _mm256_min_epu8(r[2][2], r[4][1])));
    ghi = _mm256_max_epu8(ghi, _mm256_max_epu8(_mm256_max_epu8(r[0][1], r[2][0]), _mm256_max_epu8(r[2][2], r[4][1])));
  }
  return _mm256_blendv_epi8(chroma, Clip32(c, glo, ghi, tGreen), greenLanes);
}

// The row loops below, thirty-two columns at a time from column 2 to `end`, the last block on an
// even column and overlapping the one before it (every output byte comes from the unchanged copy,
// so a column done twice gets the same value twice); they return where the sixteen-column loop
// takes over. Thresholds are 0..255. They do N rows two apart at once (out[i] is row y + 2 i,
// rows[k] row y - 2 + k), which share most of their neighbours: N = 2 reads seven rows' samples
// once for two rows where two passes would read ten.
template <bool DiagonalGreens, int N>
int32_t TileBlocksAvx2(const uint8_t* const* rows, uint8_t* const* out, int32_t from, int32_t end, int greenParity,
                       int threshold) {
  alignas(32) uint8_t parity[32];
  for (int j = 0; j < 32; ++j) parity[j] = (j & 1) == greenParity ? 0xFF : 0;
  const __m256i greenLanes = _mm256_load_si256(reinterpret_cast<const __m256i*>(parity));
  const __m256i tGreen = _mm256_set1_epi8(static_cast<char>(threshold));
  // Without diagonal greens, as the sixty-four-column loop: each lane takes its own four outer
  // neighbours and threshold, and one range and one clip serve both sites.
  const __m256i t = _mm256_and_si256(greenLanes, tGreen);
  const int32_t last = (end - 32) & ~1;
  // Columns from `from` on left by a wider loop, fewer than a block: one block ending on the row's
  // end, over some columns done already (done again alike).
  const int32_t first = from <= last || last < 2 ? from : last;
  for (int32_t x = first; x <= last; x = x == last || x + 32 <= last ? x + 32 : last) {
    // The samples the tests read: at x - 2, x and x + 2 on the rows two apart from an output
    // row (k even), at x - 1 and x + 1 on the rows between.
    __m256i v[2 * N + 3][3];
#pragma GCC unroll 8
    for (int k = 0; k < 2 * N + 3; ++k) {
      const int d = k % 2 == 0 ? 2 : 1;
      v[k][0] = Load32(rows[k] + x - d);
      v[k][2] = Load32(rows[k] + x + d);
      if (k % 2 == 0) v[k][1] = Load32(rows[k] + x);
    }
#pragma GCC unroll 2
    for (int i = 0; i < N; ++i) {
      const __m256i(*r)[3] = v + 2 * i;
      const __m256i c = r[2][1];
      __m256i result;
      if (!DiagonalGreens) {
        const __m256i a0 = r[0][1], a1 = r[2][0], a2 = r[2][2], a3 = r[4][1];
        const __m256i e0 = _mm256_blendv_epi8(r[0][0], r[1][0], greenLanes);
        const __m256i e1 = _mm256_blendv_epi8(r[0][2], r[1][2], greenLanes);
        const __m256i e2 = _mm256_blendv_epi8(r[4][0], r[3][0], greenLanes);
        const __m256i e3 = _mm256_blendv_epi8(r[4][2], r[3][2], greenLanes);
        const __m256i lo = _mm256_min_epu8(_mm256_min_epu8(_mm256_min_epu8(a0, a1), _mm256_min_epu8(a2, a3)),
                                           _mm256_min_epu8(_mm256_min_epu8(e0, e1), _mm256_min_epu8(e2, e3)));
        const __m256i hi = _mm256_max_epu8(_mm256_max_epu8(_mm256_max_epu8(a0, a1), _mm256_max_epu8(a2, a3)),
                                           _mm256_max_epu8(_mm256_max_epu8(e0, e1), _mm256_max_epu8(e2, e3)));
        result = Clip32(c, lo, hi, t);
      } else {
        result = RingAndGreensClip32<false>(r, tGreen, greenLanes);
      }
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[i] + x), result);
    }
  }
  return last >= first ? last + 32 : from;
}

// The thirty-two-column loop on rows y and y + 2 (rows[k] row y - 2 + k), in an order that keeps
// the samples in registers: each row's samples are read once, taken into the ranges of both
// rows, and left once no range wants them.
template <bool DiagonalGreens>
int32_t TilePairBlocksAvx2(const uint8_t* const* rows, uint8_t* const* out, int32_t from, int32_t end,
                           int greenParity, int threshold) {
  alignas(32) uint8_t parity[32];
  for (int j = 0; j < 32; ++j) parity[j] = (j & 1) == greenParity ? 0xFF : 0;
  const __m256i g = _mm256_load_si256(reinterpret_cast<const __m256i*>(parity));
  const __m256i tGreen = _mm256_set1_epi8(static_cast<char>(threshold)), t = _mm256_and_si256(g, tGreen);
  struct Range {
    __m256i lo, hi;
  };
  auto start = [](__m256i v) { return Range{v, v}; };
  auto take = [](Range& r, __m256i v) {
    r.lo = _mm256_min_epu8(r.lo, v);
    r.hi = _mm256_max_epu8(r.hi, v);
  };
  const int32_t last = (end - 32) & ~1;
  // Columns from `from` on left by a wider loop, fewer than a block: one block ending on the row's
  // end, over some columns done already (done again alike).
  const int32_t first = from <= last || last < 2 ? from : last;
  for (int32_t x = first; x <= last; x = x == last || x + 32 <= last ? x + 32 : last) {
    auto at = [&](int k, int d) { return Load32(rows[k] + x + d); };
    auto store = [&](int i, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[i] + x), v); };
    if (!DiagonalGreens) {
      // Each lane: the cross of two-apart samples, and the corners (red, blue) or diagonal
      // neighbours (greens), as the row loop above.
      Range a = start(at(0, 0));
      take(a, _mm256_blendv_epi8(at(0, -2), at(1, -1), g));
      take(a, _mm256_blendv_epi8(at(0, 2), at(1, 1), g));
      const __m256i l2 = at(2, -2), c0 = at(2, 0), r2 = at(2, 2), l3 = at(3, -1), r3 = at(3, 1);
      take(a, l2);
      take(a, r2);
      Range b = start(c0);
      take(b, _mm256_blendv_epi8(l2, l3, g));
      take(b, _mm256_blendv_epi8(r2, r3, g));
      const __m256i l4 = at(4, -2), c1 = at(4, 0), r4 = at(4, 2);
      take(a, c1);
      take(a, _mm256_blendv_epi8(l4, l3, g));
      take(a, _mm256_blendv_epi8(r4, r3, g));
      store(0, Clip32(c0, a.lo, a.hi, t));
      take(b, l4);
      take(b, r4);
      take(b, at(6, 0));
      take(b, _mm256_blendv_epi8(at(6, -2), at(5, -1), g));
      take(b, _mm256_blendv_epi8(at(6, 2), at(5, 1), g));
      store(1, Clip32(c1, b.lo, b.hi, t));
    } else {
      // Red and blue: the ring of two-apart samples; greens: the four diagonal neighbours.
      Range a = start(at(0, -2));
      take(a, at(0, 0));
      take(a, at(0, 2));
      Range ga = start(at(1, -1));
      take(ga, at(1, 1));
      const __m256i l2 = at(2, -2), c0 = at(2, 0), r2 = at(2, 2);
      take(a, l2);
      take(a, r2);
      Range b = start(l2);
      take(b, c0);
      take(b, r2);
      const __m256i l3 = at(3, -1), r3 = at(3, 1);
      take(ga, l3);
      take(ga, r3);
      Range gb = start(l3);
      take(gb, r3);
      const __m256i l4 = at(4, -2), c1 = at(4, 0), r4 = at(4, 2);
      take(a, l4);
      take(a, c1);
      take(a, r4);
      store(0, _mm256_blendv_epi8(Clip32(c0, a.lo, a.hi, _mm256_setzero_si256()), Clip32(c0, ga.lo, ga.hi, tGreen), g));
      take(b, l4);
      take(b, r4);
      take(gb, at(5, -1));
      take(gb, at(5, 1));
      take(b, at(6, -2));
      take(b, at(6, 0));
      take(b, at(6, 2));
      store(1, _mm256_blendv_epi8(Clip32(c1, b.lo, b.hi, _mm256_setzero_si256()), Clip32(c1, gb.lo, gb.hi, tGreen), g));
    }
  }
  return last >= first ? last + 32 : from;
}

int32_t RingBlocksAvx2(const uint8_t* const* rows, uint8_t* out, int32_t end, int threshold) {
  const __m256i t = _mm256_set1_epi8(static_cast<char>(threshold));
  const int32_t last = (end - 32) & ~1;
  for (int32_t x = 2; x <= last; x = x == last || x + 32 <= last ? x + 32 : last) {
    __m256i lo, hi;
    RingRange32(rows, x, lo, hi);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), Clip32(Load32(rows[2] + x), lo, hi, t));
  }
  return last >= 2 ? last + 32 : 2;
}

// Sixteen columns at lo and at hi, in the low and the high lane.
inline __m256i LoadLanes(const uint8_t* lo, const uint8_t* hi) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lo))),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(hi)), 1);
}

// The samples D columns before and after each lane of v, row r's columns 0 .. 15 and w - 16 .. w - 1:
// those past the frame's edge are the ones mirrored at the centre, lane j + D (low lane, before)
// and j - D (high lane, after); the others are read from the row.
template <int D>
inline void EdgeNeighboursAvx2(const uint8_t* r, int32_t w, __m256i v, __m256i& before, __m256i& after) {
  const __m256i ends = D == 1 ? _mm256_setr_epi8(-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                 0, 0, 0, 0, 0, 0, 0, 0, -1)
                              : _mm256_setr_epi8(-1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                 0, 0, 0, 0, 0, 0, 0, -1, -1);
  const __m256i toRight = _mm256_slli_si256(v, D), toLeft = _mm256_srli_si256(v, D);
  const __m256i mirrored = _mm256_or_si256(_mm256_blend_epi32(toRight, toLeft, 0xF0),
                                           _mm256_and_si256(_mm256_blend_epi32(toLeft, toRight, 0xF0), ends));
  const __m256i read = LoadLanes(r + D, r + w - 16 - D);
  before = _mm256_blend_epi32(mirrored, read, 0xF0);
  after = _mm256_blend_epi32(read, mirrored, 0xF0);
}

// DefectPass::EdgeBlocks with both blocks in one register; the lanes as there.
void EdgeBlocksAvx2(const uint8_t* const* rows, uint8_t* out, int32_t w, bool diagonalGreens, const uint8_t* greens,
                    const uint8_t* threshold, bool rowInterior, const uint8_t* interior, bool border) {
  __m256i v[5][3];
  for (int k = 0; k < 5; ++k) {
    v[k][1] = LoadLanes(rows[k], rows[k] + w - 16);
    if (k % 2 == 0)
      EdgeNeighboursAvx2<2>(rows[k], w, v[k][1], v[k][0], v[k][2]);
    else
      EdgeNeighboursAvx2<1>(rows[k], w, v[k][1], v[k][0], v[k][2]);
  }
  const __m256i tGreen = rowInterior ? Load32(threshold) : _mm256_setzero_si256();
  const __m256i greenLanes = Load32(greens);
  const __m256i sites = diagonalGreens ? RingAndGreensClip32<false>(v, tGreen, greenLanes)
                                       : RingAndGreensClip32<true>(v, tGreen, greenLanes);
  const __m256i tested = border ? _mm256_set1_epi8(-1) : Load32(interior);
  const __m256i result = _mm256_blendv_epi8(v[2][1], sites, tested);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(result));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + w - 16), _mm256_extracti128_si256(result, 1));
}

#ifdef __clang__
#pragma clang attribute pop
#endif
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512bw")
#ifdef __clang__
#pragma clang attribute push(__attribute__((target("avx2,avx512f,avx512bw"))), apply_to = function)
#endif

inline __m512i Load64(const uint8_t* p) { return _mm512_loadu_si512(p); }

// c above hi + t takes hi, c below lo - t takes lo.
inline __m512i Clip64(__m512i c, __m512i lo, __m512i hi, __m512i t) {
  const __mmask64 above = _mm512_cmpgt_epu8_mask(c, _mm512_adds_epu8(hi, t));
  const __mmask64 below = _mm512_cmplt_epu8_mask(c, _mm512_subs_epu8(lo, t));
  return _mm512_mask_mov_epi8(_mm512_mask_mov_epi8(c, below, lo), above, hi);
}

// The tile loop in sixty-four columns, from column 2 to `end`, the last block (where more than
// thirty-two columns are left) on an even column and overlapping the one before it, on N rows two
// apart as the thirty-two-column loop; returns where that loop takes over.
template <bool DiagonalGreens, int N>
int32_t TileBlocksAvx512(const uint8_t* const* rows, uint8_t* const* out, int32_t end, int greenParity,
                         int threshold) {
  const __mmask64 greenLanes = greenParity == 0 ? 0x5555555555555555ull : 0xAAAAAAAAAAAAAAAAull;
  const __m512i tGreen = _mm512_set1_epi8(static_cast<char>(threshold));
  // Without diagonal greens both sets hold the cross of two-apart samples; the rest is the four
  // corners two apart for red and blue, the four diagonal neighbours for the greens: each lane
  // takes its own four and its own threshold, and one range and one clip serve both.
  const __m512i t = _mm512_maskz_mov_epi8(greenLanes, tGreen);
  // Up to thirty-two columns left after the whole blocks go to the thirty-two-column loop, at half
  // the width of a last block overlapping the one before.
  const int32_t whole = 2 + (end - 2) / 64 * 64;
  const bool restToNarrower = whole > 2 && end > whole && end - whole <= 32;
  const int32_t last = restToNarrower ? whole - 64 : (end - 64) & ~1;
  for (int32_t x = 2; x <= last; x = x == last || x + 64 <= last ? x + 64 : last) {
    __m512i v[2 * N + 3][3];  // as in the thirty-two-column loop
#pragma GCC unroll 8
    for (int k = 0; k < 2 * N + 3; ++k) {
      const int d = k % 2 == 0 ? 2 : 1;
      v[k][0] = Load64(rows[k] + x - d);
      v[k][2] = Load64(rows[k] + x + d);
      if (k % 2 == 0) v[k][1] = Load64(rows[k] + x);
    }
#pragma GCC unroll 2
    for (int i = 0; i < N; ++i) {
      const __m512i(*r)[3] = v + 2 * i;
      const __m512i c = r[2][1];
      __m512i result;
      if (!DiagonalGreens) {
        const __m512i a0 = r[0][1], a1 = r[2][0], a2 = r[2][2], a3 = r[4][1];
        const __m512i e0 = _mm512_mask_mov_epi8(r[0][0], greenLanes, r[1][0]);
        const __m512i e1 = _mm512_mask_mov_epi8(r[0][2], greenLanes, r[1][2]);
        const __m512i e2 = _mm512_mask_mov_epi8(r[4][0], greenLanes, r[3][0]);
        const __m512i e3 = _mm512_mask_mov_epi8(r[4][2], greenLanes, r[3][2]);
        const __m512i lo = _mm512_min_epu8(_mm512_min_epu8(_mm512_min_epu8(a0, a1), _mm512_min_epu8(a2, a3)),
                                           _mm512_min_epu8(_mm512_min_epu8(e0, e1), _mm512_min_epu8(e2, e3)));
        const __m512i hi = _mm512_max_epu8(_mm512_max_epu8(_mm512_max_epu8(a0, a1), _mm512_max_epu8(a2, a3)),
                                           _mm512_max_epu8(_mm512_max_epu8(e0, e1), _mm512_max_epu8(e2, e3)));
        result = Clip64(c, lo, hi, t);
      } else {
        const __m512i ring[8] = {r[0][0], r[0][1], r[0][2], r[2][0], r[2][2], r[4][0], r[4][1], r[4][2]};
        __m512i lo = ring[0], hi = ring[0];
        for (int k = 1; k < 8; ++k) {
          lo = _mm512_min_epu8(lo, ring[k]);
          hi = _mm512_max_epu8(hi, ring[k]);
        }
        const __m512i chroma = Clip64(c, lo, hi, _mm512_setzero_si512());
        const __m512i glo = _mm512_min_epu8(_mm512_min_epu8(r[1][0], r[1][2]), _mm512_min_epu8(r[3][0], r[3][2]));
        const __m512i ghi = _mm512_max_epu8(_mm512_max_epu8(r[1][0], r[1][2]), _mm512_max_epu8(r[3][0], r[3][2]));
        result = _mm512_mask_mov_epi8(chroma, greenLanes, Clip64(c, glo, ghi, tGreen));
      }
      _mm512_storeu_si512(out[i] + x, result);
    }
  }
  return last >= 2 ? last + 64 : 2;
}

// Sixteen columns at each of a, b, c and d, in the four 128-bit lanes.
inline __m512i LoadQuarters(const uint8_t* a, const uint8_t* b, const uint8_t* c, const uint8_t* d) {
  auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  __m512i v = _mm512_castsi128_si512(load(a));
  v = _mm512_inserti32x4(v, load(b), 1);
  v = _mm512_inserti32x4(v, load(c), 2);
  return _mm512_inserti32x4(v, load(d), 3);
}

// EdgeNeighboursAvx2 for two rows at once: r0's blocks in the low half, r1's in the high half.
template <int D>
inline void EdgeNeighboursAvx512(const uint8_t* r0, const uint8_t* r1, int32_t w, __m512i v, __m512i& before,
                                 __m512i& after) {
  // The lanes mirrored at each block's outer end: its first D bytes (left blocks), last D (right).
  const long long first = D == 1 ? 0xFF : 0xFFFF, last = static_cast<long long>(D == 1 ? 0xFF00000000000000ull
                                                                                        : 0xFFFF000000000000ull);
  const __m512i ends = _mm512_set_epi64(last, 0, 0, first, last, 0, 0, first);
  constexpr __mmask16 rightBlocks = 0xF0F0;
  const __m512i toRight = _mm512_bslli_epi128(v, D), toLeft = _mm512_bsrli_epi128(v, D);
  const __m512i mirrored =
      _mm512_or_si512(_mm512_mask_blend_epi32(rightBlocks, toRight, toLeft),
                      _mm512_and_si512(_mm512_mask_blend_epi32(rightBlocks, toLeft, toRight), ends));
  const __m512i read = LoadQuarters(r0 + D, r0 + w - 16 - D, r1 + D, r1 + w - 16 - D);
  before = _mm512_mask_blend_epi32(rightBlocks, mirrored, read);
  after = _mm512_mask_blend_epi32(rightBlocks, read, mirrored);
}

// EdgeBlocksAvx2 on the rows y and y + 2 of a pair (rows[k]: unchanged row y - 2 + k), both inside
// the interior rows; each 64-byte lane table holds the 32 lanes of a row twice.
void EdgeBlockPairAvx512(const uint8_t* const* rows, uint8_t* out0, uint8_t* out1, int32_t w, bool diagonalGreens,
                         const uint8_t* greens, const uint8_t* threshold, const uint8_t* interior, bool border) {
  __m512i v[5][3];
  for (int k = 0; k < 5; ++k) {
    const uint8_t *r0 = rows[k], *r1 = rows[k + 2];
    v[k][1] = LoadQuarters(r0, r0 + w - 16, r1, r1 + w - 16);
    if (k % 2 == 0)
      EdgeNeighboursAvx512<2>(r0, r1, w, v[k][1], v[k][0], v[k][2]);
    else
      EdgeNeighboursAvx512<1>(r0, r1, w, v[k][1], v[k][0], v[k][2]);
  }
  const __m512i c = v[2][1];
  const __m512i ring[8] = {v[0][0], v[0][1], v[0][2], v[2][0], v[2][2], v[4][0], v[4][1], v[4][2]};
  __m512i lo = ring[0], hi = ring[0];
  for (int k = 1; k < 8; ++k) {
    lo = _mm512_min_epu8(lo, ring[k]);
    hi = _mm512_max_epu8(hi, ring[k]);
  }
  const __m512i chroma = Clip64(c, lo, hi, _mm512_setzero_si512());
  __m512i glo = _mm512_min_epu8(_mm512_min_epu8(v[1][0], v[1][2]), _mm512_min_epu8(v[3][0], v[3][2]));
  __m512i ghi = _mm512_max_epu8(_mm512_max_epu8(v[1][0], v[1][2]), _mm512_max_epu8(v[3][0], v[3][2]));
  if (!diagonalGreens) {
    glo = _mm512_min_epu8(glo, _mm512_min_epu8(_mm512_min_epu8(v[0][1], v[2][0]), _mm512_min_epu8(v[2][2], v[4][1])));
    ghi = _mm512_max_epu8(ghi, _mm512_max_epu8(_mm512_max_epu8(v[0][1], v[2][0]), _mm512_max_epu8(v[2][2], v[4][1])));
  }
  const __mmask64 greenLanes = _mm512_movepi8_mask(_mm512_loadu_si512(greens));
  const __m512i sites = _mm512_mask_mov_epi8(chroma, greenLanes, Clip64(c, glo, ghi, _mm512_loadu_si512(threshold)));
  const __mmask64 tested = border ? ~__mmask64{0} : _mm512_movepi8_mask(_mm512_loadu_si512(interior));
  const __m512i result = _mm512_mask_mov_epi8(c, tested, sites);
  alignas(64) uint8_t blocks[64];
  _mm512_store_si512(blocks, result);
  std::memcpy(out0, blocks, 16);
  std::memcpy(out0 + w - 16, blocks + 16, 16);
  std::memcpy(out1, blocks + 32, 16);
  std::memcpy(out1 + w - 16, blocks + 48, 16);
}

#ifdef __clang__
#pragma clang attribute pop
#endif
#pragma GCC pop_options


class DefectPass {
 public:
  DefectPass(IPContext& ctx, bool diagonalGreens)
      : w_(ctx.Info->Width), h_(ctx.Info->Height), t_(ctx.PH_BadPixel_Thresold),
        phase_(SupportedPhase(ctx.Info->BayerPhase)), diagonalGreens_(diagonalGreens), avx2_(HasAvx2()),
        avx512_(HasAvx512Bw()), raw_(ctx.Raw) {}

  bool IsGreen(int32_t y, int32_t x) const {
    const BayerSite s = SiteAt(phase_, y, x);
    return s == kSiteGr || s == kSiteGb;
  }

  // Range of the neighbour set of (y, x) in the copy, mirrored where it leaves the frame.
  void Range(int32_t y, int32_t x, const Offset* set, int count, int32_t& lo, int32_t& hi) const {
    uint8_t v[8];
    for (int k = 0; k < count; ++k)
      v[k] = copy_[static_cast<size_t>(MirrorAtCentre(y, set[k].dy, h_)) * w_ + MirrorAtCentre(x, set[k].dx, w_)];
    lo = count == 8 ? Min8(v) : Min4(v);
    hi = count == 8 ? Max8(v) : Max4(v);
  }

  void Test(int32_t y, int32_t x, const Offset* set, int count, int32_t threshold) {
    int32_t lo, hi;
    Range(y, x, set, count, lo, hi);
    const size_t i = static_cast<size_t>(y) * w_ + x;
    const int32_t c = copy_[i];
    // Signed 64-bit sums: any threshold from the settings stays defined.
    if (int64_t(c) > int64_t(hi) + threshold) raw_[i] = static_cast<uint8_t>(hi);
    else if (int64_t(c) < int64_t(lo) - threshold) raw_[i] = static_cast<uint8_t>(lo);
  }

  void Pixel(int32_t y, int32_t x, int32_t threshold) {
    if (IsGreen(y, x)) {
      if (diagonalGreens_) Test(y, x, kDiagonal4, 4, threshold);
      else Test(y, x, kGreenCross8, 8, threshold);
    } else {
      Test(y, x, kRing8, 8, 0);  // red and blue: the clamp test
    }
  }

  // Classes 0 and 2: the interior tiles with the threshold on greens, then (phases 0 and 2) the
  // border with the clamp test.
  void TilePixel(int32_t y, int32_t x, bool border) {
    const bool interior = y >= 2 && x >= 2 && (y & ~1) < h_ - 2 && (x & ~1) < w_ - 2;
    if (interior) {
      if (IsGreen(y, x)) Pixel(y, x, t_);
      else Pixel(y, x, 0);
    } else if (border) {
      Pixel(y, x, 0);
    }
  }

  void TilesReference() {
    TakeCopy();
    const bool border = phase_ == 0 || phase_ == 2;
    for (int32_t y = 0; y < h_; ++y)
      for (int32_t x = 0; x < w_; ++x) TilePixel(y, x, border);
  }

  void RingReference() {
    if (h_ <= 4 || w_ <= 4) return;
    TakeCopy();
    for (int32_t y = 2; y <= h_ - 3; ++y)
      for (int32_t x = 2; x <= w_ - 3; ++x) Test(y, x, kRing8, 8, t_);
  }

  // The same bytes as the references, a row at a time: the five rows around it are picked once
  // (mirrored at the top and bottom edge), the columns whose neighbours lie inside the row go
  // sixteen or thirty-two samples at a time, both sites computed and the row's green columns
  // picked by a mask, and only the two columns at each end take the per-pixel code. Byte
  // arithmetic holds thresholds 0..255 (a larger one moves nothing more); a negative one stays
  // per pixel.
  void Tiles() {
    if (t_ < 0) return TilesReference();
    const bool border = phase_ == 0 || phase_ == 2;
    // Where no neighbour row is mirrored, the wide forms take rows two apart in pairs: rows y and
    // y + 2, then y + 1 and y + 3, the four kept unchanged before any of them changes.
    const bool pairs = avx2_;
    for (int32_t y = 0; y < h_;) {
      if (pairs && y >= 2 && y + 5 < h_) {
        for (int32_t k = 0; k < 4; ++k) KeepRow(y + k);
        for (int32_t p = 0; p < 2; ++p) TilePair(y + p, border);
        y += 4;
      } else {
        KeepRow(y);
        const bool rowInterior = y >= 2 && (y & ~1) < h_ - 2;
        if (rowInterior || border) {  // else nothing on this row is tested
          const uint8_t* rows[5];
          PickRows(y, rows);
          EdgeColumns(rows, y, TileRows<1>(rows, y, rowInterior ? Clamped(t_) : 0), rowInterior, border);
        }
        ++y;
      }
    }
  }

  // Rows y and y + 2, both inside the interior rows and away from the top and bottom edges.
  void TilePair(int32_t y, bool border) {
    const uint8_t* rows[7];
    for (int k = 0; k < 7; ++k) rows[k] = Unchanged(y - 2 + k);
    const int32_t end = TileRows<2>(rows, y, Clamped(t_));
    if (end == w_ - 2 && w_ >= 20 && avx512_) return EdgeBlockPair(rows, y, border);
    EdgeColumns(rows, y, end, true, border);
    EdgeColumns(rows + 2, y + 2, end, true, border);
  }

  // The columns of row y the row loops left, which end at `end` on every row.
  void EdgeColumns(const uint8_t* const* rows, int32_t y, int32_t end, bool rowInterior, bool border) {
    if (end == w_ - 2 && w_ >= 20 && avx2_) return EdgeBlocks(rows, y, rowInterior, border);
    if (edges_.empty()) FindEdgeColumns(end);
    for (const EdgeColumn& e : edges_) EdgePixel(rows, y, e, rowInterior, border);
  }

  void Ring() {
    if (t_ < 0 || h_ <= 4 || w_ <= 4) return RingReference();
    KeepRow(0);
    KeepRow(1);
    for (int32_t y = 2; y <= h_ - 3; ++y) {
      KeepRow(y);
      const uint8_t* rows[5];
      PickRows(y, rows);
      for (int32_t x = RingRow(rows, y); x <= w_ - 3; ++x) RingPixel(rows, y, x);
    }
  }

 private:
  static __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

  // c above hi + t takes hi, c below lo - t takes lo (t 0..255 in every byte), as Clip32.
  static __m128i Clip(__m128i c, __m128i lo, __m128i hi, __m128i t) {
    const __m128i clamped = _mm_min_epu8(_mm_max_epu8(c, lo), hi);
    const __m128i move = _mm_or_si128(_mm_subs_epu8(c, hi), _mm_subs_epu8(lo, c));
    const __m128i stays = _mm_cmpeq_epi8(_mm_subs_epu8(move, t), _mm_setzero_si128());
    return _mm_or_si128(_mm_and_si128(stays, c), _mm_andnot_si128(stays, clamped));
  }

  // Range of the ring of two-apart samples around each of the sixteen at column x.
  static void RingRange(const uint8_t* const* rows, int32_t x, __m128i& lo, __m128i& hi) {
    const __m128i v[8] = {Load(rows[0] + x - 2), Load(rows[0] + x), Load(rows[0] + x + 2), Load(rows[2] + x - 2),
                          Load(rows[2] + x + 2), Load(rows[4] + x - 2), Load(rows[4] + x), Load(rows[4] + x + 2)};
    lo = hi = v[0];
    for (int k = 1; k < 8; ++k) {
      lo = _mm_min_epu8(lo, v[k]);
      hi = _mm_max_epu8(hi, v[k]);
    }
  }

  // The row loops keep the unchanged rows y - 2 .. y (y + 3 for a pair of rows from y - 1) in a
  // ring while the rows are corrected; the rows below them are unchanged in the frame itself.
  static constexpr int32_t kRingRows = 8;
  void KeepRow(int32_t y) {
    if (!ring_) ring_ = RingBuffer(static_cast<size_t>(kRingRows) * w_);
    std::memcpy(ring_ + static_cast<size_t>(y % kRingRows) * w_, raw_ + static_cast<size_t>(y) * w_, w_);
    lastKept_ = y;
  }

  // The ring's rows, kept by the thread from pass to pass: a pass writes every row before it reads it.
  static uint8_t* RingBuffer(size_t bytes) {
    thread_local std::vector<uint8_t> kept;
    if (kept.size() < bytes) kept.resize(bytes);
    return kept.data();
  }

  // Unchanged row r: its copy once kept (the frame's row may have changed), else the frame's.
  const uint8_t* Unchanged(int32_t r) const {
    return r <= lastKept_ ? ring_ + static_cast<size_t>(r % kRingRows) * w_ : raw_ + static_cast<size_t>(r) * w_;
  }

  // rows[k] = unchanged row y - 2 + k, mirrored at the centre where it leaves the frame.
  void PickRows(int32_t y, const uint8_t** rows) const {
    for (int k = 0; k < 5; ++k) rows[k] = Unchanged(MirrorAtCentre(y, k - 2, h_));
  }

  // The whole unchanged frame, for the per-pixel forms.
  void TakeCopy() { copy_.assign(raw_, raw_ + static_cast<size_t>(w_) * h_); }

  // The ring test of column x (2 .. w - 3) of row y with the picked rows.
  void RingPixel(const uint8_t* const* rows, int32_t y, int32_t x) {
    const uint8_t v[8] = {rows[0][x - 2], rows[0][x],     rows[0][x + 2], rows[2][x - 2],
                          rows[2][x + 2], rows[4][x - 2], rows[4][x],     rows[4][x + 2]};
    const int64_t lo = Min8(v), hi = Max8(v), c = rows[2][x];
    uint8_t* out = raw_ + static_cast<size_t>(y) * w_ + x;
    if (c > hi + t_)
      *out = static_cast<uint8_t>(hi);
    else if (c < lo - t_)
      *out = static_cast<uint8_t>(lo);
  }

  // A column the row loops leave (the two at each end of a row), with its neighbours' columns
  // c[k] = x - 2 + k mirrored, worked out once for all rows.
  struct EdgeColumn {
    int32_t x;
    int32_t c[5];
    bool interior;  // inside the reference's interior on interior rows
  };

  // Columns 0 and 1 and those from `end` on.
  void FindEdgeColumns(int32_t end) {
    for (int32_t x = 0; x < w_; x = x == 1 ? std::max(end, 2) : x + 1) {
      EdgeColumn e;
      e.x = x;
      for (int k = 0; k < 5; ++k) e.c[k] = MirrorAtCentre(x, k - 2, w_);
      e.interior = x >= 2 && (x & ~1) < w_ - 2;
      edges_.push_back(e);
    }
  }

  // The per-pixel test of an edge column of row y with the row's picked rows, and the thresholds
  // of the reference's interior and border.
  void EdgePixel(const uint8_t* const* rows, int32_t y, const EdgeColumn& e, bool rowInterior, bool border) {
    const bool interior = rowInterior && e.interior;
    if (!interior && !border) return;
    const int32_t x = e.x;
    const int32_t* c = e.c;
    const bool green = IsGreen(y, x);
    int lo, hi;
    auto take = [&](uint8_t v) {
      lo = v < lo ? v : lo;
      hi = v > hi ? v : hi;
    };
    if (green) {
      lo = hi = rows[1][c[1]];
      take(rows[1][c[3]]);
      take(rows[3][c[1]]);
      take(rows[3][c[3]]);
      if (!diagonalGreens_) {
        take(rows[0][c[2]]);
        take(rows[2][c[0]]);
        take(rows[2][c[4]]);
        take(rows[4][c[2]]);
      }
    } else {
      lo = hi = rows[0][c[0]];
      take(rows[0][c[2]]);
      take(rows[0][c[4]]);
      take(rows[2][c[0]]);
      take(rows[2][c[4]]);
      take(rows[4][c[0]]);
      take(rows[4][c[2]]);
      take(rows[4][c[4]]);
    }
    const int64_t threshold = interior && green ? t_ : 0;
    const int64_t v = rows[2][x];
    uint8_t* out = raw_ + static_cast<size_t>(y) * w_ + x;
    if (v > hi + threshold) *out = static_cast<uint8_t>(hi);
    else if (v < lo - threshold) *out = static_cast<uint8_t>(lo);
  }

  // With AVX2, the two columns at each end of row y as blocks of sixteen at column 0 and at
  // w - 16 (EdgeBlocksAvx2). Columns 2 .. w - 3 come out as the row loops made them.
  void EdgeBlocks(const uint8_t* const* rows, int32_t y, bool rowInterior, bool border) {
    if (!edgeLanes_.found) FindEdgeLanes();
    const EdgeLanes& e = edgeLanes_;
    // Off the interior only the border takes the clamp test; elsewhere the sample stays.
    EdgeBlocksAvx2(rows, raw_ + static_cast<size_t>(y) * w_, w_, diagonalGreens_, e.greens[IsGreen(y, 0) ? 0 : 1],
                   e.threshold, rowInterior, e.interior, border);
  }

  // EdgeBlocks of the pair of rows y and y + 2 (TilePair's rows) in one pass.
  void EdgeBlockPair(const uint8_t* const* rows, int32_t y, bool border) {
    if (!edgeLanes_.found) FindEdgeLanes();
    const EdgeLanes& e = edgeLanes_;
    EdgeBlockPairAvx512(rows, raw_ + static_cast<size_t>(y) * w_, raw_ + static_cast<size_t>(y + 2) * w_, w_,
                        diagonalGreens_, e.greens[IsGreen(y, 0) ? 0 : 1], e.threshold, e.interior, border);
  }

  // The lanes of both edge blocks, columns 0 .. 15 then w - 16 .. w - 1: the green columns of rows
  // whose green sites lie on even (greens[0]) or odd columns, the greens' threshold on the
  // interior's columns of interior rows, and those columns.
  struct EdgeLanes {
    alignas(64) uint8_t greens[2][64];  // the 32 lanes twice, for the pair of rows
    alignas(64) uint8_t threshold[64];
    alignas(64) uint8_t interior[64];
    bool found = false;
  };

  void FindEdgeLanes() {
    EdgeLanes& e = edgeLanes_;
    for (int j = 0; j < 64; ++j) {
      const int32_t col = j % 32 < 16 ? j % 32 : w_ - 32 + j % 32;
      const bool interior = col >= 2 && (col & ~1) < w_ - 2;
      for (int parity = 0; parity < 2; ++parity) e.greens[parity][j] = (col & 1) == parity ? 0xFF : 0;
      e.threshold[j] = static_cast<uint8_t>(interior ? Clamped(t_) : 0);
      e.interior[j] = interior ? 0xFF : 0;
    }
    e.found = true;
  }

  __m128i Threshold(int32_t t) const { return _mm_set1_epi8(static_cast<char>(Clamped(t))); }

  // Calls block(x) for blocks of sixteen columns covering from .. w - 3, whose neighbours lie inside
  // the frame; returns the column where the per-pixel rest begins. The last block ends at w - 3 and
  // overlaps the one before it: every output byte comes from the unchanged copy, so a column done
  // twice gets the same value twice.
  // Columns before `from` are done already (a block may go over them again).
  template <typename Block>
  int32_t Blocks(int32_t from, Block block) const {
    const int32_t end = w_ - 2;
    if (from >= end) return from;
    if (end - 2 < 16) return from;
    for (int32_t x = from < end - 16 ? from : end - 16;; x = x + 32 <= end ? x + 16 : end - 16) {
      block(x);
      if (x + 16 == end) return end;
    }
  }

  int Clamped(int32_t t) const { return t > 255 ? 255 : t; }

  // Columns 2 .. w - 3 of row y with the greens' threshold `tGreen` (0..255); returns the first
  // column not done.
  // Columns 2 .. w - 3 of the N rows y + 2 i (rows[2 i .. 2 i + 4] their picked rows) with the
  // greens' threshold `tGreen` (0..255); returns the first column not done.
  template <int N>
  int32_t TileRows(const uint8_t* const* rows, int32_t y, int tGreen) {
    uint8_t* out[N];
    for (int i = 0; i < N; ++i) out[i] = raw_ + size_t(y + 2 * i) * w_;
    const int greenParity = IsGreen(y, 0) ? 0 : 1;
    const int32_t end = w_ - 2;
    int32_t from = 2;
    if (avx512_)
      from = diagonalGreens_ ? TileBlocksAvx512<true, N>(rows, out, end, greenParity, tGreen)
                             : TileBlocksAvx512<false, N>(rows, out, end, greenParity, tGreen);
    // A wider loop that reached the end leaves the narrower ones nothing, not even their setup.
    if (from >= end) return from;
    if (avx2_ && N == 2)
      from = diagonalGreens_ ? TilePairBlocksAvx2<true>(rows, out, from, end, greenParity, tGreen)
                             : TilePairBlocksAvx2<false>(rows, out, from, end, greenParity, tGreen);
    else if (avx2_)
      from = diagonalGreens_ ? TileBlocksAvx2<true, N>(rows, out, from, end, greenParity, tGreen)
                             : TileBlocksAvx2<false, N>(rows, out, from, end, greenParity, tGreen);
    if (from >= end) return from;
    int32_t done = from;
    for (int i = 0; i < N; ++i) done = TileRowSse2(rows + 2 * i, out[i], greenParity, from, tGreen);
    return done;
  }

  // The sixteen-column loop of one row from column `from`.
  int32_t TileRowSse2(const uint8_t* const* rows, uint8_t* out, int greenParity, int32_t from, int tGreen) const {
    const __m128i tG = _mm_set1_epi8(static_cast<char>(tGreen)), tChroma = _mm_setzero_si128();
    alignas(16) uint8_t parity[16];
    for (int j = 0; j < 16; ++j) parity[j] = (j & 1) == greenParity ? 0xFF : 0;
    // Blocks start on even columns, the overlapping last one on an odd column when the width is odd.
    const __m128i greenLanes = _mm_load_si128(reinterpret_cast<const __m128i*>(parity));
    const __m128i oddStart = _mm_xor_si128(greenLanes, _mm_set1_epi8(-1));
    return Blocks(from, [&](int32_t x) {
      __m128i lo, hi;
      RingRange(rows, x, lo, hi);
      const __m128i c = Load(rows[2] + x);
      const __m128i chroma = Clip(c, lo, hi, tChroma);
      const __m128i d[4] = {Load(rows[1] + x - 1), Load(rows[1] + x + 1), Load(rows[3] + x - 1),
                            Load(rows[3] + x + 1)};
      __m128i glo = _mm_min_epu8(_mm_min_epu8(d[0], d[1]), _mm_min_epu8(d[2], d[3]));
      __m128i ghi = _mm_max_epu8(_mm_max_epu8(d[0], d[1]), _mm_max_epu8(d[2], d[3]));
      if (!diagonalGreens_) {
        const __m128i a[4] = {Load(rows[0] + x), Load(rows[2] + x - 2), Load(rows[2] + x + 2), Load(rows[4] + x)};
        glo = _mm_min_epu8(glo, _mm_min_epu8(_mm_min_epu8(a[0], a[1]), _mm_min_epu8(a[2], a[3])));
        ghi = _mm_max_epu8(ghi, _mm_max_epu8(_mm_max_epu8(a[0], a[1]), _mm_max_epu8(a[2], a[3])));
      }
      const __m128i green = Clip(c, glo, ghi, tG);
      const __m128i lanes = (x & 1) ? oddStart : greenLanes;
      const __m128i result = _mm_or_si128(_mm_and_si128(lanes, green), _mm_andnot_si128(lanes, chroma));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), result);
    });
  }

  int32_t RingRow(const uint8_t* const* rows, int32_t y) {
    uint8_t* out = raw_ + size_t(y) * w_;
    const __m128i t = Threshold(t_);
    int32_t from = 2;
    if (avx2_) from = RingBlocksAvx2(rows, out, w_ - 2, Clamped(t_));
    return Blocks(from, [&](int32_t x) {
      __m128i lo, hi;
      RingRange(rows, x, lo, hi);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), Clip(Load(rows[2] + x), lo, hi, t));
    });
  }

  int32_t w_, h_, t_;
  int32_t lastKept_ = -1;
  int phase_;
  bool diagonalGreens_;
  bool avx2_, avx512_;  // taken once a pass: the checks cost a call each
  uint8_t* raw_;
  std::vector<uint8_t> copy_;
  uint8_t* ring_ = nullptr;
  std::vector<EdgeColumn> edges_;
  EdgeLanes edgeLanes_;
};

bool HasFrame(const IPContext& ctx) { return ctx.Info->Width > 0 && ctx.Info->Height > 0; }

}  // namespace

uint8_t Max8(const uint8_t v[8]) { return Max4(v) > Max4(v + 4) ? Max4(v) : Max4(v + 4); }
uint8_t Min8(const uint8_t v[8]) { return Min4(v) < Min4(v + 4) ? Min4(v) : Min4(v + 4); }
uint8_t Max4(const uint8_t v[4]) {
  uint8_t m = v[0];
  for (int i = 1; i < 4; ++i) m = v[i] > m ? v[i] : m;
  return m;
}
uint8_t Min4(const uint8_t v[4]) {
  uint8_t m = v[0];
  for (int i = 1; i < 4; ++i) m = v[i] < m ? v[i] : m;
  return m;
}

void CorrectDefectsClass0(IPContext& ctx) {
  if (HasFrame(ctx)) DefectPass(ctx, false).Tiles();
}
void CorrectDefectsClass1(IPContext& ctx) {
  if (HasFrame(ctx)) DefectPass(ctx, false).Ring();
}
void CorrectDefectsClass2(IPContext& ctx) {
  if (HasFrame(ctx)) DefectPass(ctx, true).Tiles();
}

void CorrectDefects(IPContext& ctx) {
  if (ctx.PH_BadPixel_Thresold == 0) return;
  switch (ctx.PH_DefectClass) {
    case 0: CorrectDefectsClass0(ctx); break;
    case 1: CorrectDefectsClass1(ctx); break;
    case 2: CorrectDefectsClass2(ctx); break;
    default: break;
  }
}

void CorrectDefectsReference(IPContext& ctx) {
  if (ctx.PH_BadPixel_Thresold == 0 || !HasFrame(ctx)) return;
  switch (ctx.PH_DefectClass) {
    case 0: DefectPass(ctx, false).TilesReference(); break;
    case 1: DefectPass(ctx, false).RingReference(); break;
    case 2: DefectPass(ctx, true).TilesReference(); break;
    default: break;
  }
}
