#include "engine/ip/LevelCounts.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "engine/common/BayerSites.h"
#include "engine/common/DemosaicRows.h"

namespace {
bool RunsAvx512Forms() {
  static const bool has = __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi2");
  return has && CpuLimitAllows(CpuLevel::kAvx512);
}

// Lanes of the sixty-four samples from column x of a row of w that lie inside the row.
inline __mmask64 RowLanes(int32_t x, int32_t w) {
  const int32_t n = w - x;
  return n >= 64 ? ~__mmask64{0} : (__mmask64{1} << n) - 1;
}

// Samples of row parity `r` in a frame of w x h, on its even and its odd columns.
void SitesOfRows(int phase, int r, BayerSite& even, BayerSite& odd) {
  even = SiteAt(phase, r, 0);
  odd = SiteAt(phase, r, 1);
}

// Counts n samples into four tables in turn: a run of equal samples (a flat area) then waits on
// the store before it only every fourth sample.
constexpr int kTablesPerSide = 4;
inline void CountTaken(const uint8_t* samples, int32_t n, uint32_t* const* t) {
  int32_t i = 0;
  for (; i + 3 < n; i += 4) {
    ++t[0][samples[i]];
    ++t[1][samples[i + 1]];
    ++t[2][samples[i + 2]];
    ++t[3][samples[i + 3]];
  }
  for (int k = 0; i < n; ++i, ++k) ++t[k][samples[i]];
}

// Per bucket b: bit 0 when it is wanted on even columns, bit 1 on odd columns.
inline void WantedBucketFlags(uint16_t wantEven, uint16_t wantOdd, uint8_t* flags) {
  for (int b = 0; b < 16; ++b) flags[b] = static_cast<uint8_t>(((wantEven >> b) & 1) | (((wantOdd >> b) & 1) << 1));
}

// The wanted samples of a run of rows, packed into one of two buffers per side (even and odd
// columns) and counted into each side's tables one row later, so that the counts do not read
// bytes whose wide stores have just been issued.
class WantedRows {
 public:
  WantedRows(uint32_t* const (&tables)[2][kTablesPerSide], uint8_t* taken, int32_t w) : tables_(tables) {
    even_[0] = taken;
    even_[1] = taken + 2 * (w + 64);
    odd_[0] = even_[0] + w + 64;
    odd_[1] = even_[1] + w + 64;
  }
  uint8_t* Even() { return even_[k_]; }
  uint8_t* Odd() { return odd_[k_]; }
  int32_t& EvenCount() { return nEven_[k_]; }
  int32_t& OddCount() { return nOdd_[k_]; }
  // The row just packed waits; the one before it is counted.
  void NextRow() {
    k_ ^= 1;
    Count();
  }
  void Finish() {
    k_ ^= 1;
    Count();
  }

 private:
  void Count() {
    CountTaken(even_[k_], nEven_[k_], tables_[0]);
    CountTaken(odd_[k_], nOdd_[k_], tables_[1]);
    nEven_[k_] = nOdd_[k_] = 0;
  }
  uint32_t* const (&tables_)[2][kTablesPerSide];
  uint8_t* even_[2];
  uint8_t* odd_[2];
  int32_t nEven_[2] = {0, 0}, nOdd_[2] = {0, 0};
  int k_ = 0;
};

// Counts the wanted samples of each row of parity r, which pack(row, even, odd, nEven, nOdd)
// appends to the even and odd columns' buffers, each side into its own tables.
template <class Pack>
void CountWantedRows(const IPContext& ctx, int r, uint32_t* const (&tables)[2][kTablesPerSide], uint8_t* taken,
                     Pack pack) {
  const int32_t w = ctx.Info->Width, h = ctx.Info->Height;
  WantedRows rows(tables, taken, w);
  for (int32_t y = r; y < h; y += 2) {
    pack(ctx.Raw + static_cast<size_t>(y) * w, rows.Even(), rows.Odd(), rows.EvenCount(), rows.OddCount());
    rows.NextRow();
  }
  rows.Finish();
}

// The tables a parity's exact counts go to: each side into its site's levels and three more
// tables (1 KB + 64 bytes apart, so that a store to one does not hold up a load from another 4 KB
// away). The levels of buckets not yet exact are zero, and only those are counted.
struct ParityLevelTables {
  uint32_t more[2][kTablesPerSide - 1][256 + 16];
  uint32_t* tables[2][kTablesPerSide];
  uint16_t want[2];
  ParityLevelTables(SiteCounts* (&side)[2], const uint16_t (&wanted)[2]) {
    for (int k = 0; k < 2; ++k) {
      want[k] = wanted[k];
      tables[k][0] = side[k]->level;
      for (int t = 1; t < kTablesPerSide; ++t) {
        tables[k][t] = more[k][t - 1];
        for (int b = 0; b < 16; ++b)
          if ((want[k] >> b) & 1) std::memset(tables[k][t] + 16 * b, 0, 16 * sizeof more[0][0][0]);
      }
    }
  }
  // Adds the further tables into the levels and marks the buckets exact.
  void Fold(SiteCounts* (&side)[2]) const {
    for (int k = 0; k < 2; ++k) {
      SiteCounts& c = *side[k];
      for (int b = 0; b < 16; ++b)
        if ((want[k] >> b) & 1)
          for (int t = 1; t < kTablesPerSide; ++t)
            for (int i = 16 * b; i < 16 * b + 16; ++i) c.level[i] += tables[k][t][i];
      c.exact |= want[k];
    }
  }
};

// Room for the wanted samples of two rows; on the stack for the usual widths.
class TakenRows {
 public:
  explicit TakenRows(int32_t w) {
    if (w > kStackWidth) {
      heap_.reset(new (std::nothrow) uint8_t[4 * (static_cast<size_t>(w) + 64)]);
      bytes_ = heap_.get();
    }
  }
  uint8_t* Bytes() const { return bytes_; }  // null where the frame's rows found no room

