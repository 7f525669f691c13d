// The luma and colour-difference split and merge 16 pixels a step, the doubles in lanes in the
// pixel forms' order. Included once per instruction set by engine/common/ForEachTarget.h; the
// baseline's instance leaves every pixel to the pixel forms (it has no byte shuffles).
#include "engine/common/DoubleLanes.h"

// Turns blocks of 16 B, G, R pixels into a luma byte and two 16-bit differences, R - Y and B - Y,
// and back. Split widens the bytes to doubles, forms the luma, limits and truncates it, then
// subtracts it from red and blue. Merge adds the luma back to the differences and solves the luma
// sum for green. Both return how many pixels they did, and the caller must finish the rest from
// there.
template <int kBytes>
struct LumaColourDiffLanes {
  using L = lanes::DoubleLanes<(kBytes >= 32 ? kBytes : 32) / 8>;
  using R = typename L::Reals;
  // Widen and the loops over parts rely on N being 4 or 8, so a block is 16 / 4 = 4 or 16 / 8 = 2
  // vectors.
  static constexpr int N = L::kCount;

  // Bytes 0 .. 15 of v as 16 / N real vectors (the compilers widen a byte vector lane by lane).
  static DOUBLE_LANES_INLINE void Widen(__m128i v, R (&out)[16 / N]) {
    // Bytes are widened without sign, so 200 stays 200; the casts only change the vector's type,
    // not its bits.
    if constexpr (N == 8) {
      out[0] = reinterpret_cast<R>(_mm512_cvtepi32_pd(_mm256_cvtepu8_epi32(v)));
      out[1] = reinterpret_cast<R>(_mm512_cvtepi32_pd(_mm256_cvtepu8_epi32(_mm_unpackhi_epi64(v, v))));
    } else {
      out[0] = reinterpret_cast<R>(_mm256_cvtepi32_pd(_mm_cvtepu8_epi32(v)));
      out[1] = reinterpret_cast<R>(_mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_srli_si128(v, 4))));
      out[2] = reinterpret_cast<R>(_mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_srli_si128(v, 8))));
      out[3] = reinterpret_cast<R>(_mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_srli_si128(v, 12))));
    }
  }

  // The pixels done from the first: a multiple of 16.
  static DOUBLE_LANES_INLINE size_t Split(size_t n, const uint8_t* src, uint8_t* luma, int16_t* dr, int16_t* db) {
    if constexpr (kBytes < 32) {
      return 0;
    } else {
      size_t i = 0;
      // Whole blocks only: n = 40 gives 32 and leaves 8 pixels to the caller.
      for (; i + 16 <= n; i += 16) {
        __m128i b, g, r;
        ::lanes::LoadBgr16(src + 3 * i, b, g, r);
        R bs[16 / N], gs[16 / N], rs[16 / N];
        Widen(b, bs);
        Widen(g, gs);
        Widen(r, rs);
        alignas(64) int32_t y[16];
        for (int part = 0; part < 16 / N; ++part) {
          // The grouping matters. The weights add up to 1, so a grey pixel's exact sum is a whole
          // number, and the rounding of the additions can decide whether truncation gives it or
          // one less.
          const R x = (gs[part] * 0.59 + bs[part] * 0.11) + rs[part] * 0.30;
          const R limited = L::Select(x >= 255, L::Splat(255), L::Select(x <= 0, L::Splat(0), x));
          const typename L::Ints v = L::Truncate(limited);
          std::memcpy(y + part * N, &v, sizeof v);
        }
        const auto words = [&](int k) { return _mm_load_si128(reinterpret_cast<const __m128i*>(y + k)); };
        // The 128-bit packs keep pixel order: ylo holds pixels 0 .. 7 and yhi 8 .. 15, as words
        // used again for the differences.
        const __m128i ylo = _mm_packs_epi32(words(0), words(4)), yhi = _mm_packs_epi32(words(8), words(12));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(luma + i), _mm_packus_epi16(ylo, yhi));
        const __m128i zero = _mm_setzero_si128();
        const auto store = [&](int16_t* d, __m128i bytes) {
          // The truncated luma is subtracted, so adding it back gives R and B exactly. B, G, R =
          // 10, 20, 30 sums to 21.9: Y = 21, dr = 9, db = -11.
          _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_sub_epi16(_mm_unpacklo_epi8(bytes, zero), ylo));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + 8), _mm_sub_epi16(_mm_unpackhi_epi8(bytes, zero), yhi));
        };
        store(dr, r);
        store(db, b);
      }
      return i;
    }
  }

  static DOUBLE_LANES_INLINE size_t Merge(size_t n, uint8_t* dst, const uint8_t* luma, const int16_t* dr,
                                          const int16_t* db) {
    if constexpr (kBytes < 32) {
      return 0;
    } else {
      size_t i = 0;
      const __m128i zero = _mm_setzero_si128();
      for (; i + 16 <= n; i += 16) {
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(luma + i));
        const __m128i ylo = _mm_unpacklo_epi8(y, zero), yhi = _mm_unpackhi_epi8(y, zero);
        // The words wrap on overflow, so a difference may be at most 32767 - 255 = 32512; the
        // split's own lie in -255 .. 255.
        const auto add = [&](const int16_t* d) {
          const __m128i lo = _mm_add_epi16(ylo, _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i)));
          const __m128i hi = _mm_add_epi16(yhi, _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i + 8)));
          return _mm_packus_epi16(lo, hi);  // limited to 0 .. 255
        };
        const __m128i r = add(dr), b = add(db);
        R ys[16 / N], bs[16 / N], rs[16 / N];
        Widen(y, ys);
        Widen(b, bs);
        Widen(r, rs);
        alignas(16) uint8_t g[16];
        for (int part = 0; part < 16 / N; ++part) {
          // Green comes from the limited red and blue. With Y = 21, B = 10, R = 30: (21 - 10.1) *
          // 1.6949 = 18.47, stored as 18.
          const R v = (ys[part] - (bs[part] * 0.11 + rs[part] * 0.30)) * 1.6949152542372883;
          const R limited = L::Select(v > 0, L::Select(v >= 255, L::Splat(255), v), L::Splat(0));
          const typename L::Ints t = L::Truncate(limited);
          for (int k = 0; k < N; ++k) g[part * N + k] = static_cast<uint8_t>(t[k]);
        }
        StoreBgr16(dst + 3 * i, b, _mm_load_si128(reinterpret_cast<const __m128i*>(g)), r);
      }
      return i;
    }
  }
};

// Each instance has its own copy of these two wrappers; the baseline's may go uncalled, hence the
// attribute.
[[maybe_unused]] size_t SplitLumaColourDiffLanes(size_t n, const uint8_t* src, uint8_t* luma, int16_t* dr,
                                                 int16_t* db) {
  return LumaColourDiffLanes<kVectorBytes>::Split(n, src, luma, dr, db);
}
[[maybe_unused]] size_t MergeLumaColourDiffLanes(size_t n, uint8_t* dst, const uint8_t* luma, const int16_t* dr,
                                                 const int16_t* db) {
  return LumaColourDiffLanes<kVectorBytes>::Merge(n, dst, luma, dr, db);
}
