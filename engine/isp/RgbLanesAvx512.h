// A per-pixel computation in double run over the RGB image eight pixels a step with AVX-512: the
// image goes 64 pixels at a time through a `Pixels8`, which first looks up each pixel's table
// values one pixel at a time into its `Looked` rows (the processor's gathers take about a cycle a
// lane, plain loads several lanes a cycle), then takes the B, G and R bytes of eight pixels as
// 32-bit lanes with their slot in those rows and gives their three output bytes (0-255) the same way.
#pragma once
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "engine/isp/BgrBytesAvx512.h"
#include "platform/cpu/CpuLimit.h"

#if defined(__x86_64__) || defined(__i386__)
// The extensions these forms take beyond the byte permutes: doubles and 256-bit masked lanes.
inline bool HasRgbLanesAvx512() {
  static const bool has = __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl");
  return has && HasAvx512Vbmi();
}

#define RGB_LANES_TARGET "avx512f,avx512bw,avx512dq,avx512vl,avx512vbmi"

// GCC 12 takes the undefined start values inside the AVX-512 intrinsics for uninitialised reads.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#define RGB_LANES_AVX512 __attribute__((target(RGB_LANES_TARGET), always_inline))

namespace rgb_lanes_detail {
// Slot s of the rows holds the pixel in lane s % 16 of quarter s / 16 (WidenQuarters512's order).
struct QuarterOrder {
  uint8_t pixel[64];
  constexpr QuarterOrder() : pixel() {
    for (int s = 0; s < 64; ++s) {
      const int k = s / 16, l = s % 16;
      pixel[s] = static_cast<uint8_t>(16 * (l / 4) + 4 * k + l % 4);
    }
  }
};
inline constexpr QuarterOrder kQuarterOrder{};
}  // namespace rgb_lanes_detail

// Returns the first pixel left.
template <typename Pixels8>
__attribute__((target(RGB_LANES_TARGET))) size_t RgbLanesAvx512(uint8_t* p, size_t n, const Pixels8& pixels) {
  alignas(64) typename Pixels8::Looked looked;
  size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    uint8_t* q = p + 3 * i;
#pragma GCC unroll 64
    for (int s = 0; s < 64; ++s) pixels.Look(q + 3 * rgb_lanes_detail::kQuarterOrder.pixel[s], s, looked);
    __m512i bytes[3];
    LoadBgr64(q, bytes[0], bytes[1], bytes[2]);
    __m512i wide[3][4], out[3][4];
    for (int c = 0; c < 3; ++c) WidenQuarters512(bytes[c], wide[c]);
    for (int k = 0; k < 4; ++k) {
      __m256i half[2][3];
      for (int h = 0; h < 2; ++h) {
        __m256i in[3];
        for (int c = 0; c < 3; ++c)
          in[c] = h ? _mm512_extracti64x4_epi64(wide[c][k], 1) : _mm512_castsi512_si256(wide[c][k]);
        pixels(in[0], in[1], in[2], looked, 16 * k + 8 * h, half[h]);
      }
      for (int c = 0; c < 3; ++c) out[c][k] = _mm512_inserti64x4(_mm512_castsi256_si512(half[0][c]), half[1][c], 1);
    }
    StoreBgr64(q, NarrowQuarters512(out[0]), NarrowQuarters512(out[1]), NarrowQuarters512(out[2]));
  }
  return i;
}

// QuantiseByte of eight finite lanes.
RGB_LANES_AVX512 inline __m256i QuantiseBytes8(__m512d x) {
  return _mm512_cvttpd_epi32(_mm512_min_pd(_mm512_max_pd(x, _mm512_setzero_pd()), _mm512_set1_pd(255)));
}

// Eight lanes of a table of 256 doubles.
RGB_LANES_AVX512 inline __m512d Gather8(const double* table, __m256i index) {
  return _mm512_i32gather_pd(index, table, 8);
}

#undef RGB_LANES_AVX512
#pragma GCC diagnostic pop
#endif