 private:
  static constexpr int32_t kStackWidth = 2048;
  uint8_t stack_[4 * (kStackWidth + 64)];
  std::unique_ptr<uint8_t[]> heap_;
  uint8_t* bytes_ = stack_;
};

#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512bw,avx512vbmi2")
#ifdef __clang__  // clang takes the target per function only
#pragma clang attribute push(__attribute__((target("avx2,avx512f,avx512bw,avx512vbmi2"))), apply_to = function)
#endif

// Adds the pairs' half-byte counts to the bytes of their buckets and clears them.
inline void AddHalves(__m512i (&halves)[8], uint8_t (&bytes)[16][64]) {
  const __m512i low4 = _mm512_set1_epi8(0x0F);
  for (int m = 0; m < 8; ++m) {
    __m512i* low = reinterpret_cast<__m512i*>(bytes[2 * m]);
    __m512i* high = reinterpret_cast<__m512i*>(bytes[2 * m + 1]);
    _mm512_store_si512(low, _mm512_add_epi8(_mm512_load_si512(low), _mm512_and_si512(halves[m], low4)));
    _mm512_store_si512(
        high, _mm512_add_epi8(_mm512_load_si512(high), _mm512_and_si512(_mm512_srli_epi16(halves[m], 4), low4)));
    halves[m] = _mm512_setzero_si512();
  }
}

inline uint64_t Total(__m512i v) {
  alignas(64) uint64_t lanes[8];
  _mm512_store_si512(lanes, v);
  uint64_t t = 0;
  for (uint64_t lane : lanes) t += lane;
  return t;
}

// Appends the samples of the lanes in `take` to `out`; returns how many.
inline int32_t Gather(__m512i v, __mmask64 take, uint8_t* out) {
  _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(take, v));
  return static_cast<int32_t>(_mm_popcnt_u64(take));
}

// The flags of the wanted buckets (WantedBucketFlags) in every 16-byte lane.
inline __m512i WantedFlags512(uint16_t wantEven, uint16_t wantOdd) {
  alignas(64) uint8_t table[64];
  for (int lane = 0; lane < 4; ++lane) WantedBucketFlags(wantEven, wantOdd, table + 16 * lane);
  return _mm512_load_si512(table);
}

// Appends the samples of a block (`lanes` of it inside the row) that lie in wanted buckets to the
// even and odd columns' buffers.
inline void PackWanted512(__m512i v, __m512i bucket, __mmask64 lanes, __m512i wanted, uint8_t* even, uint8_t* odd,
                          int32_t& nEven, int32_t& nOdd) {
  const __mmask64 evenLanes = 0x5555555555555555ull;
  const __m512i flags = _mm512_shuffle_epi8(wanted, bucket);
  const __mmask64 take = _mm512_test_epi8_mask(flags, _mm512_set1_epi16(0x0201)) & lanes;
  if (!take) return;
  nEven += Gather(v, take & evenLanes, even + nEven);
  nOdd += Gather(v, take & ~evenLanes, odd + nOdd);
}

