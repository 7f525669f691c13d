#include "engine/isp/WhiteBalance.h"

#include <immintrin.h>

#include "engine/common/DemosaicRows.h"
#include "engine/isp/BgrBytesAvx512.h"
#include "engine/isp/PixelOps.h"
#include "platform/cpu/CpuLimit.h"

void BuildClassTables(const LightClass* classes, int count, double rounding, ClassTables& tables) {
  tables.classes = count;
  for (int k = 0; k < count; ++k)
    for (int v = 0; v < 256; ++v) {
      tables.red[k][v] = QuantiseByte(v * classes[k].red + rounding);
      tables.blue[k][v] = QuantiseByte(v * classes[k].blue + rounding);
    }
}

int WinningClass(const ClassStats& stats, int classes, unsigned allowed) {
  int best = -1;
  for (int k = 0; k < classes; ++k) {
    if (!(allowed & (1u << k))) continue;
    if (best < 0 || stats.count[k] > stats.count[best]) best = k;
  }
  return best < 0 ? 0 : best;
}

ChannelGains Normalise(double red, double blue) {
  double m = 1.0;
  if (red < m) m = red;
  if (blue < m) m = blue;
  ChannelGains gains;
  gains.red = red / m;
  gains.green = 1.0 / m;
  gains.blue = blue / m;
  return gains;
}

void FinalGainTable(double gain, uint8_t table[256]) {
  for (int v = 0; v < 256; ++v) table[v] = QuantiseByte(v * gain);
}

void BuildGainTables(const ChannelGains& gains, GainTables& tables) {
  FinalGainTable(gains.blue, tables.blue);
  FinalGainTable(gains.green, tables.green);
  FinalGainTable(gains.red, tables.red);
}

namespace {

// Pixels from i to n - 1: each channel its table's share of the pixel's sum.
void SumPreservingPixels(uint8_t* p, size_t i, size_t n, const GainTables& t) {
  for (p += 3 * i; i < n; ++i, p += 3) {
    const int b = t.blue[p[0]], g = t.green[p[1]], r = t.red[p[2]];
    const int total = b + g + r;
    if (total <= 0) {
      p[0] = p[1] = p[2] = 0;
      continue;
    }
    const int s = p[0] + p[1] + p[2];
    // Gains below 1 (from settings) could push a byte past 255; the limit keeps it a byte.
    p[0] = ClampByte64(b * s / total);
    p[1] = ClampByte64(g * s / total);
    p[2] = ClampByte64(r * s / total);
  }
}

#if defined(__x86_64__) || defined(__i386__)
#define SUM_AVX2 __attribute__((target("avx2"), always_inline)) inline

// table[v] * s / total for eight lanes, limited to 255 and 0 where the total is 0. The products
// are below 2^18 and the totals below 2^10, so the float quotient truncates as the integer one
// does wherever it is a byte: it is never within 1 / total of the next integer, and its error
// there is below 2^-16.
SUM_AVX2 __m256i Shares8(__m256i share, __m256i s, __m256 total, __m256i none) {
  const __m256 q = _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_mullo_epi32(share, s)), total);
  const __m256i v = _mm256_cvttps_epi32(_mm256_min_ps(q, _mm256_set1_ps(255)));
  return _mm256_andnot_si256(none, v);
}

// Sixteen pixels at a time while they fit; returns the first pixel left.
__attribute__((target("avx2"))) size_t SumPreservingAvx2(uint8_t* p, size_t n, const GainTables& t) {
  alignas(32) int32_t tables[3][256];
  for (int v = 0; v < 256; ++v) {
    tables[0][v] = t.blue[v];
    tables[1][v] = t.green[v];
    tables[2][v] = t.red[v];
  }
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    uint8_t* q = p + 3 * i;
    __m128i bytes[3];
    LoadBgr16(q, bytes[0], bytes[1], bytes[2]);
    __m256i out[3][2];
    for (int half = 0; half < 2; ++half) {
      __m256i v[3], share[3];
      for (int c = 0; c < 3; ++c) {
        v[c] = _mm256_cvtepu8_epi32(half ? _mm_unpackhi_epi64(bytes[c], bytes[c]) : bytes[c]);
        share[c] = _mm256_i32gather_epi32(tables[c], v[c], 4);
      }
      const __m256i s = _mm256_add_epi32(_mm256_add_epi32(v[0], v[1]), v[2]);
      const __m256i total = _mm256_add_epi32(_mm256_add_epi32(share[0], share[1]), share[2]);
      const __m256i none = _mm256_cmpeq_epi32(total, _mm256_setzero_si256());
      const __m256 totalF = _mm256_cvtepi32_ps(total);
      for (int c = 0; c < 3; ++c) out[c][half] = Shares8(share[c], s, totalF, none);
    }
    __m128i result[3];
    for (int c = 0; c < 3; ++c) {
      const __m256i words = _mm256_permute4x64_epi64(_mm256_packus_epi32(out[c][0], out[c][1]), 0xD8);
      result[c] = _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
    }
    StoreBgr16(q, result[0], result[1], result[2]);
  }
  return i;
}

