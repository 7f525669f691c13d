// Packed B, G, R pixels to and from one channel per 32-bit lane: eight pixels (24 bytes) for AVX2,
// sixteen (48 bytes) for AVX-512. The loads read a whole register (32 or 64 bytes) and the stores
// write only the pixels' bytes: masked loads and stores would make each block wait on the last
// block's store. Forced inline into row loops compiled for the same extensions.
#pragma once
#include <immintrin.h>

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
// Bytes 0, 3, 6, 9 (plus `first`) of each 128-bit lane into its four 32-bit lanes.
#define BGR_LANES_PICKS(first)                                                                                  \
  first, -1, -1, -1, first + 3, -1, -1, -1, first + 6, -1, -1, -1, first + 9, -1, -1, -1, first, -1, -1, -1, \
      first + 3, -1, -1, -1, first + 6, -1, -1, -1, first + 9, -1, -1, -1
// The low three bytes of each 32-bit lane packed at the bottom of its 128-bit lane.
#define BGR_LANES_PACK \
  0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1

#define BGR_LANES_AVX2 __attribute__((target("avx2"), always_inline)) inline
#define BGR_LANES_AVX512 __attribute__((target("avx2,avx512f,avx512bw"), always_inline)) inline

// rgb[0..2] = R, G, B of pixels px[0..7]; 32 bytes are read.
BGR_LANES_AVX2 void LoadBgr8(const uint8_t* px, __m256i rgb[3]) {
  const __m256i raw = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(px));
  const __m256i spread = _mm256_permutevar8x32_epi32(raw, _mm256_setr_epi32(0, 1, 2, 0, 3, 4, 5, 0));
  rgb[0] = _mm256_shuffle_epi8(spread, _mm256_setr_epi8(BGR_LANES_PICKS(2)));
  rgb[1] = _mm256_shuffle_epi8(spread, _mm256_setr_epi8(BGR_LANES_PICKS(1)));
  rgb[2] = _mm256_shuffle_epi8(spread, _mm256_setr_epi8(BGR_LANES_PICKS(0)));
}

// Bytes 0..255 in rgb[0..2] (R, G, B) into px[0..7]; 24 bytes are written.
BGR_LANES_AVX2 void StoreBgr8(const __m256i rgb[3], uint8_t* px) {
  const __m256i packed = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(rgb[0], 16), _mm256_slli_epi32(rgb[1], 8)), rgb[2]);
  const __m256i bytes = _mm256_shuffle_epi8(packed, _mm256_setr_epi8(BGR_LANES_PACK));
  const __m256i joined = _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 0, 0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(px), _mm256_castsi256_si128(joined));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(px + 16), _mm256_extracti128_si256(joined, 1));
}

BGR_LANES_AVX512 __m512i BgrLanesBoth(__m256i half) { return _mm512_inserti64x4(_mm512_castsi256_si512(half), half, 1); }

// rgb[0..2] = R, G, B of pixels px[0..15]; 64 bytes are read.
BGR_LANES_AVX512 void LoadBgr16(const uint8_t* px, __m512i rgb[3]) {
  const __m512i raw = _mm512_loadu_si512(px);
  const __m512i spread =
      _mm512_permutexvar_epi32(_mm512_setr_epi32(0, 1, 2, 0, 3, 4, 5, 0, 6, 7, 8, 0, 9, 10, 11, 0), raw);
  rgb[0] = _mm512_shuffle_epi8(spread, BgrLanesBoth(_mm256_setr_epi8(BGR_LANES_PICKS(2))));
  rgb[1] = _mm512_shuffle_epi8(spread, BgrLanesBoth(_mm256_setr_epi8(BGR_LANES_PICKS(1))));
  rgb[2] = _mm512_shuffle_epi8(spread, BgrLanesBoth(_mm256_setr_epi8(BGR_LANES_PICKS(0))));
}

// Bytes 0..255 in rgb[0..2] (R, G, B) into px[0..15]; 48 bytes are written.
BGR_LANES_AVX512 void StoreBgr16(const __m512i rgb[3], uint8_t* px) {
  const __m512i packed = _mm512_or_si512(_mm512_or_si512(_mm512_slli_epi32(rgb[0], 16), _mm512_slli_epi32(rgb[1], 8)), rgb[2]);
  const __m512i bytes = _mm512_shuffle_epi8(packed, BgrLanesBoth(_mm256_setr_epi8(BGR_LANES_PACK)));
  const __m512i joined =
      _mm512_permutexvar_epi32(_mm512_setr_epi32(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 0, 0, 0, 0), bytes);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(px), _mm512_castsi512_si256(joined));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(px + 32), _mm512_extracti32x4_epi32(joined, 2));
}
#endif

// Every pixel of px[0..n) through block(pixels) `block` at a time; the last few, whose whole
// register would reach past the image, through a copy.
template <size_t block, typename Block>
__attribute__((always_inline)) inline void ForBgrBlocks(uint8_t* px, size_t n, Block run) {
  size_t p = 0;
  for (; 3 * p + 4 * block <= 3 * n; p += block) run(px + 3 * p);
  for (; p < n; p += block) {
    const size_t count = n - p < block ? n - p : block;
    uint8_t tail[4 * block] = {};
    for (size_t i = 0; i < 3 * count; ++i) tail[i] = px[3 * p + i];
    run(tail);
    for (size_t i = 0; i < 3 * count; ++i) px[3 * p + i] = tail[i];
  }
}