// Bucket counts, the counts of levels 254 and 255, and sums of the rows of parity r, on even and
// on odd columns (counts[side][b], b 0..15 the buckets, 16 and 17 the top levels). Each sample's
// bucket picks, by a byte shuffle, a one in the low or high half of the byte of its bucket pair:
// eight pairs, sixteen counts in half bytes, added up into bytes every fifteen blocks and into
// wide counts every 255. The levels 254 and 255 are counted by compares. With `wanted` (not null),
// the exact counts of the buckets that `wantedFlags` flags in the same pass: a second reading of
// the frame costs more than the counting itself.
template <bool kWithLevels>
void CountRowsOfParityAvx512With(const IPContext& ctx, int r, uint64_t (&counts)[2][18], uint64_t (&sums)[2],
                                 WantedRows* wanted, __m512i wantedFlags) {
  const int32_t w = ctx.Info->Width, h = ctx.Info->Height;
  __m512i pick[8];
  for (int m = 0; m < 8; ++m) {
    alignas(64) uint8_t t[64] = {};
    for (int lane = 0; lane < 4; ++lane) {
      t[16 * lane + 2 * m] = 0x01;
      t[16 * lane + 2 * m + 1] = 0x10;
    }
    pick[m] = _mm512_load_si512(t);
  }
  const __m512i evenBytes = _mm512_set1_epi16(0x00FF), low4 = _mm512_set1_epi8(0x0F), zero = _mm512_setzero_si512();
  const __m512i minusOne = _mm512_set1_epi8(-1), level254 = _mm512_set1_epi8(static_cast<char>(254));
  __m512i halves[8], at254 = zero, at255 = zero;
  for (__m512i& v : halves) v = zero;
  // Touched once in fifteen blocks or less: kept in memory, apart from the counts in registers.
  alignas(64) uint8_t bytes[16][64] = {};
  for (auto& side : counts)
    for (uint64_t& c : side) c = 0;
  auto flushBytes = [&] {
    for (int k = 0; k < 16; ++k) {
      const __m512i b = _mm512_load_si512(bytes[k]);
      counts[0][k] += Total(_mm512_sad_epu8(_mm512_and_si512(b, evenBytes), zero));
      counts[1][k] += Total(_mm512_sad_epu8(_mm512_srli_epi16(b, 8), zero));
      _mm512_store_si512(bytes[k], zero);
    }
    const __m512i top[2] = {at254, at255};
    for (int k = 0; k < 2; ++k) {
      counts[0][16 + k] += Total(_mm512_sad_epu8(_mm512_and_si512(top[k], evenBytes), zero));
      counts[1][16 + k] += Total(_mm512_sad_epu8(_mm512_srli_epi16(top[k], 8), zero));
    }
    at254 = at255 = zero;
  };
  __m512i sumEven = zero, sumOdd = zero;
  // Half bytes take at most one a block, fifteen in all; bytes 255. Both are added on between
  // spans of blocks, outside the block loop.
  constexpr int32_t kSpan = 15 * 64;
  int halfBlocks = 0, byteBlocks = 0;
  int32_t nEven = 0, nOdd = 0;  // the row's wanted samples, in registers
  for (int32_t y = r; y < h; y += 2) {
    const uint8_t* row = ctx.Raw + static_cast<size_t>(y) * w;
    for (int32_t x0 = 0; x0 < w; x0 += kSpan) {
      const int32_t x1 = std::min(w, x0 + kSpan), spanBlocks = (x1 - x0 + 63) / 64;
      if (byteBlocks + spanBlocks > 255) {
        AddHalves(halves, bytes);
        flushBytes();
        halfBlocks = byteBlocks = 0;
      } else if (halfBlocks + spanBlocks > 15) {
        AddHalves(halves, bytes);
        halfBlocks = 0;
      }
      halfBlocks += spanBlocks;
      byteBlocks += spanBlocks;
      __m512i span[8];  // local to the block loop, so that they stay in registers
#pragma GCC unroll 8
      for (int m = 0; m < 8; ++m) span[m] = halves[m];
      for (int32_t x = x0; x < x1; x += 64) {
        // Lanes past the row read as level 0: bucket 0 is worked out from the others.
        const __m512i v = _mm512_maskz_loadu_epi8(RowLanes(x, x1), row + x);
        const __m512i bucket = _mm512_and_si512(_mm512_srli_epi16(v, 4), low4);
#pragma GCC unroll 8
        for (int m = 0; m < 8; ++m) span[m] = _mm512_add_epi8(span[m], _mm512_shuffle_epi8(pick[m], bucket));
        const __mmask64 top = _mm512_cmpge_epu8_mask(v, level254);
        at254 = _mm512_mask_sub_epi8(at254, top, at254, minusOne);
        at255 = _mm512_mask_sub_epi8(at255, _mm512_mask_cmpeq_epi8_mask(top, v, minusOne), at255, minusOne);
        sumEven = _mm512_add_epi64(sumEven, _mm512_sad_epu8(_mm512_and_si512(v, evenBytes), zero));
        sumOdd = _mm512_add_epi64(sumOdd, _mm512_sad_epu8(_mm512_srli_epi16(v, 8), zero));
        if constexpr (kWithLevels)
          PackWanted512(v, bucket, RowLanes(x, x1), wantedFlags, wanted->Even(), wanted->Odd(), nEven, nOdd);
      }
#pragma GCC unroll 8
      for (int m = 0; m < 8; ++m) halves[m] = span[m];
    }
    if constexpr (kWithLevels) {
      wanted->EvenCount() = nEven;
      wanted->OddCount() = nOdd;
      wanted->NextRow();
      nEven = nOdd = 0;
    }
  }
  if constexpr (kWithLevels) wanted->Finish();
  AddHalves(halves, bytes);
  flushBytes();
  sums[0] = Total(sumEven);
  sums[1] = Total(sumOdd);
}

