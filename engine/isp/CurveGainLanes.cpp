#include "engine/isp/CurveGainLanes.h"

#include <immintrin.h>

#include "engine/common/StoreBgr16.h"
#include "engine/isp/RgbLanesAvx512.h"
#include "platform/cpu/CpuLimit.h"

#if defined(__x86_64__) || defined(__i386__)
namespace {

// 64 pixels a step: each channel's curve code of its gained value by byte permutes (its low and
// high byte, 10 bits in all), taken to the byte scale as CurveCodeToByte does; the curve values of
// the byte sum and of the gained sum by plain loads into rows of 64, their indices summed in lanes.
struct CurveRows {
  double value[3][64];                // lb, lg, lr
  int32_t y1[64], index[64], y2[64];  // index: the byte sum's, then the gained sum's curve index
};

// GCC 12 takes the undefined start values inside the AVX-512 intrinsics for uninitialised reads.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
// Returns the first pixel left.
__attribute__((target(RGB_LANES_TARGET))) size_t CurveGainsAvx512(uint8_t* p, size_t n, const CurveGainTables& t) {
  ByteTable512 low[3], high[3];
  for (int c = 0; c < 3; ++c) {
    low[c] = LoadByteTable512(t.codeLow[c]);
    high[c] = LoadByteTable512(t.codeHigh[c]);
  }
  const __m512d scaleHigh = _mm512_set1_pd(CurveCodeToByte::High()), scaleLow = _mm512_set1_pd(CurveCodeToByte::Low());
  alignas(64) CurveRows rows;
  size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    uint8_t* q = p + 3 * i;
    __m512i bytes[3];
    LoadBgr64(q, bytes[0], bytes[1], bytes[2]);
    {
      __m512i wide[3][4];
      for (int c = 0; c < 3; ++c) WidenQuarters512(bytes[c], wide[c]);
      for (int k = 0; k < 4; ++k)
        _mm512_store_si512(
            rows.index + 16 * k,
            _mm512_add_epi32(_mm512_add_epi32(wide[2][k], _mm512_add_epi32(wide[1][k], wide[1][k])), wide[0][k]));
    }
#pragma GCC unroll 64
    for (int s = 0; s < 64; ++s) rows.y1[s] = t.ofByteSum[rows.index[s]];
    __m512i words[3][2];
    for (int c = 0; c < 3; ++c) {
      const __m512i lo = LookUp512(low[c], bytes[c]), hi = LookUp512(high[c], bytes[c]);
      words[c][0] = _mm512_unpacklo_epi8(lo, hi);
      words[c][1] = _mm512_unpackhi_epi8(lo, hi);
    }
    // WidenQuarters512's order, the codes whole; the gained sum's index from the values at hand.
    for (int k = 0; k < 4; ++k) {
      __m512i code[3];
      for (int c = 0; c < 3; ++c)
        code[c] = k % 2 ? _mm512_unpackhi_epi16(words[c][k / 2], _mm512_setzero_si512())
                        : _mm512_unpacklo_epi16(words[c][k / 2], _mm512_setzero_si512());
      for (int h = 0; h < 2; ++h) {
        const int slot = 16 * k + 8 * h;
        __m512d value[3];
        for (int c = 0; c < 3; ++c) {
          const __m512d x =
              _mm512_cvtepi32_pd(h ? _mm512_extracti64x4_epi64(code[c], 1) : _mm512_castsi512_si256(code[c]));
          value[c] = _mm512_fmadd_pd(x, scaleHigh, _mm512_mul_pd(x, scaleLow));
          _mm512_store_pd(rows.value[c] + slot, value[c]);
        }
        const __m512d sum = _mm512_add_pd(_mm512_add_pd(value[2], _mm512_add_pd(value[1], value[1])), value[0]);
        const __m512d at = _mm512_add_pd(_mm512_mul_pd(sum, _mm512_set1_pd(kLumaSumToCurve)), _mm512_set1_pd(0.5));
        // Values within 0-255 each: the sum's index is within 0-1023 without limits.
        _mm256_store_si256(reinterpret_cast<__m256i*>(rows.index + slot), _mm512_cvttpd_epi32(at));
      }
    }
#pragma GCC unroll 64
    for (int slot = 0; slot < 64; ++slot) rows.y2[slot] = t.curve[rows.index[slot]];
    __m512i out[3][4];
    for (int k = 0; k < 4; ++k) {
      __m256i half[2][3];
      for (int h = 0; h < 2; ++h) {
        const int slot = 16 * k + 8 * h;
        const __m256i y1 = _mm256_load_si256(reinterpret_cast<const __m256i*>(rows.y1 + slot));
        const __m256i y2 = _mm256_load_si256(reinterpret_cast<const __m256i*>(rows.y2 + slot));
        const __mmask8 keep =
            _mm256_cmpgt_epi32_mask(y1, _mm256_setzero_si256()) & _mm256_cmpgt_epi32_mask(y2, _mm256_setzero_si256());
        // Lanes not kept may hold 0 / 0: the masked conversions never read them.
        const __m512d f = _mm512_div_pd(_mm512_cvtepi32_pd(y1), _mm512_cvtepi32_pd(y2));
        // f (at most 2^10) times a value within 0-255 plus a half: positive, far inside the 32-bit
        // range, and the saturating packs limit it to 255.
        for (int c = 0; c < 3; ++c)
          half[h][c] = _mm512_maskz_cvttpd_epi32(
              keep, _mm512_add_pd(_mm512_mul_pd(f, _mm512_load_pd(rows.value[c] + slot)), _mm512_set1_pd(0.5)));
      }
      for (int c = 0; c < 3; ++c) out[c][k] = _mm512_inserti64x4(_mm512_castsi256_si512(half[0][c]), half[1][c], 1);
    }
    StoreBgr64(q, NarrowQuarters512(out[0]), NarrowQuarters512(out[1]), NarrowQuarters512(out[2]));
  }
  return i;
}
#pragma GCC diagnostic pop

