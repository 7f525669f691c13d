/*
 * Counts or sums the luma of an RGB24 image after each byte has passed through a 256-entry table,
 * and derives means and percentile levels from the counts. The domains differ only in that table:
 * each histogram variant builds its own and hands it to one shared counting routine. That routine
 * and the sum take 64 pixels at a time where the CPU allows and finish the rest in scalar code
 * with the same integer formula, so both paths agree. The level searches work on finished counts
 * and a threshold computed separately from the pixel count.
 */
#include "engine/isp/LumaHistograms.h"

#include <immintrin.h>

#include <cmath>
#include <cstring>

#include "engine/isp/BgrBytesAvx512.h"
#include "engine/isp/PixelOps.h"
#include "engine/isp/ToneTables.h"
#include "platform/cpu/CpuLimit.h"

namespace {

#if defined(__x86_64__) || defined(__i386__)
// Lets these functions use the AVX-512 instructions whatever the build's baseline is, so a caller
// must test the CPU before entering them.
#define LUMA_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// The lumas (map[b] + 2 map[g] + map[r]) / 4 of the 64 pixels at p, in their order.
LUMA_AVX512 __attribute__((always_inline)) inline __m512i Lumas64(const uint8_t* p, const ByteTable512& t) {
  const __m512i zero = _mm512_setzero_si512();
  __m512i b, g, r;
  LoadBgr64(p, b, g, r);
  b = LookUp512(t, b);
  g = LookUp512(t, g);
  r = LookUp512(t, r);
  // The intrinsics are inline-only: spelled out, not passed by address, or an unoptimised build
  // would call functions that do not exist.
  const __m512i gLow = _mm512_unpacklo_epi8(g, zero);
  const __m512i gHigh = _mm512_unpackhi_epi8(g, zero);
  // The sum reaches 4 x 255 = 1020, hence the 16-bit lanes. After the shift it is at most 255, so
  // the final pack never saturates, and packing undoes the interleaving of the unpacks, which
  // keeps the pixel order.
  const __m512i low = _mm512_srli_epi16(
      _mm512_add_epi16(_mm512_add_epi16(_mm512_unpacklo_epi8(b, zero), _mm512_add_epi16(gLow, gLow)),
                       _mm512_unpacklo_epi8(r, zero)),
      2);
  const __m512i high = _mm512_srli_epi16(
      _mm512_add_epi16(_mm512_add_epi16(_mm512_unpackhi_epi8(b, zero), _mm512_add_epi16(gHigh, gHigh)),
                       _mm512_unpackhi_epi8(r, zero)),
      2);
  return _mm512_packus_epi16(low, high);
}

// The lumas of 64 pixels a step while they fit, counted from a row of 64 into four sets of
// counters in turn; returns the first pixel left.
LUMA_AVX512 size_t LumaCountsAvx512(const uint8_t* p, size_t n, const uint8_t map[256], uint32_t (*sets)[256]) {
  const ByteTable512 t = LoadByteTable512(map);
  alignas(64) uint8_t luma[64];
  size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    _mm512_store_si512(luma, Lumas64(p + 3 * i, t));
    for (int k = 0; k < 64; k += 4) {
      ++sets[0][luma[k]];
      ++sets[1][luma[k + 1]];
      ++sets[2][luma[k + 2]];
      ++sets[3][luma[k + 3]];
    }
  }
  return i;
}

// The sum of the lumas of 64 pixels a step while they fit, added to `sum`; returns the first
// pixel left.
LUMA_AVX512 size_t LumaSumAvx512(const uint8_t* p, size_t n, const uint8_t map[256], uint64_t& sum) {
  const ByteTable512 t = LoadByteTable512(map);
  __m512i sums = _mm512_setzero_si512();
  size_t i = 0;
  // The difference against zero adds up each group of eight lumas into a 64-bit lane, at most 2040
  // a step, so the lanes cannot overflow on a real image.
  for (; i + 64 <= n; i += 64) sums = _mm512_add_epi64(sums, _mm512_sad_epu8(Lumas64(p + 3 * i, t), _mm512_setzero_si512()));
  alignas(64) uint64_t lanes[8];
  _mm512_store_si512(lanes, sums);
  for (uint64_t lane : lanes) sum += lane;
  return i;
}
#undef LUMA_AVX512
#endif

}  // namespace

