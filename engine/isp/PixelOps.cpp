#include "engine/isp/PixelOps.h"

#include <immintrin.h>

#include "engine/isp/BgrBytesAvx512.h"
#include "platform/cpu/CpuLimit.h"

namespace {

#if defined(__x86_64__) || defined(__i386__)
// 64 bytes a step while they fit; returns the first byte left.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) size_t MapBytesAvx512(uint8_t* p, size_t n,
                                                                              const uint8_t table[256]) {
  const ByteTable512 t = LoadByteTable512(table);
  size_t i = 0;
  for (; i + 64 <= n; i += 64) _mm512_storeu_si512(p + i, LookUp512(t, _mm512_loadu_si512(p + i)));
  return i;
}

// 32 bytes a step while they fit; returns the first byte left. Each half of the table (bytes below
// 128, and above with the top bit flipped) in 8 pieces of 16: adding 0x70 - 16j, saturating, leaves a
// byte below 0x80 (where the shuffle reads entry byte % 16 instead of giving 0) exactly when its
// row of 16 is j or less. So piece j holds rows j and j + 1 xored, the last row alone, and the
// pieces a byte reaches xor to its own row.
__attribute__((target("avx2"))) size_t MapBytesAvx2(uint8_t* p, size_t n, const uint8_t table[256]) {
  alignas(32) uint8_t pieces[16][32];
  for (int k = 0; k < 16; ++k)
    for (int e = 0; e < 16; ++e) {
      const bool lastOfHalf = (k & 7) == 7;
      pieces[k][e] = pieces[k][e + 16] = table[16 * k + e] ^ (lastOfHalf ? 0 : table[16 * (k + 1) + e]);
    }
  __m256i piece[16], offset[7];
  for (int k = 0; k < 16; ++k) piece[k] = _mm256_load_si256(reinterpret_cast<const __m256i*>(pieces[k]));
  for (int j = 0; j < 7; ++j) offset[j] = _mm256_set1_epi8(static_cast<char>(0x70 - 16 * j));
  const __m256i topBit = _mm256_set1_epi8(static_cast<char>(0x80));
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    const __m256i high = _mm256_xor_si256(low, topBit);
    __m256i outLow = _mm256_shuffle_epi8(piece[7], low), outHigh = _mm256_shuffle_epi8(piece[15], high);
    for (int j = 0; j < 7; ++j) {
      outLow = _mm256_xor_si256(outLow, _mm256_shuffle_epi8(piece[j], _mm256_adds_epu8(low, offset[j])));
      outHigh = _mm256_xor_si256(outHigh, _mm256_shuffle_epi8(piece[8 + j], _mm256_adds_epu8(high, offset[j])));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i), _mm256_or_si256(outLow, outHigh));
  }
  return i;
}

// 64 pixels a step while they fit; returns the first pixel left.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) size_t MapChannelsAvx512(uint8_t* p, size_t n,
                                                                                 const uint8_t* const tables[3]) {
  const ByteTable512 t[3] = {LoadByteTable512(tables[0]), LoadByteTable512(tables[1]), LoadByteTable512(tables[2])};
  size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    __m512i b, g, r;
    LoadBgr64(p + 3 * i, b, g, r);
    StoreBgr64(p + 3 * i, LookUp512(t[0], b), LookUp512(t[1], g), LookUp512(t[2], r));
  }
  return i;
}

// B, G and R of 64 pixels a step into their planes while they fit; returns the first pixel left.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) size_t SplitPlanesAvx512(const uint8_t* bgr, size_t n,
                                                                                 uint8_t* const planes[3]) {
  size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    __m512i b, g, r;
    LoadBgr64(bgr + 3 * i, b, g, r);
    _mm512_storeu_si512(planes[0] + i, b);
    _mm512_storeu_si512(planes[1] + i, g);
    _mm512_storeu_si512(planes[2] + i, r);
  }
  return i;
}
#endif

}  // namespace

void SplitPlanes(const uint8_t* bgr, size_t n, uint8_t* const planes[3]) {
  size_t i = 0;
#if defined(__x86_64__) || defined(__i386__)
  if (HasAvx512Vbmi()) i = SplitPlanesAvx512(bgr, n, planes);
#endif
  for (; i < n; ++i)
    for (int c = 0; c < 3; ++c) planes[c][i] = bgr[3 * i + c];
}

void MapBytes(uint8_t* p, size_t n, const uint8_t table[256]) {
  size_t i = 0;
#if defined(__x86_64__) || defined(__i386__)
  if (HasAvx512Vbmi())
    i = MapBytesAvx512(p, n, table);
  else if (HasAvx2())
    i = MapBytesAvx2(p, n, table);
#endif
  for (; i < n; ++i) p[i] = table[p[i]];
}

void MapImageBytes(ISPContext& ctx, const uint8_t table[256]) {
  if (ctx.Rgb != nullptr) MapBytes(ctx.Rgb, PixelCount(ctx) * 3, table);
}

void MapImageChannels(ISPContext& ctx, const uint8_t blue[256], const uint8_t green[256],
                      const uint8_t red[256]) {
  if (ctx.Rgb == nullptr) return;
  const size_t n = PixelCount(ctx);
  size_t i = 0;
#if defined(__x86_64__) || defined(__i386__)
  const uint8_t* const tables[3] = {blue, green, red};
  if (HasAvx512Vbmi()) i = MapChannelsAvx512(ctx.Rgb, n, tables);
#endif
  for (uint8_t* p = ctx.Rgb + 3 * i; i < n; ++i, p += 3) {
    p[0] = blue[p[0]];
    p[1] = green[p[1]];
    p[2] = red[p[2]];
  }
}

void SubtractionTable(int64_t k, uint8_t table[256]) {
  for (int j = 0; j < 256; ++j) table[j] = j > k ? ClampByte64(j - k) : 0;
}