// 16 pixels a step, four a double lane: the gained values and the curve values by plain loads
// straight into the lanes (through memory, halves written apart would be read back whole).
__attribute__((target("avx2"))) size_t CurveGainsAvx2(uint8_t* p, size_t n, const CurveGainTables& t) {
  const double *lb = t.value[0], *lg = t.value[1], *lr = t.value[2];
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    uint8_t* q = p + 3 * i;
    __m128i out[3][4];
    for (int s = 0; s < 16; s += 4) {
      const uint8_t* x = q + 3 * s;
      const auto four = [&](const double* table, int c) __attribute__((target("avx2"), always_inline)) {
        return _mm256_setr_pd(table[x[c]], table[x[3 + c]], table[x[6 + c]], table[x[9 + c]]);
      };
      const __m256d vb = four(lb, 0), vg = four(lg, 1), vr = four(lr, 2);
      const auto byteSum = [&](int k) { return t.ofByteSum[x[3 * k + 2] + 2 * x[3 * k + 1] + x[3 * k]]; };
      const __m128i y1 = _mm_setr_epi32(byteSum(0), byteSum(1), byteSum(2), byteSum(3));
      const __m256d sum = _mm256_add_pd(_mm256_add_pd(vr, _mm256_add_pd(vg, vg)), vb);
      const __m256d at = _mm256_add_pd(_mm256_mul_pd(sum, _mm256_set1_pd(kLumaSumToCurve)), _mm256_set1_pd(0.5));
      // Values within 0-255 each: the sum's index is within 0-1023 without limits.
      alignas(16) int32_t index[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(index), _mm256_cvttpd_epi32(at));
      const __m128i y2 = _mm_setr_epi32(t.curve[index[0]], t.curve[index[1]], t.curve[index[2]], t.curve[index[3]]);
      const __m128i keep =
          _mm_and_si128(_mm_cmpgt_epi32(y1, _mm_setzero_si128()), _mm_cmpgt_epi32(y2, _mm_setzero_si128()));
      // Lanes not kept (0 / 0 among them) are cleared after the conversions.
      const __m256d f = _mm256_div_pd(_mm256_cvtepi32_pd(y1), _mm256_cvtepi32_pd(y2));
      const __m256d values[3] = {vb, vg, vr};
      // Kept lanes are positive and far inside the 32-bit range; the packs limit them to 255.
      for (int c = 0; c < 3; ++c)
        out[c][s / 4] =
            _mm_and_si128(keep, _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(f, values[c]), _mm256_set1_pd(0.5))));
    }
    __m128i packed[3];
    for (int c = 0; c < 3; ++c)
      packed[c] = _mm_packus_epi16(_mm_packs_epi32(out[c][0], out[c][1]), _mm_packs_epi32(out[c][2], out[c][3]));
    StoreBgr16(q, packed[0], packed[1], packed[2]);
  }
  return i;
}

}  // namespace
#endif

size_t CurveGains(uint8_t* p, size_t n, const CurveGainTables& t) {
#if defined(__x86_64__) || defined(__i386__)
  if (t.codesFit && HasRgbLanesAvx512()) return CurveGainsAvx512(p, n, t);
  if (HasAvx2()) return CurveGainsAvx2(p, n, t);
#endif
  (void)p;
  (void)n;
  (void)t;
  return 0;
}
