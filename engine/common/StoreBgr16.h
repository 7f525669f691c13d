// 16 pixels' B, G and R bytes (a vector each) interleaved into 48 bytes at p, the way back from
// WordLanes.h's LoadBgr16, and 8 pixels into 24 bytes. Forced inline under SSSE3, so they land in
// the SSSE3, AVX2 or AVX-512 loops that call them.
#pragma once
#include <immintrin.h>

#include <array>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
namespace bgr16 {
// pshufb masks that put channel `channel` of 16 pixels in its bytes of output vector `output`.
constexpr std::array<uint8_t, 16> MergeMask(int output, int channel) {
  std::array<uint8_t, 16> mask{};
  for (int t = 0; t < 16; ++t) {
    const int j = 16 * output + t;
    mask[t] = j % 3 == channel ? static_cast<uint8_t>(j / 3) : 0x80;
  }
  return mask;
}
template <int Output, int Channel>
inline const uint8_t* MergeMaskData() {
  alignas(16) static constexpr std::array<uint8_t, 16> mask = MergeMask(Output, Channel);
  return mask.data();
}
template <int Output>
__attribute__((target("ssse3"), always_inline)) inline __m128i Merge(__m128i b, __m128i g, __m128i r) {
  auto mask = [](const uint8_t* m) { return _mm_load_si128(reinterpret_cast<const __m128i*>(m)); };
  return _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(b, mask(MergeMaskData<Output, 0>())),
                                   _mm_shuffle_epi8(g, mask(MergeMaskData<Output, 1>()))),
                      _mm_shuffle_epi8(r, mask(MergeMaskData<Output, 2>())));
}
}  // namespace bgr16

__attribute__((target("ssse3"), always_inline)) inline void StoreBgr16(uint8_t* p, __m128i b, __m128i g, __m128i r) {
  __m128i* out = reinterpret_cast<__m128i*>(p);
  _mm_storeu_si128(out, bgr16::Merge<0>(b, g, r));
  _mm_storeu_si128(out + 1, bgr16::Merge<1>(b, g, r));
  _mm_storeu_si128(out + 2, bgr16::Merge<2>(b, g, r));
}
// 8 pixels' B, G and R bytes (the low 8 of each vector) interleaved into 24 bytes at p.
__attribute__((target("ssse3"), always_inline)) inline void StoreBgr8(uint8_t* p, __m128i b, __m128i g, __m128i r) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), bgr16::Merge<0>(b, g, r));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 16), bgr16::Merge<1>(b, g, r));
}
#endif
