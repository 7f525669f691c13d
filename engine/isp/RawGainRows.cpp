/*
 * Scales one row of raw samples in place by gains held per pair of columns. From an even start, on
 * a processor with the needed extensions, the row goes first through the sixteen-sample form,
 * which hands back the index where it stopped; the scalar loop finishes from there, or does the
 * whole range otherwise. One row can pass through both, so a change to the arithmetic of one
 * belongs in the other too.
 */
#include "engine/isp/RawGainRows.h"

#include <immintrin.h>

#include "engine/isp/BgrBytesAvx512.h"
#include "engine/isp/PixelOps.h"
#include "engine/isp/RgbLanesAvx512.h"

namespace {

void RowGainsPixels(uint8_t* row, int x, int to, const RowGains& g) {
  const double half = g.rounded ? 0.5 : 0.0;
  for (; x < to; ++x) {
    if (g.onlyParity >= 0 && (x & 1) != g.onlyParity) continue;
    const double gain = (x & 1) ? g.odd[x >> 1] : g.even[x >> 1];
    const double v = g.squares ? g.squares[row[x]] : static_cast<double>(row[x]);
    // Quantising truncates, so the added half makes it round: 83 at gain 1.2 is 99.6, stored as
    // 100 with the half and 99 without.
    const uint8_t q = QuantiseByte(g.rounded ? v * gain + half : v * gain);
    row[x] = g.roots ? g.roots[q] : q;
  }
}

#if defined(__x86_64__) || defined(__i386__)
// GCC 12 takes the undefined start values inside the AVX-512 intrinsics for uninitialised reads.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// Sixteen samples a step from an even x while they fit; returns the first sample left.
__attribute__((target(RGB_LANES_TARGET))) int RowGainsAvx512(uint8_t* row, int x, int to, const RowGains& g) {
  // Indices from 8 up pick odd gains, which interleaves the two arrays into sample order: cells 0
  // to 3, then 4 to 7.
  const __m512i firstHalf = _mm512_setr_epi64(0, 8, 1, 9, 2, 10, 3, 11);
  const __m512i secondHalf = _mm512_setr_epi64(4, 12, 5, 13, 6, 14, 7, 15);
  const __m512d half = _mm512_set1_pd(0.5);
  ByteTable512 roots{};
  if (g.roots) roots = LoadByteTable512(g.roots);
  const __mmask16 changed = g.onlyParity == 1 ? 0xAAAA : 0x5555;
  for (; x + 16 <= to; x += 16) {
    const __m512i samples = _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)));
    const __m256i low = _mm512_castsi512_si256(samples), high = _mm512_extracti64x4_epi64(samples, 1);
    // Both arrays are read even when onlyParity leaves one unused, so both need entries for these
    // eight cells.
    const __m512d even = _mm512_loadu_pd(g.even + x / 2), odd = _mm512_loadu_pd(g.odd + x / 2);
    __m256i out[2];
    for (int h = 0; h < 2; ++h) {
      const __m256i s = h ? high : low;
      __m512d v = _mm512_cvtepi32_pd(s);
      if (g.squares && g.squareLaw) {
        const __m512d x = _mm512_div_pd(v, _mm512_set1_pd(255.0));
        v = _mm512_mul_pd(_mm512_mul_pd(x, x), _mm512_set1_pd(255.0));
      } else if (g.squares) {
        v = Gather8(g.squares, s);
      }
      __m512d product = _mm512_mul_pd(v, _mm512_permutex2var_pd(even, h ? secondHalf : firstHalf, odd));
      if (g.rounded) product = _mm512_add_pd(product, half);
      out[h] = QuantiseBytes8(product);
    }
    __m128i bytes = _mm512_cvtepi32_epi8(_mm512_inserti64x4(_mm512_castsi256_si512(out[0]), out[1], 1));
    if (g.roots) bytes = _mm512_castsi512_si128(LookUp512(roots, _mm512_castsi128_si512(bytes)));
    if (g.onlyParity >= 0) bytes = _mm_mask_mov_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)), changed, bytes);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), bytes);
  }
  return x;
}
#pragma GCC diagnostic pop
#endif

}  // namespace

void ApplyRowGains(uint8_t* row, int from, int to, const RowGains& gains) {
  int x = from;
#if defined(__x86_64__) || defined(__i386__)
  // An odd start would put odd samples in the lanes that take even gains.
  if ((from & 1) == 0 && HasRgbLanesAvx512()) x = RowGainsAvx512(row, from, to, gains);
#endif
  RowGainsPixels(row, x, to, gains);
}
