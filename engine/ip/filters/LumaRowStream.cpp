/*
 * Splits and rebuilds an image one row at a time. The constructor picks the buffers and the widest
 * form the processor has; Split fills a luma row and a slot of differences, and Merge turns a
 * filtered row and the differences it is given back into pixels. Both go through a row function
 * that runs the vector form from pixel 0 and hands the pixels left to the plain form. Each slot is
 * overwritten by the split three rows later, so its differences must be used before then. One
 * scratch buffer serves both directions, so calls on a stream must not overlap.
 */
#include "engine/ip/filters/LumaRowStream.h"

#include <immintrin.h>

#include <new>

#include "engine/common/DemosaicRows.h"
#include "engine/common/Load4Bytes.h"
#include "engine/common/WordLanes.h"
#include "engine/ip/filters/FilterLanes.h"
#include "engine/ip/filters/FilterPlanes.h"
#include "platform/cpu/CpuLimit.h"

namespace {

#if defined(__x86_64__) || defined(__i386__)
VYN_AVX2_BEGIN

// The B, G and R bytes of pixels 0 .. n - 1 into three rows of n at `lines`, 16 pixels at a
// time while they fit; returns the pixels done.
int32_t Deinterleave(const uint8_t* px, int32_t n, uint8_t* lines) {
  int32_t x = 0;
  // With n = 37 this does 32 pixels; bytes 32 .. 36 of each row in lines are left unwritten, so
  // callers must not read past the returned count.
  for (; x + 16 <= n; x += 16) {
    __m128i vb, vg, vr;
    LoadBgr16(px + 3 * x, vb, vg, vr);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lines + x), vb);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lines + n + x), vg);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lines + 2 * n + x), vr);
  }
  return x;
}

// Pixels 0 .. count - 1 of those rows back into the image.
void Interleave(const uint8_t* lines, int32_t n, int32_t count, uint8_t* px) {
  // The rows lie n apart even when count is smaller. Only the first count pixels of them have been
  // filled by the merge loops, so only those may go to the image.
  if (count >= 16)
    InterleaveRow<lanes::Lanes16>(lines, lines + n, lines + 2 * n, count, px);
  else
    InterleaveRow<lanes::Lanes8>(lines, lines + n, lines + 2 * n, count, px);
}

// Pixels from 0 in fours while they fit; returns the first pixel left. The sums in the plain
// form's order, (0.59 G + 0.11 B) + 0.30 R, of the same products (the tables hold 0.59 i etc.).
int32_t SplitLumaRowAvx2(const uint8_t* px, int32_t n, uint8_t* luma, int16_t* dr, int16_t* db, uint8_t* lines) {
  const uint8_t* b = lines;
  const uint8_t* g = lines + n;
  const uint8_t* r = lines + 2 * n;
  // A multiple of 16, so the loop in fours uses it up exactly. It stops at whole and not at n
  // because the scratch rows hold nothing valid beyond.
  const int32_t whole = Deinterleave(px, n, lines);
  int32_t x = 0;
  const __m256d k59 = _mm256_set1_pd(0.59), k11 = _mm256_set1_pd(0.11), k30 = _mm256_set1_pd(0.30);
  const __m256d top = _mm256_set1_pd(255);
  for (; x + 4 <= whole; x += 4) {
    const __m128i ib = Load4Bytes(b + x), ig = Load4Bytes(g + x), ir = Load4Bytes(r + x);
    const __m256d s = _mm256_add_pd(
        _mm256_add_pd(_mm256_mul_pd(k59, _mm256_cvtepi32_pd(ig)), _mm256_mul_pd(k11, _mm256_cvtepi32_pd(ib))),
        _mm256_mul_pd(k30, _mm256_cvtepi32_pd(ir)));
    // Limited while still a double, then truncated toward zero: 21.9 gives 21.
    const __m128i y = _mm256_cvttpd_epi32(_mm256_min_pd(s, top));  // s >= 0
    const __m128i y8 = _mm_packus_epi16(_mm_packus_epi32(y, y), _mm_setzero_si128());
    const int32_t four = _mm_cvtsi128_si32(y8);
    std::memcpy(luma + x, &four, 4);
    // Differences lie in -255 .. 255, so the signed pack changes none. The 8-byte store writes
    // just these four values and cannot run past the end of the row.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dr + x), _mm_packs_epi32(_mm_sub_epi32(ir, y), _mm_setzero_si128()));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(db + x), _mm_packs_epi32(_mm_sub_epi32(ib, y), _mm_setzero_si128()));
  }
  return x;
}

