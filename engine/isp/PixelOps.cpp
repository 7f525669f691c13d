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
  if (HasAvx512Vbmi()) i = MapBytesAvx512(p, n, table);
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
