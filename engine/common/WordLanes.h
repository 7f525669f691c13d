// 16-bit lanes in the compilers' vector types, for row loops written once as templates on the
// lane set and inlined into a baseline and an AVX2 entry: `Lanes8` (one SSE2 register) for the
// x86-64 baseline, `Lanes16` (one AVX2 register) for the other. The compilers split vectors wider
// than the target's registers lane by lane, so each set stays at its register's width. Every
// helper is forced inline and uses no target-specific call, so it takes the instruction set of
// the function it lands in; the vector types never cross a function boundary.
#pragma once
#include <immintrin.h>

#include <array>
#include <cstdint>
#include <cstring>

#define LANES_INLINE inline __attribute__((always_inline))

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace lanes {

// The vector types of each width (a vector size may not depend on a template parameter).
template <int N>
struct LaneTypes;
template <>
struct LaneTypes<8> {
  typedef int16_t Words __attribute__((vector_size(16)));
  typedef uint16_t UWords __attribute__((vector_size(16)));
  typedef uint8_t Bytes __attribute__((vector_size(8)));
};
template <>
struct LaneTypes<16> {
  typedef int16_t Words __attribute__((vector_size(32)));
  typedef uint16_t UWords __attribute__((vector_size(32)));
  typedef uint8_t Bytes __attribute__((vector_size(16)));
};

template <int N>
struct LaneSet {
  static constexpr int kCount = N;
  using Words = typename LaneTypes<N>::Words;
  using UWords = typename LaneTypes<N>::UWords;
  using Bytes = typename LaneTypes<N>::Bytes;

  static LANES_INLINE Words Splat(int v) { return Words{} + static_cast<int16_t>(v); }
  static LANES_INLINE UWords SplatUnsigned(int v) { return UWords{} + static_cast<uint16_t>(v); }
  static LANES_INLINE Words LoadWords(const int16_t* p) {
    Words v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  static LANES_INLINE void StoreWords(int16_t* p, Words v) { std::memcpy(p, &v, sizeof v); }
  static LANES_INLINE Words LoadBytes(const uint8_t* p) {
    Bytes b;
    std::memcpy(&b, p, sizeof b);
    return __builtin_convertvector(b, Words);
  }
  // Lanes within 0..255.
  static LANES_INLINE void StoreBytes(uint8_t* p, Words v) {
    const Bytes b = __builtin_convertvector(v, Bytes);
    std::memcpy(p, &b, sizeof b);
  }
  static LANES_INLINE Words Abs(Words x) {
    const Words s = x >> 15;
    return (x ^ s) - s;
  }
  static LANES_INLINE Words Select(Words mask, Words a, Words b) { return (a & mask) | (b & ~mask); }
  static LANES_INLINE Words ClampToByte(Words v) {
    v = Select(v < Splat(0), Splat(0), v);
    return Select(v > Splat(255), Splat(255), v);
  }
  // a < b of unsigned lanes as a mask, through the signed comparison SSE2 has.
  static LANES_INLINE Words LessUnsigned(UWords a, UWords b) {
    const UWords bias = SplatUnsigned(0x8000);
    return reinterpret_cast<Words>(a ^ bias) < reinterpret_cast<Words>(b ^ bias);
  }
  // Lanes holding the even columns of a block starting at column `start`.
  static LANES_INLINE Words EvenColumns(int start) {
    Words even{};
    for (int i = 0; i < N; i += 2) even[i] = -1;
    return (start & 1) ? ~even : even;
  }
  // (a x m) >> 16 of unsigned lanes, by 128-bit halves.
  static LANES_INLINE UWords MultiplyHigh(UWords a, uint16_t m) {
    const __m128i factor = _mm_set1_epi16(static_cast<int16_t>(m));
    if constexpr (N == 8) {
      return reinterpret_cast<UWords>(_mm_mulhi_epu16(reinterpret_cast<__m128i>(a), factor));
    } else {
      static_assert(N == 16, "8 or 16 lanes");
      typedef uint16_t Half __attribute__((vector_size(16)));
      const Half lo = reinterpret_cast<Half>(
          _mm_mulhi_epu16(reinterpret_cast<__m128i>(__builtin_shufflevector(a, a, 0, 1, 2, 3, 4, 5, 6, 7)), factor));
      const Half hi = reinterpret_cast<Half>(_mm_mulhi_epu16(
          reinterpret_cast<__m128i>(__builtin_shufflevector(a, a, 8, 9, 10, 11, 12, 13, 14, 15)), factor));
      return __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    }
  }
};

namespace detail {
// pshufb masks that gather channel `channel` of 16 B, G, R pixels from input vector `input`.
constexpr std::array<uint8_t, 16> SplitMask(int input, int channel) {
  std::array<uint8_t, 16> mask{};
  for (int t = 0; t < 16; ++t) {
    const int j = 3 * t + channel;
    mask[t] = j / 16 == input ? static_cast<uint8_t>(j % 16) : 0x80;
  }
  return mask;
}
template <int Input, int Channel>
inline const uint8_t* SplitMaskData() {
  alignas(16) static constexpr std::array<uint8_t, 16> mask = SplitMask(Input, Channel);
  return mask.data();
}
template <int Channel>
__attribute__((target("ssse3"))) inline __m128i GatherChannel(__m128i v0, __m128i v1, __m128i v2) {
  auto mask = [](const uint8_t* m) { return _mm_load_si128(reinterpret_cast<const __m128i*>(m)); };
  return _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(v0, mask(SplitMaskData<0, Channel>())),
                                   _mm_shuffle_epi8(v1, mask(SplitMaskData<1, Channel>()))),
                      _mm_shuffle_epi8(v2, mask(SplitMaskData<2, Channel>())));
}
}  // namespace detail

// The B, G and R bytes of 16 interleaved pixels, a vector each (SSSE3; StoreBgr16 goes back).
__attribute__((target("ssse3"))) inline void LoadBgr16(const uint8_t* p, __m128i& b, __m128i& g, __m128i& r) {
  const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
  const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
  b = detail::GatherChannel<0>(v0, v1, v2);
  g = detail::GatherChannel<1>(v0, v1, v2);
  r = detail::GatherChannel<2>(v0, v1, v2);
}

using Lanes8 = LaneSet<8>;
using Lanes16 = LaneSet<16>;

}  // namespace lanes

#pragma GCC diagnostic pop