// GCC 12 takes the undefined start values inside the AVX-512 intrinsics for uninitialised reads.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#define SUM_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi")))
#define SUM_AVX512_INLINE __attribute__((target("avx512f,avx512bw,avx512vbmi"), always_inline)) inline

// The quotients of sixteen lanes: table values `share`, byte sums `s`, 1 / total in `inverse`. With
// products below 2^18 and quotients below 256 the float product is within 2^-15 of the quotient,
// whose fraction, unless it is 0, lies at least 1 / 765 from the next whole number: adding 2^-11
// before truncating gives the integer quotient.
SUM_AVX512_INLINE __m512i SharesOf16(__m512i share, __m512 s, __m512 inverse, __mmask16 some) {
  const __m512 q = _mm512_fmadd_ps(_mm512_mul_ps(_mm512_cvtepi32_ps(share), s), inverse, _mm512_set1_ps(1.0f / 2048));
  return _mm512_maskz_cvttps_epi32(some, _mm512_min_ps(q, _mm512_set1_ps(255)));
}

// 64 pixels at a time while they fit, the tables by byte permutes; returns the first pixel left.
SUM_AVX512 size_t SumPreservingAvx512(uint8_t* p, size_t n, const GainTables& t) {
  const ByteTable512 tables[3] = {LoadByteTable512(t.blue), LoadByteTable512(t.green), LoadByteTable512(t.red)};
  size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    uint8_t* q = p + 3 * i;
    __m512i bytes[3];
    LoadBgr64(q, bytes[0], bytes[1], bytes[2]);
    __m512i v[3][4], share[3][4], out[3][4];
    for (int c = 0; c < 3; ++c) {
      WidenQuarters512(bytes[c], v[c]);
      WidenQuarters512(LookUp512(tables[c], bytes[c]), share[c]);
    }
    for (int k = 0; k < 4; ++k) {
      const __m512i total = _mm512_add_epi32(_mm512_add_epi32(share[0][k], share[1][k]), share[2][k]);
      const __mmask16 some = _mm512_test_epi32_mask(total, total);
      const __m512 s = _mm512_cvtepi32_ps(_mm512_add_epi32(_mm512_add_epi32(v[0][k], v[1][k]), v[2][k]));
      // A total of 0 divides by 1 here; its lanes are masked to 0.
      const __m512 inverse = _mm512_div_ps(_mm512_set1_ps(1), _mm512_cvtepi32_ps(_mm512_max_epi32(total, _mm512_set1_epi32(1))));
      for (int c = 0; c < 3; ++c) out[c][k] = SharesOf16(share[c][k], s, inverse, some);
    }
    StoreBgr64(q, NarrowQuarters512(out[0]), NarrowQuarters512(out[1]), NarrowQuarters512(out[2]));
  }
  return i;
}
#pragma GCC diagnostic pop
#endif

}  // namespace

void ApplySumPreserving(ISPContext& ctx, const GainTables& t) {
  if (ctx.Rgb == nullptr) return;
  const size_t n = PixelCount(ctx);
  size_t i = 0;
#if defined(__x86_64__) || defined(__i386__)
  if (HasAvx512Vbmi())
    i = SumPreservingAvx512(ctx.Rgb, n, t);
  else if (HasAvx2())
    i = SumPreservingAvx2(ctx.Rgb, n, t);
#endif
  SumPreservingPixels(ctx.Rgb, i, n, t);
}

void PaintGrayDiagnostics(ISPContext& ctx, const PaintRule& rule) {
  if (ctx.Rgb == nullptr) return;
  uint8_t* p = ctx.Rgb;
  const size_t n = PixelCount(ctx);
  for (size_t i = 0; i < n; ++i, p += 3) {
    const int g = rule.green ? rule.green[p[1]] : p[1];
    const int64_t gate = rule.gateOnGreen ? 3 * g : p[0] + p[1] + p[2];
    if (!(rule.gateLow < gate && gate < rule.gateHigh)) {
      p[0] = p[1] = p[2] = 0;
      continue;
    }
    const int a = rule.tableRed[p[2]], c = rule.tableBlue[p[0]];
    if (GrayDistance(a, c, g, rule.squared) > rule.limit) {
      p[0] = 0;
      p[1] = 0;
      p[2] = 255;
    }
  }
}