// Y + dR and Y + dB limited, G = (Y - (0.11 B + 0.30 R)) x (1 / 0.59) limited and truncated, in
// fours; returns the first pixel left.
int32_t MergeLumaRowAvx2(uint8_t* px, int32_t n, const uint8_t* luma, const int16_t* dr, const int16_t* db,
                         uint8_t* lines) {
  uint8_t* b = lines;
  uint8_t* g = lines + n;
  uint8_t* r = lines + 2 * n;
  const __m256d k11 = _mm256_set1_pd(0.11), k30 = _mm256_set1_pd(0.30), inv = _mm256_set1_pd(1.6949152542372883);
  const __m256d zero = _mm256_setzero_pd(), top = _mm256_set1_pd(255);
  const __m128i byteMax = _mm_set1_epi32(255);
  int32_t x = 0;
  // Runs up to n, not to a multiple of 16, since its inputs are separate planes that need no
  // deinterleaving: n = 37 gives 36 pixels done.
  for (; x + 4 <= n; x += 4) {
    const __m128i y = Load4Bytes(luma + x);
    // Added in 32 bits, so no 16-bit difference can overflow before the limit is applied.
    const __m128i ir = _mm_min_epi32(
        _mm_max_epi32(_mm_add_epi32(y, _mm_cvtepi16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(dr + x)))),
                      _mm_setzero_si128()),
        byteMax);
    const __m128i ib = _mm_min_epi32(
        _mm_max_epi32(_mm_add_epi32(y, _mm_cvtepi16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(db + x)))),
                      _mm_setzero_si128()),
        byteMax);
    // Uses the limited red and blue. Y = 100, dR = 50, dB = -20 gives R = 150, B = 80 and (100 -
    // 53.8) * 1.6949 = 78.3, so G = 78. Y = 10, dR = 100, dB = 0 gives a negative value, which
    // becomes 0.
    const __m256d v = _mm256_mul_pd(
        _mm256_sub_pd(_mm256_cvtepi32_pd(y),
                      _mm256_add_pd(_mm256_mul_pd(k11, _mm256_cvtepi32_pd(ib)), _mm256_mul_pd(k30, _mm256_cvtepi32_pd(ir)))),
        inv);
    // !(v > 0) gives 0: max takes its second operand, 0, where v is not above it.
    const __m128i ig = _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(v, zero), top));
    auto bytes = [](__m128i v32) {
      const int32_t four = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packus_epi32(v32, v32), _mm_setzero_si128()));
      return four;
    };
    const int32_t fb = bytes(ib), fg = bytes(ig), fr = bytes(ir);
    std::memcpy(b + x, &fb, 4);
    std::memcpy(g + x, &fg, 4);
    std::memcpy(r + x, &fr, 4);
  }
  // The image is written only here, after the loop, from the finished scratch rows; pixels x .. n
  // - 1 are left for the caller.
  Interleave(lines, n, x, px);
  return x;
}

VYN_AVX2_END

VYN_AVX512_BEGIN

FILTER_LANES_INLINE __m256i EightBytes(const uint8_t* p) {
  // Loads exactly 8 bytes, so the last group of a row reads nothing beyond it.
  return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}
// y + d limited to 0 .. 255 in eight lanes.
FILTER_LANES_INLINE __m256i Limited(__m256i y, const int16_t* d) {
  const __m256i v = _mm256_add_epi32(y, _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d))));
  return _mm256_min_epi32(_mm256_max_epi32(v, _mm256_setzero_si256()), _mm256_set1_epi32(255));
}

// The AVX2 forms' operations eight lanes at a time, on lines the AVX2 forms' deinterleave made.
int32_t SplitLumaRowAvx512(const uint8_t* px, int32_t n, uint8_t* luma, int16_t* dr, int16_t* db,
                                       uint8_t* lines) {
  const uint8_t* b = lines;
  const uint8_t* g = lines + n;
  const uint8_t* r = lines + 2 * n;
  const int32_t whole = Deinterleave(px, n, lines);
  int32_t x = 0;
  const __m512d k59 = _mm512_set1_pd(0.59), k11 = _mm512_set1_pd(0.11), k30 = _mm512_set1_pd(0.30);
  const __m512d top = _mm512_set1_pd(255);
  // Eight divides 16, so this loop too uses up every deinterleaved pixel.
  for (; x + 8 <= whole; x += 8) {
    const __m256i ib = EightBytes(b + x), ig = EightBytes(g + x), ir = EightBytes(r + x);
    const __m512d s = _mm512_add_pd(
        _mm512_add_pd(_mm512_mul_pd(k59, _mm512_cvtepi32_pd(ig)), _mm512_mul_pd(k11, _mm512_cvtepi32_pd(ib))),
        _mm512_mul_pd(k30, _mm512_cvtepi32_pd(ir)));
    const __m256i y = _mm512_cvttpd_epi32(_mm512_min_pd(s, top));
    // This conversion keeps the low byte of each lane in pixel order; that loses nothing because y
    // is already within 0 .. 255.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(luma + x), _mm256_cvtepi32_epi8(y));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dr + x), _mm256_cvtepi32_epi16(_mm256_sub_epi32(ir, y)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(db + x), _mm256_cvtepi32_epi16(_mm256_sub_epi32(ib, y)));
  }
  return x;
}