void CountRowsOfParityAvx512(const IPContext& ctx, int r, uint64_t (&counts)[2][18], uint64_t (&sums)[2]) {
  CountRowsOfParityAvx512With<false>(ctx, r, counts, sums, nullptr, _mm512_setzero_si512());
}

// The same with the exact counts of the wanted buckets (bit b of a mask: bucket b) in `tables`.
void CountRowsAndLevelsOfParityAvx512(const IPContext& ctx, int r, uint64_t (&counts)[2][18], uint64_t (&sums)[2],
                                      uint16_t wantEven, uint16_t wantOdd, uint32_t* const (&tables)[2][kTablesPerSide],
                                      uint8_t* taken) {
  WantedRows rows(tables, taken, ctx.Info->Width);
  CountRowsOfParityAvx512With<true>(ctx, r, counts, sums, &rows, WantedFlags512(wantEven, wantOdd));
}

// Exact counts of the wanted buckets' samples of the rows of parity r (bit b of a mask: bucket b).
void CountLevelsOfParityAvx512(const IPContext& ctx, int r, uint16_t wantEven, uint16_t wantOdd,
                               uint32_t* const (&tables)[2][kTablesPerSide], uint8_t* taken) {
  const int32_t width = ctx.Info->Width;
  const __m512i buckets = WantedFlags512(wantEven, wantOdd);
  const __m512i low4 = _mm512_set1_epi8(0x0F);
  CountWantedRows(ctx, r, tables, taken,
                  [&](const uint8_t* row, uint8_t* even, uint8_t* odd, int32_t& evenCount, int32_t& oddCount) {
                    // Counts, width and constants in registers, as in the AVX2 form.
                    int32_t nEven = evenCount, nOdd = oddCount;
                    const int32_t w = width;
                    const __m512i wanted = buckets, nibble = low4;
                    for (int32_t x = 0; x < w; x += 64) {
                      const __mmask64 lanes = RowLanes(x, w);
                      const __m512i v = _mm512_maskz_loadu_epi8(lanes, row + x);
                      PackWanted512(v, _mm512_and_si512(_mm512_srli_epi16(v, 4), nibble), lanes, wanted, even, odd,
                                    nEven, nOdd);
                    }
                    evenCount = nEven;
                    oddCount = nOdd;
                  });
}

#ifdef __clang__
#pragma clang attribute pop
#endif
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx2")
#ifdef __clang__
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#endif

// Thirty-two samples of a row from column x, the lanes past its end as level 0 (bucket 0 is worked
// out from the others, and no sum or top level counts it).
inline __m256i RowBlock32(const uint8_t* row, int32_t x, int32_t w) {
  if (x + 32 <= w) return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x));
  alignas(32) uint8_t tail[32] = {};
  std::memcpy(tail, row + x, static_cast<size_t>(w - x));
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(tail));
}

inline uint64_t Total(__m256i v) {
  alignas(32) uint64_t lanes[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), v);
  return lanes[0] + lanes[1] + lanes[2] + lanes[3];
}

