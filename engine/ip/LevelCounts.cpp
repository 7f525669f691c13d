#include "engine/ip/LevelCounts.h"

#include <immintrin.h>

#include <algorithm>
#include <memory>
#include <new>

#include "engine/common/BayerSites.h"

namespace {
bool HasBucketForms() {
  static const bool has = __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi2");
  return has;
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

// Thresholds of the running counts: levels 16, 32, .., 240, then 254 and 255.
constexpr int kThresholds = 17;

#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512bw,avx512vbmi2")
#ifdef __clang__  // clang takes the target per function only
#pragma clang attribute push(__attribute__((target("avx2,avx512f,avx512bw,avx512vbmi2"))), apply_to = function)
#endif

// Adds the byte counts' even and odd lanes to the wide counts and clears them.
inline void Flush(__m512i (&counts)[kThresholds], __m512i (&wide)[2][kThresholds]) {
  const __m512i evenBytes = _mm512_set1_epi16(0x00FF), zero = _mm512_setzero_si512();
  for (int k = 0; k < kThresholds; ++k) {
    wide[0][k] = _mm512_add_epi64(wide[0][k], _mm512_sad_epu8(_mm512_and_si512(counts[k], evenBytes), zero));
    wide[1][k] = _mm512_add_epi64(wide[1][k], _mm512_sad_epu8(_mm512_srli_epi16(counts[k], 8), zero));
    counts[k] = zero;
  }
}

inline uint64_t Total(__m512i v) {
  alignas(64) uint64_t lanes[8];
  _mm512_store_si512(lanes, v);
  uint64_t t = 0;
  for (uint64_t lane : lanes) t += lane;
  return t;
}

// Running counts (samples at or above each threshold) and sums of the rows of parity r, on even
// and on odd columns.
void CountRowsOfParity(const IPContext& ctx, int r, uint64_t (&atLeast)[2][kThresholds], uint64_t (&sums)[2]) {
  const int32_t w = ctx.Info->Width, h = ctx.Info->Height;
  __m512i threshold[kThresholds];
  for (int k = 0; k < 15; ++k) threshold[k] = _mm512_set1_epi8(static_cast<char>(16 * (k + 1)));
  threshold[15] = _mm512_set1_epi8(static_cast<char>(254));
  threshold[16] = _mm512_set1_epi8(static_cast<char>(255));
  const __m512i evenBytes = _mm512_set1_epi16(0x00FF), minusOne = _mm512_set1_epi8(-1), zero = _mm512_setzero_si512();
  __m512i counts[kThresholds];
  __m512i wide[2][kThresholds];
  for (int k = 0; k < kThresholds; ++k) counts[k] = wide[0][k] = wide[1][k] = zero;
  __m512i sumEven = zero, sumOdd = zero;
  // A byte count takes at most one a block: 255 blocks fill it.
  int blocks = 0;
  for (int32_t y = r; y < h; y += 2) {
    const uint8_t* row = ctx.Raw + static_cast<size_t>(y) * w;
    for (int32_t x = 0; x < w; x += 64) {
      // Lanes past the row read as level 0, which no threshold and no sum counts.
      const __m512i v = _mm512_maskz_loadu_epi8(RowLanes(x, w), row + x);
      for (int k = 0; k < kThresholds; ++k)
        counts[k] = _mm512_mask_sub_epi8(counts[k], _mm512_cmpge_epu8_mask(v, threshold[k]), counts[k], minusOne);
      sumEven = _mm512_add_epi64(sumEven, _mm512_sad_epu8(_mm512_and_si512(v, evenBytes), zero));
      sumOdd = _mm512_add_epi64(sumOdd, _mm512_sad_epu8(_mm512_srli_epi16(v, 8), zero));
      if (++blocks == 255) {
        Flush(counts, wide);
        blocks = 0;
      }
    }
  }
  Flush(counts, wide);
  for (int side = 0; side < 2; ++side)
    for (int k = 0; k < kThresholds; ++k) atLeast[side][k] = Total(wide[side][k]);
  sums[0] = Total(sumEven);
  sums[1] = Total(sumOdd);
}

// Appends the samples of the lanes in `take` to `out`; returns how many.
inline int32_t Gather(__m512i v, __mmask64 take, uint8_t* out) {
  _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(take, v));
  return static_cast<int32_t>(_mm_popcnt_u64(take));
}

// Exact counts of the wanted buckets' samples of the rows of parity r (bit b of a mask: bucket b).
void CountLevelsOfParity(const IPContext& ctx, int r, uint16_t wantEven, uint16_t wantOdd, uint32_t* even,
                         uint32_t* odd, uint8_t* taken) {
  const int32_t w = ctx.Info->Width, h = ctx.Info->Height;
  // Per bucket: bit 0 wanted on even columns, bit 1 on odd columns; in every 16-byte lane.
  alignas(64) uint8_t table[64];
  for (int b = 0; b < 16; ++b)
    for (int lane = 0; lane < 4; ++lane)
      table[16 * lane + b] = static_cast<uint8_t>(((wantEven >> b) & 1) | (((wantOdd >> b) & 1) << 1));
  const __m512i buckets = _mm512_load_si512(table);
  const __m512i columnBit = _mm512_set1_epi16(0x0201), low4 = _mm512_set1_epi8(0x0F);
  const __mmask64 evenLanes = 0x5555555555555555ull;
  uint8_t* evenTaken = taken;
  uint8_t* oddTaken = taken + w + 64;
  for (int32_t y = r; y < h; y += 2) {
    const uint8_t* row = ctx.Raw + static_cast<size_t>(y) * w;
    int32_t nEven = 0, nOdd = 0;
    for (int32_t x = 0; x < w; x += 64) {
      const __mmask64 lanes = RowLanes(x, w);
      const __m512i v = _mm512_maskz_loadu_epi8(lanes, row + x);
      const __m512i flags = _mm512_shuffle_epi8(buckets, _mm512_and_si512(_mm512_srli_epi16(v, 4), low4));
      const __mmask64 take = _mm512_test_epi8_mask(flags, columnBit) & lanes;
      if (!take) continue;
      nEven += Gather(v, take & evenLanes, evenTaken + nEven);
      nOdd += Gather(v, take & ~evenLanes, oddTaken + nOdd);
    }
    for (int32_t i = 0; i < nEven; ++i) ++even[evenTaken[i]];
    for (int32_t i = 0; i < nOdd; ++i) ++odd[oddTaken[i]];
  }
}

#ifdef __clang__
#pragma clang attribute pop
#endif
#pragma GCC pop_options
}  // namespace

