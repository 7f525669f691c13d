// 64 interleaved B, G, R pixels as three byte vectors and back, and 256-entry byte tables looked
// up 64 bytes at a time, with AVX-512 byte permutes (VBMI). Forced inline, so they land in the
// AVX-512 row loops that call them.
#pragma once
#include <immintrin.h>

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#define BGR512_INLINE __attribute__((target("avx512f,avx512bw,avx512vbmi"), always_inline)) inline

namespace bgr512_detail {

// Lane i of channel c's vector is byte 3i + c of the 192: from the first two vectors where that is
// below 128 (index 3i + c), else from the third (index 3i + c - 128).
struct PickIndices {
  uint8_t pair[3][64], third[3][64];
  uint64_t fromThird[3];
  constexpr PickIndices() : pair(), third(), fromThird() {
    for (int c = 0; c < 3; ++c)
      for (int i = 0; i < 64; ++i) {
        const int at = 3 * i + c;
        pair[c][i] = static_cast<uint8_t>(at & 127);
        third[c][i] = static_cast<uint8_t>(at >= 128 ? at - 128 : 0);
        if (at >= 128) fromThird[c] |= uint64_t{1} << i;
      }
  }
};

// Byte q of output vector j is channel (64j + q) % 3 of pixel (64j + q) / 3: from the blue and
// green vectors (index pixel, + 64 for green) or else from the red one (index pixel).
struct PlaceIndices {
  uint8_t pair[3][64], red[3][64];
  uint64_t fromRed[3];
  constexpr PlaceIndices() : pair(), red(), fromRed() {
    for (int j = 0; j < 3; ++j)
      for (int q = 0; q < 64; ++q) {
        const int at = 64 * j + q, pixel = at / 3, c = at % 3;
        pair[j][q] = static_cast<uint8_t>(c == 1 ? pixel + 64 : pixel);
        red[j][q] = static_cast<uint8_t>(pixel & 63);
        if (c == 2) fromRed[j] |= uint64_t{1} << q;
      }
  }
};

inline constexpr PickIndices kPick{};
inline constexpr PlaceIndices kPlace{};

}  // namespace bgr512_detail

BGR512_INLINE void LoadBgr64(const uint8_t* in, __m512i& b, __m512i& g, __m512i& r) {
  using namespace bgr512_detail;
  const __m512i v0 = _mm512_loadu_si512(in), v1 = _mm512_loadu_si512(in + 64), v2 = _mm512_loadu_si512(in + 128);
  __m512i* out[3] = {&b, &g, &r};
  for (int c = 0; c < 3; ++c) {
    const __m512i fromPair = _mm512_permutex2var_epi8(v0, _mm512_loadu_si512(kPick.pair[c]), v1);
    *out[c] = _mm512_mask_permutexvar_epi8(fromPair, kPick.fromThird[c], _mm512_loadu_si512(kPick.third[c]), v2);
  }
}

BGR512_INLINE void StoreBgr64(uint8_t* out, __m512i b, __m512i g, __m512i r) {
  using namespace bgr512_detail;
  for (int j = 0; j < 3; ++j) {
    const __m512i fromPair = _mm512_permutex2var_epi8(b, _mm512_loadu_si512(kPlace.pair[j]), g);
    _mm512_storeu_si512(out + 64 * j, _mm512_mask_permutexvar_epi8(fromPair, kPlace.fromRed[j],
                                                                   _mm512_loadu_si512(kPlace.red[j]), r));
  }
}

// A 256-entry byte table in four vectors.
struct ByteTable512 {
  __m512i part[4];
};

BGR512_INLINE ByteTable512 LoadByteTable512(const uint8_t table[256]) {
  ByteTable512 t;
  for (int k = 0; k < 4; ++k) t.part[k] = _mm512_loadu_si512(table + 64 * k);
  return t;
}

// table[v] for each byte v: the low seven bits pick within each half, the top bit the half.
BGR512_INLINE __m512i LookUp512(const ByteTable512& t, __m512i v) {
  const __m512i low = _mm512_permutex2var_epi8(t.part[0], v, t.part[1]);
  const __m512i high = _mm512_permutex2var_epi8(t.part[2], v, t.part[3]);
  return _mm512_mask_mov_epi8(low, _mm512_movepi8_mask(v), high);
}

// The four quarters of each 128-bit lane's bytes as 32-bit lanes: quarter k, lane l holds byte
// 16 (l / 4) + 4 k + l % 4.
BGR512_INLINE void WidenQuarters512(__m512i v, __m512i out[4]) {
  const __m512i zero = _mm512_setzero_si512();
  const __m512i low = _mm512_unpacklo_epi8(v, zero), high = _mm512_unpackhi_epi8(v, zero);
  out[0] = _mm512_unpacklo_epi16(low, zero);
  out[1] = _mm512_unpackhi_epi16(low, zero);
  out[2] = _mm512_unpacklo_epi16(high, zero);
  out[3] = _mm512_unpackhi_epi16(high, zero);
}

// WidenQuarters512's inverse, each lane limited to 0-255 (from anywhere in the 16-bit range).
BGR512_INLINE __m512i NarrowQuarters512(const __m512i in[4]) {
  return _mm512_packus_epi16(_mm512_packs_epi32(in[0], in[1]), _mm512_packs_epi32(in[2], in[3]));
}

#undef BGR512_INLINE
#endif