// Adds the pairs' half-byte counts to the bytes of their buckets (pair 8: levels 254 and up, and
// 255) and clears them.
inline void AddHalvesAvx2(__m256i (&halves)[9], uint8_t (&bytes)[18][32]) {
  const __m256i low4 = _mm256_set1_epi8(0x0F);
  for (int m = 0; m < 9; ++m) {
    __m256i* low = reinterpret_cast<__m256i*>(bytes[2 * m]);
    __m256i* high = reinterpret_cast<__m256i*>(bytes[2 * m + 1]);
    _mm256_store_si256(low, _mm256_add_epi8(_mm256_load_si256(low), _mm256_and_si256(halves[m], low4)));
    _mm256_store_si256(
        high, _mm256_add_epi8(_mm256_load_si256(high), _mm256_and_si256(_mm256_srli_epi16(halves[m], 4), low4)));
    halves[m] = _mm256_setzero_si256();
  }
}

// Per 16-byte lane: pairs 0..7 put a one in the low half byte for bucket 2m, the high one for
// bucket 2m + 1; pair 8, indexed by the sample less 253, counts 254 and 255 low, 255 high.
struct PickTables {
  alignas(32) uint8_t pair[9][32];
};
constexpr PickTables MakePickTables() {
  PickTables t{};
  for (int lane = 0; lane < 2; ++lane) {
    for (int m = 0; m < 8; ++m) {
      t.pair[m][16 * lane + 2 * m] = 0x01;
      t.pair[m][16 * lane + 2 * m + 1] = 0x10;
    }
    t.pair[8][16 * lane + 1] = 0x01;
    t.pair[8][16 * lane + 2] = 0x11;
  }
  return t;
}
alignas(32) constexpr PickTables kPickTables = MakePickTables();

// The counts of the AVX-512 form above in thirty-two lanes: each sample's bucket picks, by a byte
// shuffle, a one in the half byte of its bucket pair. Nine shuffles a block where compares against
// sixteen bucket edges would take seventeen compares and seventeen subtracts.
void CountRowsOfParityAvx2(const IPContext& ctx, int r, uint64_t (&counts)[2][18], uint64_t (&sums)[2]) {
  const int32_t w = ctx.Info->Width, h = ctx.Info->Height;
  const __m256i evenBytes = _mm256_set1_epi16(0x00FF), low4 = _mm256_set1_epi8(0x0F), zero = _mm256_setzero_si256();
  const __m256i level253 = _mm256_set1_epi8(static_cast<char>(253));
  __m256i halves[9];
  for (__m256i& v : halves) v = zero;
  alignas(32) uint8_t bytes[18][32] = {};
  for (auto& side : counts)
    for (uint64_t& c : side) c = 0;
  auto flushBytes = [&] {
    for (int k = 0; k < 18; ++k) {
      const __m256i b = _mm256_load_si256(reinterpret_cast<const __m256i*>(bytes[k]));
      counts[0][k] += Total(_mm256_sad_epu8(_mm256_and_si256(b, evenBytes), zero));
      counts[1][k] += Total(_mm256_sad_epu8(_mm256_srli_epi16(b, 8), zero));
      _mm256_store_si256(reinterpret_cast<__m256i*>(bytes[k]), zero);
    }
  };
  __m256i sumEven = zero, sumAll = zero;
  constexpr int32_t kSpan = 15 * 32;
  int halfBlocks = 0, byteBlocks = 0;
  for (int32_t y = r; y < h; y += 2) {
    const uint8_t* row = ctx.Raw + static_cast<size_t>(y) * w;
    for (int32_t x0 = 0; x0 < w; x0 += kSpan) {
      const int32_t x1 = std::min(w, x0 + kSpan), spanBlocks = (x1 - x0 + 31) / 32;
      if (byteBlocks + spanBlocks > 255) {
        AddHalvesAvx2(halves, bytes);
        flushBytes();
        halfBlocks = byteBlocks = 0;
      } else if (halfBlocks + spanBlocks > 15) {
        AddHalvesAvx2(halves, bytes);
        halfBlocks = 0;
      }
      halfBlocks += spanBlocks;
      byteBlocks += spanBlocks;
      __m256i span[9];  // local to the block loop, so that they stay in registers
#pragma GCC unroll 9
      for (int m = 0; m < 9; ++m) span[m] = halves[m];
      const uint8_t* tables = kPickTables.pair[0];
      auto count = [&](__m256i v) {
        // The tables are read from memory at each block: held in registers they would push the
        // counts out of them.
        asm("" : "+r"(tables));
        const __m256i* pick = reinterpret_cast<const __m256i*>(tables);
        const __m256i bucket = _mm256_and_si256(_mm256_srli_epi16(v, 4), low4);
#pragma GCC unroll 8
        for (int m = 0; m < 8; ++m)
          span[m] = _mm256_add_epi8(span[m], _mm256_shuffle_epi8(_mm256_load_si256(pick + m), bucket));
        span[8] = _mm256_add_epi8(span[8], _mm256_shuffle_epi8(_mm256_load_si256(pick + 8), _mm256_subs_epu8(v, level253)));
        sumEven = _mm256_add_epi64(sumEven, _mm256_sad_epu8(_mm256_and_si256(v, evenBytes), zero));
        sumAll = _mm256_add_epi64(sumAll, _mm256_sad_epu8(v, zero));
      };
      int32_t x = x0;
      for (; x + 32 <= x1; x += 32) count(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x)));
      if (x < x1) count(RowBlock32(row, x, x1));  // lanes past the row read as level 0
#pragma GCC unroll 9
      for (int m = 0; m < 9; ++m) halves[m] = span[m];
    }
  }
  AddHalvesAvx2(halves, bytes);
  flushBytes();
  sums[0] = Total(sumEven);
  sums[1] = Total(sumAll) - sums[0];
}