void MappedLumaHistogram(const ISPContext& ctx, const uint8_t map[256], LumaCounts counts) {
  // Cleared before the null test, so a missing image yields an empty histogram rather than stale
  // counts.
  std::memset(counts, 0, sizeof(LumaCounts));
  if (ctx.Rgb == nullptr) return;
  // Several sets of counters cut the stalls when neighbouring pixels share a level.
  uint32_t second[256] = {};
  const size_t n = PixelCount(ctx);
  size_t i = 0;
#if defined(__x86_64__) || defined(__i386__)
  if (HasAvx512Vbmi()) {
    uint32_t sets[4][256] = {};
    i = LumaCountsAvx512(ctx.Rgb, n, map, sets);
    // A plain assignment is enough because counts is still all zero here; the scalar loop below
    // adds to it.
    for (int level = 0; level < 256; ++level) counts[level] = sets[0][level] + sets[1][level] + sets[2][level] + sets[3][level];
  }
#endif
  const uint8_t* p = ctx.Rgb + 3 * i;
  for (; i + 1 < n; i += 2, p += 6) {
    ++counts[(map[p[0]] + 2 * map[p[1]] + map[p[2]]) >> 2];
    ++second[(map[p[3]] + 2 * map[p[4]] + map[p[5]]) >> 2];
  }
  // The pair loop leaves one pixel when the remainder is odd, and p already points at it.
  if (i < n) ++counts[(map[p[0]] + 2 * map[p[1]] + map[p[2]]) >> 2];
  for (int level = 0; level < 256; ++level) counts[level] += second[level];
}

uint64_t MappedLumaSum(const ISPContext& ctx, const uint8_t map[256]) {
  if (ctx.Rgb == nullptr) return 0;
  const size_t n = PixelCount(ctx);
  uint64_t sum = 0;
  size_t i = 0;
#if defined(__x86_64__) || defined(__i386__)
  if (HasAvx512Vbmi()) i = LumaSumAvx512(ctx.Rgb, n, map, sum);
#endif
  for (const uint8_t* p = ctx.Rgb + 3 * i; i < n; ++i, p += 3) sum += (map[p[0]] + 2 * map[p[1]] + map[p[2]]) >> 2;
  return sum;
}

void LumaHistogram(const ISPContext& ctx, LumaCounts counts) {
  uint8_t identity[256];
  for (int i = 0; i < 256; ++i) identity[i] = static_cast<uint8_t>(i);
  MappedLumaHistogram(ctx, identity, counts);
}

void SquaredLumaHistogram(const ISPContext& ctx, LumaCounts counts) {
  uint8_t sq[256];
  SquareTable(sq);
  MappedLumaHistogram(ctx, sq, counts);
}

void CurveByteTable(const int32_t* curveBLow, const int32_t* curveBHigh, uint8_t table[256]) {
  for (int i = 0; i < 256; ++i) {
    // Adding 0.5 before the cast rounds to the nearest curve index: byte 100 is 401.2 on the 1023
    // scale and reads entry 401.
    const int j = static_cast<int>(i * kByteToCurve + 0.5);
    table[i] = QuantiseByte(CurveBAt(curveBLow, curveBHigh, j) * kCurveToByte + 0.5);
  }
}

void CurveLumaHistogram(const ISPContext& ctx, const int32_t* curveBLow, const int32_t* curveBHigh,
                        LumaCounts counts) {
  uint8_t g[256];
  CurveByteTable(curveBLow, curveBHigh, g);
  MappedLumaHistogram(ctx, g, counts);
}

void Rec709SquaredLumaHistogram(const ISPContext& ctx, LumaCounts counts) {
  uint8_t sq[256], rec[256], g[256];
  SquareTable(sq);
  Rec709Table(rec);
  // Composing the tables first costs one lookup per byte. The square is already a byte when it is
  // encoded, so inputs sharing a square also share a result.
  for (int i = 0; i < 256; ++i) g[i] = rec[sq[i]];
  MappedLumaHistogram(ctx, g, counts);
}

int32_t HistogramMean(const LumaCounts counts) {
  uint64_t weighted = 0, total = 0;
  for (int level = 0; level < 256; ++level) {
    // A 32-bit sum would wrap once about 16.8 million pixels sit at level 255.
    weighted += static_cast<uint64_t>(level) * counts[level];
    total += counts[level];
  }
  return total == 0 ? 0 : static_cast<int32_t>(weighted / total);
}

int32_t LumaMean(const ISPContext& ctx) {
  LumaCounts counts;
  LumaHistogram(ctx, counts);
  return HistogramMean(counts);
}

int32_t SquaredLumaMean(const ISPContext& ctx) {
  LumaCounts counts;
  SquaredLumaHistogram(ctx, counts);
  return HistogramMean(counts);
}

double LevelThreshold(const ISPContext& ctx, double share) {
  return std::trunc(static_cast<double>(PixelCount(ctx)) * share);
}

bool DarkLevel(const LumaCounts counts, double threshold, int& level) {
  uint64_t sum = 0;
  for (int l = 0; l < 256; ++l) {
    sum += counts[l];
    // The comparison is strict: with 5 pixels at level 0, 10 at level 1 and a threshold of 5, the
    // answer is level 1. A threshold of 0 finds the darkest occupied level.
    if (static_cast<double>(sum) > threshold) {
      level = l;
      return true;
    }
  }
  return false;
}

// The count restarts from the top, so the threshold here is the number of brightest pixels to pass
// over, not a position counted from the dark end.
bool BrightLevel(const LumaCounts counts, double threshold, int& level) {
  uint64_t sum = 0;
  for (int l = 255; l >= 0; --l) {
    sum += counts[l];
    if (static_cast<double>(sum) > threshold) {
      level = l;
      return true;
    }
  }
  return false;
}
