// Types 1 and 4's sharpening lane by lane, L::kCount pixels a step: each row's Laplacian in word
// lanes first (by its column sums with AVX2 and AVX-512), then centre + gain x Laplacian in double
// lanes. Included once per instruction set by
// engine/common/ForEachTarget.h; the includer defines SharpenPixel.
#include "engine/common/DoubleLanes.h"

// Word lanes of one AVX2 or AVX-512 register (B bytes), each from a byte.
template <int B>
DOUBLE_LANES_INLINE auto WidenBytes(const uint8_t* p) {
  if constexpr (B == 64)
    return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
  else
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// 9 b[x] minus the 3 x 3 sum about it (8 b[x] minus its neighbours) for x = 1 .. w - 2, by the
// column sums a + b + c of the row first; `sums` holds w words. Needs w >= B / 2 + 2.
template <int B>
DOUBLE_LANES_INLINE void LaplacianRowLanes(const uint8_t* a, const uint8_t* b, const uint8_t* c, int32_t w,
                                           int16_t* sums, int16_t* laps) {
  constexpr int32_t kLanes = B / 2;
  for (int32_t x = 0;; x += kLanes) {
    if (x + kLanes > w) x = w - kLanes;
    if constexpr (B == 64)
      _mm512_storeu_si512(sums + x, _mm512_add_epi16(_mm512_add_epi16(WidenBytes<B>(a + x), WidenBytes<B>(b + x)),
                                                     WidenBytes<B>(c + x)));
    else
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + x),
                          _mm256_add_epi16(_mm256_add_epi16(WidenBytes<B>(a + x), WidenBytes<B>(b + x)),
                                           WidenBytes<B>(c + x)));
    if (x + kLanes == w) break;
  }
  for (int32_t x = 1;; x += kLanes) {
    if (x + kLanes > w - 1) x = w - 1 - kLanes;
    if constexpr (B == 64) {
      const __m512i centre = WidenBytes<B>(b + x);
      const __m512i window = _mm512_add_epi16(_mm512_add_epi16(_mm512_loadu_si512(sums + x - 1), _mm512_loadu_si512(sums + x)),
                                              _mm512_loadu_si512(sums + x + 1));
      _mm512_storeu_si512(laps + x, _mm512_sub_epi16(_mm512_add_epi16(_mm512_slli_epi16(centre, 3), centre), window));
    } else {
      const __m256i centre = WidenBytes<B>(b + x);
      const auto load = [](const int16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); };
      const __m256i window = _mm256_add_epi16(_mm256_add_epi16(load(sums + x - 1), load(sums + x)), load(sums + x + 1));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(laps + x),
                          _mm256_sub_epi16(_mm256_add_epi16(_mm256_slli_epi16(centre, 3), centre), window));
    }
    if (x + kLanes == w - 1) break;
  }
}