// Per 8-bit mask: the positions of its set bits in order, for a byte shuffle that packs them.
struct PackOrder {
  uint8_t position[256][8];
};
constexpr PackOrder MakePackOrder() {
  PackOrder o{};
  for (int m = 0; m < 256; ++m) {
    int n = 0;
    for (int b = 0; b < 8; ++b)
      if ((m >> b) & 1) o.position[m][n++] = static_cast<uint8_t>(b);
  }
  return o;
}
alignas(64) constexpr PackOrder kPackOrder = MakePackOrder();

// Appends the bytes of `lane` at offset (0 or 8) whose bits are set in the 8-bit mask m.
inline int32_t Pack8(__m128i lane, int offset, uint32_t m, uint8_t* out) {
  __m128i order = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kPackOrder.position[m]));
  order = _mm_add_epi8(order, _mm_set1_epi8(static_cast<char>(offset)));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(lane, order));
  return __builtin_popcount(m);
}

// The exact counts of the form above. Each 16-byte lane is split into its even and odd columns;
// the wanted samples of each half are packed eight at a time by a shuffle, and then counted.
void CountLevelsOfParityAvx2(const IPContext& ctx, int r, uint16_t wantEven, uint16_t wantOdd,
                             uint32_t* const (&tables)[2][kTablesPerSide], uint8_t* taken) {
  const int32_t width = ctx.Info->Width;
  alignas(32) uint8_t table[32];
  WantedBucketFlags(wantEven, wantOdd, table);
  WantedBucketFlags(wantEven, wantOdd, table + 16);
  const __m256i buckets = _mm256_load_si256(reinterpret_cast<const __m256i*>(table));
  const __m256i split = _mm256_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15, 0, 2, 4, 6, 8, 10, 12,
                                         14, 1, 3, 5, 7, 9, 11, 13, 15);
  // Even columns test bit 0 of their flags, odd ones bit 1.
  const __m256i columnBit = _mm256_set1_epi16(0x0201);
  const __m256i low4 = _mm256_set1_epi8(0x0F);
  CountWantedRows(
      ctx, r, tables, taken,
      [&](const uint8_t* row, uint8_t* even, uint8_t* odd, int32_t& evenCount, int32_t& oddCount) {
        // Counts, width and constants in registers: through the references every store would make
        // the next block read them back.
        int32_t nEven = evenCount, nOdd = oddCount;
        const int32_t w = width;
        const __m256i wanted = buckets, sides = columnBit, nibble = low4, order = split;
        // `inside`: the lanes of the split block that lie in the row.
        auto block = [&](__m256i samples, uint32_t inside) {
          const __m256i flags = _mm256_and_si256(
              _mm256_shuffle_epi8(wanted, _mm256_and_si256(_mm256_srli_epi16(samples, 4), nibble)), sides);
          if (_mm256_testz_si256(flags, flags)) return;  // most blocks hold no wanted sample
          const __m256i v = _mm256_shuffle_epi8(samples, order);
          const uint32_t take = ~static_cast<uint32_t>(_mm256_movemask_epi8(
                                    _mm256_cmpeq_epi8(_mm256_shuffle_epi8(flags, order), _mm256_setzero_si256()))) &
                                inside;
          const __m128i low = _mm256_castsi256_si128(v), high = _mm256_extracti128_si256(v, 1);
          nEven += Pack8(low, 0, take & 0xFF, even + nEven);
          nOdd += Pack8(low, 8, (take >> 8) & 0xFF, odd + nOdd);
          nEven += Pack8(high, 0, (take >> 16) & 0xFF, even + nEven);
          nOdd += Pack8(high, 8, take >> 24, odd + nOdd);
        };
        int32_t x = 0;
        for (; x + 32 <= w; x += 32) block(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x)), ~0u);
        if (x < w) {
          // Column j of the block sits at lane 16 (j / 16) + 8 (j & 1) + j % 16 / 2 once split.
          uint32_t inside = 0;
          for (int32_t j = 0; j < w - x; ++j) inside |= 1u << (16 * (j / 16) + 8 * (j & 1) + j % 16 / 2);
          block(RowBlock32(row, x, w), inside);
        }
        evenCount = nEven;
        oddCount = nOdd;
      });
}

