// The smoothing of every site by its eight same-site neighbours at distance two and itself eight
// times. The reference works on a copy of the whole frame; the row form keeps only the three rows
// it still needs unchanged (the frame grows past the caches, the three rows do not) and sums
// whole blocks of pixels in 16-bit lanes: at most 16 x 255, exact, so the bytes are the same.
#include <immintrin.h>

#include "engine/common/TargetRegions.h"
#include "engine/ip/colour/KeptRows.h"
#include "engine/ip/colour/RawFilters.h"
#include "platform/cpu/CpuLimit.h"

namespace {

// Pixels x0 .. x1 - 1 of a row from the unchanged rows two above, itself and two below.
void RowScalar(const uint8_t* top, const uint8_t* mid, const uint8_t* bottom, int32_t x0, int32_t x1, uint8_t* out) {
  for (int32_t x = x0; x < x1; ++x) {
    const int32_t sum = 8 * mid[x] + top[x - 2] + top[x] + top[x + 2] + mid[x - 2] + mid[x + 2] + bottom[x - 2] +
                        bottom[x] + bottom[x + 2];
    out[x] = static_cast<uint8_t>(sum >> 4);
  }
}

// Pixels 2 .. w - 3 by `block` at a time, the tail as one more block ending at the last pixel
// (it reads only the unchanged rows, so rewriting pixels gives them what they already hold).
template <int32_t block, typename Block>
__attribute__((always_inline)) inline void RowBlocks(const uint8_t* top, const uint8_t* mid, const uint8_t* bottom, int32_t w, uint8_t* out, Block run) {
  const int32_t end = w - 2;
  if (end - 2 < block) return RowScalar(top, mid, bottom, 2, end, out);
  for (int32_t x = 2;; x += block) {
    if (x + block > end) x = end - block;
    run(top + x, mid + x, bottom + x, out + x);
    if (x + block == end) break;
  }
}

#if defined(__x86_64__) || defined(__i386__)
// Sixteen pixels in two halves of eight 16-bit lanes.
__m128i Sum8(const uint8_t* t, const uint8_t* m, const uint8_t* b, __m128i (*widen)(__m128i)) {
  const auto at = [widen](const uint8_t* p) { return widen(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))); };
  __m128i s = _mm_slli_epi16(at(m), 3);
  s = _mm_add_epi16(s, _mm_add_epi16(_mm_add_epi16(at(t - 2), at(t)), at(t + 2)));
  s = _mm_add_epi16(s, _mm_add_epi16(at(m - 2), at(m + 2)));
  s = _mm_add_epi16(s, _mm_add_epi16(_mm_add_epi16(at(b - 2), at(b)), at(b + 2)));
  return _mm_srli_epi16(s, 4);
}

void RowSse2(const uint8_t* top, const uint8_t* mid, const uint8_t* bottom, int32_t w, uint8_t* out) {
  RowBlocks<16>(top, mid, bottom, w, out, [](const uint8_t* t, const uint8_t* m, const uint8_t* b, uint8_t* o) {
    const __m128i lo = Sum8(t, m, b, [](__m128i v) { return _mm_unpacklo_epi8(v, _mm_setzero_si128()); });
    const __m128i hi = Sum8(t, m, b, [](__m128i v) { return _mm_unpackhi_epi8(v, _mm_setzero_si128()); });
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(lo, hi));
  });
}

VYN_AVX2_BEGIN

__attribute__((always_inline)) inline __m256i Widen16(const uint8_t* p) {
  return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

void RowAvx2(const uint8_t* top, const uint8_t* mid, const uint8_t* bottom, int32_t w, uint8_t* out) {
  RowBlocks<16>(top, mid, bottom, w, out, [](const uint8_t* t, const uint8_t* m, const uint8_t* b, uint8_t* o) {
    __m256i s = _mm256_slli_epi16(Widen16(m), 3);
    s = _mm256_add_epi16(s, _mm256_add_epi16(_mm256_add_epi16(Widen16(t - 2), Widen16(t)), Widen16(t + 2)));
    s = _mm256_add_epi16(s, _mm256_add_epi16(Widen16(m - 2), Widen16(m + 2)));
    s = _mm256_add_epi16(s, _mm256_add_epi16(_mm256_add_epi16(Widen16(b - 2), Widen16(b)), Widen16(b + 2)));
    s = _mm256_srli_epi16(s, 4);
    const __m128i bytes = _mm_packus_epi16(_mm256_castsi256_si128(s), _mm256_extracti128_si256(s, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), bytes);
  });
}

VYN_AVX2_END

VYN_AVX512_BEGIN

__attribute__((always_inline)) inline __m512i Widen32(const uint8_t* p) {
  return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
}

void RowAvx512(const uint8_t* top, const uint8_t* mid, const uint8_t* bottom, int32_t w, uint8_t* out) {
  RowBlocks<32>(top, mid, bottom, w, out, [](const uint8_t* t, const uint8_t* m, const uint8_t* b, uint8_t* o) {
    __m512i s = _mm512_slli_epi16(Widen32(m), 3);
    s = _mm512_add_epi16(s, _mm512_add_epi16(_mm512_add_epi16(Widen32(t - 2), Widen32(t)), Widen32(t + 2)));
    s = _mm512_add_epi16(s, _mm512_add_epi16(Widen32(m - 2), Widen32(m + 2)));
    s = _mm512_add_epi16(s, _mm512_add_epi16(_mm512_add_epi16(Widen32(b - 2), Widen32(b)), Widen32(b + 2)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), _mm512_cvtepi16_epi8(_mm512_srli_epi16(s, 4)));
  });
}

VYN_AVX512_END
#endif

}  // namespace

void SmoothAllSites(IPContext& ctx) {
  const int32_t w = ctx.Info->Width > 0 ? ctx.Info->Width : 0, h = ctx.Info->Height > 0 ? ctx.Info->Height : 0;
  if (w <= 4 || h <= 4) return;
  void (*row)(const uint8_t*, const uint8_t*, const uint8_t*, int32_t, uint8_t*) =
      [](const uint8_t* top, const uint8_t* mid, const uint8_t* bottom, int32_t width, uint8_t* out) {
        RowScalar(top, mid, bottom, 2, width - 2, out);
      };
#if defined(__x86_64__) || defined(__i386__)
  if (HasAvx512Bw())
    row = RowAvx512;
  else if (HasAvx2())
    row = RowAvx2;
  else
    row = RowSse2;
#endif
  KeptRows kept(ctx.Raw, w);
  for (int32_t y = 2; y <= h - 3; ++y) {
    kept.Keep(y);
    uint8_t* out = ctx.Raw + static_cast<size_t>(y) * w;
    row(kept.Row(y - 2), kept.Row(y), out + 2 * static_cast<size_t>(w), w, out);
  }
}