bool CountBuckets(const IPContext& ctx, SiteCounts (&sites)[4]) {
  if (!HasBucketForms()) return false;
  const int32_t w = ctx.Info->Width, h = ctx.Info->Height;
  const int phase = SupportedPhase(ctx.Info->BayerPhase);
  for (SiteCounts& k : sites) k = SiteCounts{};
  for (int r = 0; r < 2 && r < h; ++r) {
    uint64_t atLeast[2][kThresholds], sums[2];
    CountRowsOfParity(ctx, r, atLeast, sums);
    BayerSite site[2];
    SitesOfRows(phase, r, site[0], site[1]);
    const uint64_t rows = static_cast<uint64_t>((h - r + 1) / 2);
    const uint64_t columns[2] = {static_cast<uint64_t>((w + 1) / 2), static_cast<uint64_t>(w / 2)};
    for (int side = 0; side < 2; ++side) {
      SiteCounts& k = sites[site[side]];
      const uint64_t* a = atLeast[side];
      k.samples = rows * columns[side];
      k.sum = sums[side];
      k.bucket[0] = static_cast<uint32_t>(k.samples - a[0]);
      for (int b = 1; b < 15; ++b) k.bucket[b] = static_cast<uint32_t>(a[b - 1] - a[b]);
      k.bucket[15] = static_cast<uint32_t>(a[14]);
      k.top[0] = static_cast<uint32_t>(a[15] - a[16]);
      k.top[1] = static_cast<uint32_t>(a[16]);
    }
  }
  return true;
}

void CountBucketLevels(const IPContext& ctx, SiteCounts (&sites)[4], const uint16_t (&wanted)[4]) {
  if (!HasBucketForms()) return;
  const int32_t w = ctx.Info->Width, h = ctx.Info->Height;
  const int phase = SupportedPhase(ctx.Info->BayerPhase);
  std::unique_ptr<uint8_t[]> taken;
  for (int r = 0; r < 2 && r < h; ++r) {
    BayerSite site[2];
    SitesOfRows(phase, r, site[0], site[1]);
    const uint16_t wantEven = wanted[site[0]] & ~sites[site[0]].exact;
    const uint16_t wantOdd = w > 1 ? wanted[site[1]] & ~sites[site[1]].exact : 0;
    if (!wantEven && !wantOdd) continue;
    if (!taken) taken.reset(new (std::nothrow) uint8_t[2 * (static_cast<size_t>(w) + 64)]);
    if (!taken) return;  // the buckets stay inexact: the caller counts whole histograms
    CountLevelsOfParity(ctx, r, wantEven, wantOdd, sites[site[0]].level, sites[site[1]].level, taken.get());
    sites[site[0]].exact |= wantEven;
    sites[site[1]].exact |= wantOdd;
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