#ifdef __clang__
#pragma clang attribute pop
#endif
#pragma GCC pop_options
}  // namespace

CpuLevel BucketCountLevel() {
  return RunsAvx512Forms() ? CpuLevel::kAvx512 : HasAvx2() ? CpuLevel::kAvx2 : CpuLevel::kSse2;
}

bool CountBuckets(const IPContext& ctx, SiteCounts (&sites)[4], const uint16_t (&levelsToo)[4]) {
  const CpuLevel form = BucketCountLevel();
  if (form == CpuLevel::kSse2) return false;
  const bool avx512 = form == CpuLevel::kAvx512;
  const int32_t w = ctx.Info->Width, h = ctx.Info->Height;
  const int phase = SupportedPhase(ctx.Info->BayerPhase);
  for (SiteCounts& k : sites) k = SiteCounts{};
  const TakenRows taken(w);
  for (int r = 0; r < 2 && r < h; ++r) {
    BayerSite site[2];
    SitesOfRows(phase, r, site[0], site[1]);
    SiteCounts* side[2] = {&sites[site[0]], &sites[site[1]]};
    uint64_t sums[2];
    // Per side: buckets 0..15, then levels 254 and 255.
    uint64_t counts[2][18];
    const uint16_t want[2] = {levelsToo[site[0]], static_cast<uint16_t>(w > 1 ? levelsToo[site[1]] : 0)};
    if (avx512 && (want[0] | want[1]) && taken.Bytes()) {
      ParityLevelTables levels(side, want);
      CountRowsAndLevelsOfParityAvx512(ctx, r, counts, sums, want[0], want[1], levels.tables, taken.Bytes());
      levels.Fold(side);
    } else if (avx512) {
      CountRowsOfParityAvx512(ctx, r, counts, sums);
    } else {
      CountRowsOfParityAvx2(ctx, r, counts, sums);
    }
    const uint64_t rows = static_cast<uint64_t>((h - r + 1) / 2);
    const uint64_t columns[2] = {static_cast<uint64_t>((w + 1) / 2), static_cast<uint64_t>(w / 2)};
    for (int s = 0; s < 2; ++s) {
      SiteCounts& k = *side[s];
      const uint64_t* c = counts[s];
      k.samples = rows * columns[s];
      k.sum = sums[s];
      uint64_t above = 0;  // samples of buckets 1..15
      for (int b = 1; b < 16; ++b) {
        k.bucket[b] = static_cast<uint32_t>(c[b]);
        above += c[b];
      }
      k.bucket[0] = static_cast<uint32_t>(k.samples - above);
      k.top[0] = static_cast<uint32_t>(c[16] - c[17]);  // c[16]: at or above 254
      k.top[1] = static_cast<uint32_t>(c[17]);
    }
  }
  return true;
}

void CountBucketLevels(const IPContext& ctx, SiteCounts (&sites)[4], const uint16_t (&wanted)[4]) {
  const CpuLevel form = BucketCountLevel();
  if (form == CpuLevel::kSse2) return;
  const bool avx512 = form == CpuLevel::kAvx512;
  const int32_t w = ctx.Info->Width, h = ctx.Info->Height;
  const int phase = SupportedPhase(ctx.Info->BayerPhase);
  const TakenRows taken(w);
  if (!taken.Bytes()) return;  // the buckets stay inexact: the caller counts whole histograms
  for (int r = 0; r < 2 && r < h; ++r) {
    BayerSite site[2];
    SitesOfRows(phase, r, site[0], site[1]);
    SiteCounts* side[2] = {&sites[site[0]], &sites[site[1]]};
    const uint16_t want[2] = {static_cast<uint16_t>(wanted[site[0]] & ~sites[site[0]].exact),
                              static_cast<uint16_t>(w > 1 ? wanted[site[1]] & ~sites[site[1]].exact : 0)};
    if (!want[0] && !want[1]) continue;
    ParityLevelTables levels(side, want);
    if (avx512)
      CountLevelsOfParityAvx512(ctx, r, want[0], want[1], levels.tables, taken.Bytes());
    else
      CountLevelsOfParityAvx2(ctx, r, want[0], want[1], levels.tables, taken.Bytes());
    levels.Fold(side);
  }
}

