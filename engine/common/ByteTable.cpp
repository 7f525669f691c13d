/*
 * Translates a buffer in place; MapBytes checks HasAvx512Vbmi on every call, so the AVX-512 code
 * runs only behind that test and the plain loop serves otherwise.
 */
#include "engine/common/ByteTable.h"

#include <immintrin.h>

#include "platform/cpu/CpuLimit.h"

namespace {

#if defined(__x86_64__) || defined(__i386__)
#define BYTE_TABLE_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// The table in four registers; bit 7 of each byte picks the upper pair.
BYTE_TABLE_AVX512 __attribute__((always_inline)) inline __m512i Map64(const __m512i t[4], __m512i idx) {
  // Each permute reads only index bits 0-6, so both halves are looked up and the mask chooses: 200
  // takes entry 72 of the upper pair, table[200].
  return _mm512_mask_mov_epi8(_mm512_permutex2var_epi8(t[0], idx, t[1]), _mm512_movepi8_mask(idx),
                              _mm512_permutex2var_epi8(t[2], idx, t[3]));
}

BYTE_TABLE_AVX512 void MapBytesAvx512(const uint8_t* table, uint8_t* data, size_t n) {
  __m512i t[4];
  for (int k = 0; k < 4; ++k) t[k] = _mm512_loadu_si512(table + 64 * k);
  size_t i = 0;
  for (; i + 64 <= n; i += 64) _mm512_storeu_si512(data + i, Map64(t, _mm512_loadu_si512(data + i)));
  if (i < n) {  // the last part block: only its bytes are read and written
    // Here n - i is 1 to 63, so the shift stays below 64 bits; 3 leftover bytes give mask 0b111.
    const __mmask64 lanes = (__mmask64{1} << (n - i)) - 1;
    _mm512_mask_storeu_epi8(data + i, lanes, Map64(t, _mm512_maskz_loadu_epi8(lanes, data + i)));
  }
}
#endif

}  // namespace

void MapBytesReference(const uint8_t table[256], uint8_t* data, size_t n) {
  for (size_t i = 0; i < n; ++i) data[i] = table[data[i]];
}

void MapBytes(const uint8_t table[256], uint8_t* data, size_t n) {
#if defined(__x86_64__) || defined(__i386__)
  if (HasAvx512Vbmi()) return MapBytesAvx512(table, data, n);
#endif
  MapBytesReference(table, data, n);
}