int32_t MergeLumaRowAvx512(uint8_t* px, int32_t n, const uint8_t* luma, const int16_t* dr,
                                       const int16_t* db, uint8_t* lines) {
  uint8_t* b = lines;
  uint8_t* g = lines + n;
  uint8_t* r = lines + 2 * n;
  const __m512d k11 = _mm512_set1_pd(0.11), k30 = _mm512_set1_pd(0.30), inv = _mm512_set1_pd(1.6949152542372883);
  const __m512d zero = _mm512_setzero_pd(), top = _mm512_set1_pd(255);
  int32_t x = 0;
  // With n = 37 this stops at 32 where the fours reach 36; the plain form takes the other 5.
  for (; x + 8 <= n; x += 8) {
    const __m256i y = EightBytes(luma + x);
    const __m256i ir = Limited(y, dr + x), ib = Limited(y, db + x);
    const __m512d v = _mm512_mul_pd(
        _mm512_sub_pd(_mm512_cvtepi32_pd(y),
                      _mm512_add_pd(_mm512_mul_pd(k11, _mm512_cvtepi32_pd(ib)), _mm512_mul_pd(k30, _mm512_cvtepi32_pd(ir)))),
        inv);
    // The limits come before the conversion, so the low bytes stored below are the whole values.
    const __m256i ig = _mm512_cvttpd_epi32(_mm512_min_pd(_mm512_max_pd(v, zero), top));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(b + x), _mm256_cvtepi32_epi8(ib));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(g + x), _mm256_cvtepi32_epi8(ig));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(r + x), _mm256_cvtepi32_epi8(ir));
  }
  Interleave(lines, n, x, px);
  return x;
}
VYN_AVX512_END
#endif

}  // namespace

// x counts the pixels the vector form did and offsets every pointer for the plain form, which does
// the whole row at kPlain. When the lanes cover the row exactly, the plain form is called with a
// width of 0.
void SplitLumaRow(const uint8_t* px, int32_t n, uint8_t* luma, int16_t* dr, int16_t* db, uint8_t* lines,
                  RowLevel level) {
  int32_t x = 0;
#if defined(__x86_64__) || defined(__i386__)
  if (level == RowLevel::kAvx512) x = SplitLumaRowAvx512(px, n, luma, dr, db, lines);
  if (level == RowLevel::kAvx2) x = SplitLumaRowAvx2(px, n, luma, dr, db, lines);
#endif
  SplitLumaColourDiff(n - x, 1, px + 3 * x, luma + x, dr + x, db + x);
}

// The vector forms use lines as output scratch here and never read px, so nothing from an earlier
// split needs to remain in lines.
void MergeLumaRow(uint8_t* px, int32_t n, const uint8_t* luma, const int16_t* dr, const int16_t* db, uint8_t* lines,
                  RowLevel level) {
  int32_t x = 0;
#if defined(__x86_64__) || defined(__i386__)
  if (level == RowLevel::kAvx512) x = MergeLumaRowAvx512(px, n, luma, dr, db, lines);
  if (level == RowLevel::kAvx2) x = MergeLumaRowAvx2(px, n, luma, dr, db, lines);
#endif
  MergeLumaColourDiff(n - x, 1, px + 3 * x, luma + x, dr + x, db + x);
}

// On an empty size, a missing image or failed allocation, ok stays false and the row methods must
// not be called.
LumaRowStream::LumaRowStream(IPContext& ctx) : w(ctx.Info->Width), h(ctx.Info->Height), rgb(ctx.Rgb) {
  if (w <= 0 || h <= 0 || !rgb) return;
  const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
  try {
    // For w = 100, row 7 uses slot 7 % 3 = 1: its R - Y starts at 100 and its B - Y at 400.
    diff_.resize(6 * static_cast<size_t>(w));
    lines_.resize(3 * static_cast<size_t>(w));
    // If either buffer is missing, room for both planes is taken: luma in the first n bytes,
    // filtered luma in the second. The pointers set below may point into own_, so it must not be
    // resized later.
    if (!ctx.Raw || !ctx.WorkPlane) own_.resize(2 * n);
  } catch (const std::bad_alloc&) {
    return;
  }
  luma = ctx.Raw ? ctx.Raw : own_.data();
  filtered = ctx.WorkPlane ? reinterpret_cast<uint8_t*>(ctx.WorkPlane) : own_.data() + n;
  // Chosen once, so every row of the stream runs in a form this processor supports.
  level_ = HasAvx512Bw() ? RowLevel::kAvx512 : (HasAvx2() ? RowLevel::kAvx2 : RowLevel::kPlain);
  ok = true;
}

// Reads the image row, so it must run before Merge overwrites that row. The B - Y slot lies 3 * w
// values after the R - Y slot, as Db expects.
void LumaRowStream::Split(int32_t r) {
  int16_t* dr = diff_.data() + static_cast<size_t>(r % 3) * w;
  SplitLumaRow(rgb + static_cast<size_t>(r) * w * 3, w, LumaRow(r), dr, dr + 3 * static_cast<size_t>(w),
               lines_.data(), level_);
}

// The differences are passed in, so a caller can give changed ones instead of the stored slot;
// each must hold w values.
void LumaRowStream::Merge(int32_t y, const int16_t* dr, const int16_t* db) {
  MergeLumaRow(rgb + static_cast<size_t>(y) * w * 3, w, FilteredRow(y), dr, db, lines_.data(), level_);
}