int LevelSearch::Low(int site, int64_t c) {
  const SiteCounts& k = sites_[site];
  if (c < 0) return 0;  // the first level's count already exceeds it
  int64_t sum = 0;
  for (int b = 0; b < 16; ++b) {
    if (sum + k.bucket[b] <= c) {
      sum += k.bucket[b];
      continue;
    }
    if (!((k.exact >> b) & 1)) {
      missing[site] |= static_cast<uint16_t>(1u << b);
      return 16 * b;
    }
    read[site] |= static_cast<uint16_t>(1u << b);
    for (int i = 16 * b; i < 16 * b + 16; ++i) {
      sum += k.level[i];
      if (sum > c) return i;
    }
  }
  return 256;
}

int LevelSearch::High(int site, int64_t d) {
  const SiteCounts& k = sites_[site];
  if (d < 0) return 255;
  int64_t sum = 0;
  for (int b = 15; b >= 0; --b) {
    if (sum + k.bucket[b] <= d) {
      sum += k.bucket[b];
      continue;
    }
    if (!((k.exact >> b) & 1)) {
      missing[site] |= static_cast<uint16_t>(1u << b);
      return 16 * b + 15;
    }
    read[site] |= static_cast<uint16_t>(1u << b);
    // Level 0 is never taken: in the lowest bucket the crossing may lie on it alone.
    for (int i = 16 * b + 15; i >= 16 * b && i >= 1; --i) {
      sum += k.level[i];
      if (sum > d) return i;
    }
    return 0;
  }
  return 0;
}

bool LevelSearch::Below(int site, int from, uint64_t& count, uint64_t& sum) {
  const SiteCounts& k = sites_[site];
  count = sum = 0;
  bool exact = true;
  for (int b = 0; 16 * b < from; ++b) {
    if (k.bucket[b] == 0) continue;
    if (!((k.exact >> b) & 1)) {
      missing[site] |= static_cast<uint16_t>(1u << b);
      exact = false;
      continue;
    }
    read[site] |= static_cast<uint16_t>(1u << b);
    for (int i = 16 * b; i < 16 * b + 16 && i < from; ++i) {
      count += k.level[i];
      sum += static_cast<uint64_t>(k.level[i]) * static_cast<uint64_t>(i);
    }
  }
  return exact;
}

bool LevelSearch::Above(int site, int to, uint64_t& count, uint64_t& sum) {
  const SiteCounts& k = sites_[site];
  count = sum = 0;
  if (to >= 253) {  // levels 254 and 255 are counted apart
    for (int i = to + 1; i <= 255; ++i) {
      count += k.top[i - 254];
      sum += static_cast<uint64_t>(k.top[i - 254]) * static_cast<uint64_t>(i);
    }
    return true;
  }
  bool exact = true;
  for (int b = 15; 16 * b + 15 > to; --b) {
    if (k.bucket[b] == 0) continue;
    if (!((k.exact >> b) & 1)) {
      missing[site] |= static_cast<uint16_t>(1u << b);
      exact = false;
      continue;
    }
    read[site] |= static_cast<uint16_t>(1u << b);
    for (int i = std::max(16 * b, to + 1); i < 16 * b + 16; ++i) {
      count += k.level[i];
      sum += static_cast<uint64_t>(k.level[i]) * static_cast<uint64_t>(i);
    }
  }
  return exact;
}

int LevelSearch::Mean(int first, int second, int lo, int hi) {
  const int from = std::max(lo + 1, 0), to = std::min(hi - 2, 255);
  if (from > to) return (lo + hi) / 2;
  uint64_t weighted = 0, count = 0;
  bool exact = true;
  for (int site : {first, second}) {
    if (site < 0) continue;
    uint64_t belowCount, belowSum, aboveCount, aboveSum;
    exact &= Below(site, from, belowCount, belowSum);
    exact &= Above(site, to, aboveCount, aboveSum);
    count += sites_[site].samples - belowCount - aboveCount;
    weighted += sites_[site].sum - belowSum - aboveSum;
  }
  if (!exact) return (lo + hi) / 2;
  return count ? static_cast<int>(weighted / count) : (lo + hi) / 2;
}