template <class L, class Interleave>
struct SharpenLanes {
  using R = typename L::Reals;
  using I = typename L::Ints;
  // line[x ..] = the sharpened bytes of b[x ..] with Laplacians lap[x ..]. The compilers widen and
  // narrow byte and word vectors lane by lane, so the AVX2 and AVX-512 forms say how.
  static DOUBLE_LANES_INLINE void Block(const uint8_t* b, const int16_t* lap, R gain, uint8_t* line) {
    if constexpr (kVectorBytes == 64) {
      const __m512d c = _mm512_cvtepi32_pd(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b))));
      const __m512d l = _mm512_cvtepi32_pd(_mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lap))));
      // max gives its second operand for a NaN: 0, as the pixel form's !(v > 0).
      const __m512d v = _mm512_min_pd(_mm512_max_pd(_mm512_add_pd(c, _mm512_mul_pd(gain, l)), _mm512_setzero_pd()),
                                      _mm512_set1_pd(255));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(line), _mm256_cvtepi32_epi8(_mm512_cvttpd_epi32(v)));
    } else if constexpr (kVectorBytes == 32) {
      int32_t four;
      std::memcpy(&four, b, 4);
      const __m256d c = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(four)));
      const __m256d l = _mm256_cvtepi32_pd(_mm_cvtepi16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(lap))));
      const __m256d v = _mm256_min_pd(_mm256_max_pd(_mm256_add_pd(c, _mm256_mul_pd(gain, l)), _mm256_setzero_pd()),
                                      _mm256_set1_pd(255));
      const __m128i words = _mm_packus_epi32(_mm256_cvttpd_epi32(v), _mm_setzero_si128());
      four = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
      std::memcpy(line, &four, 4);
    } else {
      R v = L::Splat(0);
      for (int i = 0; i < L::kCount; ++i) v[i] = lap[i];
      R c = L::Splat(0);
      for (int i = 0; i < L::kCount; ++i) c[i] = b[i];
      v = c + gain * v;
      v = L::Select(v > L::Splat(0), v, L::Splat(0));
      v = L::Select(v >= L::Splat(255), L::Splat(255), v);
      const I q = L::Truncate(v);
      for (int i = 0; i < L::kCount; ++i) line[i] = static_cast<uint8_t>(q[i]);
    }
  }

  // `lines` holds 3 w bytes, `laps` 2 w words (the Laplacians, then column sums).
  // The planes (B, G, R) are split from rgb a row ahead of the rows that read them.
  static DOUBLE_LANES_INLINE void Rows(uint8_t* const planes[3], int32_t w, int32_t h, double gain, bool greenOnly,
                                       uint8_t* rgb, uint8_t* lines, int16_t* laps) {
    const R g = L::Splat(gain);
    const auto split = [&](int32_t y) {
      const size_t i = static_cast<size_t>(y) * w;
      SplitRGBPlanesRows(rgb + 3 * i, w, planes[2] + i, planes[1] + i, planes[0] + i);
    };
    split(0);
    split(1);
    for (int32_t y = 1; y + 1 < h; ++y) {
      split(y + 1);
      const size_t row = static_cast<size_t>(y) * w;
      for (int c = greenOnly ? 1 : 0; c < (greenOnly ? 2 : 3); ++c) {
        const uint8_t* const b = planes[c] + row;
        const uint8_t* const above[1] = {b - w};
        const uint8_t* const centre[1] = {b};
        const uint8_t* const below[1] = {b + w};
        if constexpr (kVectorBytes == 16)
          CombinedLaplacianRow(1, above, centre, below, 1, w - 1, laps, false);
        else if (w >= kVectorBytes / 2 + 2)
          LaplacianRowLanes<kVectorBytes>(above[0], b, below[0], w, laps + w, laps);
        else
          CombinedLaplacianRow(1, above, centre, below, 1, w - 1, laps, false);
        uint8_t* const line = lines + static_cast<size_t>(c) * w;
        ForRowBlocks<L::kCount>(
            1, w - 1,
            [&](int32_t x) { Block(b + x, laps + x, g, line + x); },
            [&](int32_t x) { line[x] = SharpenPixel(planes[c], row + x, w, gain); });
        line[0] = b[0];
        line[w - 1] = b[w - 1];
      }
      uint8_t* const out = rgb + 3 * row;
      if (greenOnly)
        for (int32_t x = 1; x + 1 < w; ++x) out[3 * x + 1] = lines[w + x];
      else
        Interleave::Row(lines, lines + w, lines + 2 * w, w, out);
    }
  }
};

// By byte shuffles where the set has them (SSSE3) and the row holds a block of 16.
struct InterleaveBytes {
  static DOUBLE_LANES_INLINE void Row(const uint8_t* b, const uint8_t* g, const uint8_t* r, int32_t n, uint8_t* out) {
    if constexpr (kVectorBytes > 16)
      if (n >= 16) return InterleaveRow<::lanes::Lanes16>(b, g, r, n, out);
    InterleaveRow<::lanes::Lanes8>(b, g, r, n, out);
  }
};

void Run(uint8_t* const planes[3], int32_t w, int32_t h, double gain, bool greenOnly, uint8_t* rgb, uint8_t* lines,
         int16_t* laps) {
  SharpenLanes<lanes::DoubleLanes<kVectorBytes / 8>, InterleaveBytes>::Rows(planes, w, h, gain, greenOnly, rgb, lines,
                                                                            laps);
}
