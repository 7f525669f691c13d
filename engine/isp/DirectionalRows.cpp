/*
 * Smooths the interior of a B, G, R frame in place, each pixel along its row, along its column or
 * over its 3 x 3 neighbourhood, whichever the luma activities H and V call for.
 * SmoothDirectionalRows walks down the frame, and RowPasses turns pixel rows into luma rows, those
 * into rows of differences, and these into H and V. RowRing keeps the rows that later steps still
 * read. Each pass runs AVX-512 blocks, then AVX2 blocks, then a plain loop, with equal results.
 * Rows must go from the top down, since luma has to be made before its pixels are overwritten.
 */
#include "engine/isp/DirectionalRows.h"

#include <immintrin.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/common/DemosaicRows.h"
#include "engine/isp/BgrBytesAvx512.h"
#include "platform/cpu/CpuLimit.h"

namespace {

// Activities stay below 9 x 3 x 510 = 13770 and fit 16-bit words.
using Word = int16_t;

// Rows by number, the last `count` of them kept.
template <typename T>
class RowRing {
 public:
  RowRing(int count, int width) : count_(count), width_(width), data_(static_cast<size_t>(count) * width) {}
  // Row r lives in slot r % count_, so making row r drops row r - count_: in a ring of 5, row 7
  // takes the slot of row 2. Callers may read back no further than that.
  T* operator[](int r) { return data_.data() + static_cast<size_t>(r % count_) * width_; }
  // Advanced by the loops that fill the ring, not by operator[]; they make rows in ascending
  // order.
  int next = 0;  // the first row not made yet

 private:
  int count_, width_;
  std::vector<T> data_;
};

#if defined(__x86_64__) || defined(__i386__)
// Lets these functions use AVX2 without building the whole file for it, so they may be called only
// after the run-time check in RowPasses.
#define DIRECTIONAL_AVX2 __attribute__((target("avx2")))
// An always_inline helper can only be inlined into a function whose target also has AVX2, so call
// these from DIRECTIONAL_AVX2 functions alone.
#define DIRECTIONAL_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

DIRECTIONAL_AVX2_INLINE __m256i Words16(const uint8_t* p) {
  return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}
// Unaligned, because callers pass rows offset by one to four words to reach neighbouring columns.
DIRECTIONAL_AVX2_INLINE __m256i Load16(const Word* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
DIRECTIONAL_AVX2_INLINE void Store16(Word* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
// Saturating subtraction gives 0 in the direction that would go negative, so the OR of both
// directions is |a - b| without leaving bytes.
DIRECTIONAL_AVX2_INLINE __m256i AbsDifference(__m128i a, __m128i b) {
  return _mm256_cvtepu8_epi16(_mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a)));
}
// floor((a + b) / 2) of bytes.
DIRECTIONAL_AVX2_INLINE __m128i FloorAverage(__m128i a, __m128i b) {
  // The average instruction rounds up, so 1 is taken off where the sum is odd, which is where the
  // lowest bits differ: 3 and 4 average to 4, less 1 gives 3.
  return _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1)));
}

// Like the other block forms, handles whole blocks from x while they fit below n and returns the
// first element not done, which is x itself when no block fits.
DIRECTIONAL_AVX2 int LumaAvx2(const uint8_t* rgb, uint8_t* luma, int x, int n) {
  for (; x + 16 <= n; x += 16) {
    __m128i b, g, r;
    LoadBgr16(rgb + static_cast<size_t>(x) * 3, b, g, r);
    // (b + 2g + r) >> 2 is floor((floor((b + r) / 2) + g) / 2): the half dropped first never
    // carries into the second.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(luma + x), FloorAverage(FloorAverage(b, r), g));
  }
  return x;
}

// Two byte differences of at most 255 each add up to at most 510, hence the widening to words
// before the sum.
DIRECTIONAL_AVX2 int StepsAvx2(const uint8_t* a, const uint8_t* b, const uint8_t* c, Word* out, int x, int n) {
  for (; x + 16 <= n; x += 16) {
    const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
    const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
    const __m128i vc = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + x));
    Store16(out + x, _mm256_add_epi16(AbsDifference(vb, va), AbsDifference(vc, vb)));
  }
  return x;
}

DIRECTIONAL_AVX2 int BendsAvx2(const uint8_t* a, const uint8_t* b, const uint8_t* c, Word* out, int x, int n) {
  for (; x + 16 <= n; x += 16) {
    // 2b and a + c both lie in 0..510, so their difference needs a signed word before the absolute
    // value is taken.
    const __m256i twice = _mm256_slli_epi16(Words16(b + x), 1);
    Store16(out + x, _mm256_abs_epi16(_mm256_sub_epi16(twice, _mm256_add_epi16(Words16(a + x), Words16(c + x)))));
  }
  return x;
}

// a, b and c may be the same row at neighbouring offsets, but out must not overlap them.
DIRECTIONAL_AVX2 int Sum3Avx2(const Word* a, const Word* b, const Word* c, Word* out, int x, int n) {
  for (; x + 16 <= n; x += 16)
    Store16(out + x, _mm256_add_epi16(_mm256_add_epi16(Load16(a + x), Load16(b + x)), Load16(c + x)));
  return x;
}

DIRECTIONAL_AVX2 int Weigh5Avx2(const Word* a, const Word* b, const Word* c, const Word* d, const Word* e, Word* out,
                                int x, int n) {
  for (; x + 16 <= n; x += 16) {
    // The middle row enters both sums: once in `sum` and twice through the doubled `near`, which
    // makes its weight 3. The weights total 9, so sums of three bends, at most 1530, give at most
    // 13770.
    const __m256i mid = Load16(c + x);
    const __m256i near = _mm256_add_epi16(_mm256_add_epi16(Load16(b + x), Load16(d + x)), mid);
    const __m256i sum = _mm256_add_epi16(_mm256_add_epi16(Load16(a + x), Load16(e + x)), mid);
    Store16(out + x, _mm256_add_epi16(sum, _mm256_slli_epi16(near, 1)));
  }
  return x;
}

// Bytes of 16 pixels' masks spread over the 48 bytes of their B, G, R.
alignas(16) const uint8_t kSpread[3][16] = {{0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5},
                                            {5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10},
                                            {10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15}};

// Activities are 0..13770: limits clamped to -1..32767 compare the same in 16 bits.
DIRECTIONAL_AVX2_INLINE __m256i Limit16(int v) {
  // The limits are full ints and a plain cast could wrap. A flat limit of -5 becomes -1 and still
  // lets no activity pass; a busy limit of -5 becomes -1 and still lets all of them pass, which 0
  // would not do for activity 0. A limit of 100000 becomes 32767, above the largest activity.
  return _mm256_set1_epi16(static_cast<Word>(std::min(std::max(v, -1), 32767)));
}

DIRECTIONAL_AVX2_INLINE __m128i MaskBytes(__m256i words) {
  // Signed saturation keeps 0 and -1 as they are. Packing the two halves as 128-bit registers
  // keeps the pixels in order, where a 256-bit pack would interleave its lanes.
  return _mm_packs_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
}

// Pixels x0.. of a row while 16 fit before x1; returns the first pixel left.
DIRECTIONAL_AVX2 int SmoothAvx2(const Word* H, const Word* V, const DirectionalLimits& l, const uint8_t* up,
                                const uint8_t* mid, const uint8_t* down, uint8_t* out, int x, int x1) {
  const __m256i flatV = Limit16(l.flatV), flatH = Limit16(l.flatH), busyV = Limit16(l.busyV), busyH = Limit16(l.busyH);
  const __m256i ones = _mm256_set1_epi16(-1);
  // The neighbour loads reach one pixel to each side of the block, so x must start at 1 or more
  // and x1 must leave at least one pixel at the end of the row.
  for (; x + 16 <= x1; x += 16) {
    const __m256i h = Load16(H + x), v = Load16(V + x);
    const __m256i flat = _mm256_and_si256(_mm256_cmpgt_epi16(flatV, v), _mm256_cmpgt_epi16(flatH, h));
    const __m256i busy = _mm256_and_si256(_mm256_cmpgt_epi16(v, busyV), _mm256_cmpgt_epi16(h, busyH));
    // Same rule as DecideDirection: flat, busy or equal activities smooth in both directions,
    // whichever is smaller. With flat limits 32 and busy limits 512, h = 40 and v = 50 meet none
    // of these, and the smaller h selects the row.
    const __m256i both = _mm256_or_si256(_mm256_or_si256(flat, busy), _mm256_cmpeq_epi16(h, v));
    const __m256i rowFirst = _mm256_cmpgt_epi16(v, h);
    const __m128i alongRow = MaskBytes(_mm256_andnot_si256(both, rowFirst));
    // What is neither `both` nor `rowFirst` has v < h, so the two masks never overlap.
    const __m128i alongColumn = MaskBytes(_mm256_andnot_si256(_mm256_or_si256(both, rowFirst), ones));
    // 16 pixels are 48 bytes, written as three stores of 16; a store may begin in the middle of a
    // pixel, which is why the masks are spread per byte.
    for (int k = 0; k < 3; ++k) {
      const size_t j = static_cast<size_t>(x) * 3 + 16 * k;
      // This aligned load relies on the alignas(16) of kSpread.
      const __m128i spread = _mm_load_si128(reinterpret_cast<const __m128i*>(kSpread[k]));
      const __m256i rowMask = _mm256_cvtepi8_epi16(_mm_shuffle_epi8(alongRow, spread));
      const __m256i columnMask = _mm256_cvtepi8_epi16(_mm_shuffle_epi8(alongColumn, spread));
      const __m256i uc = Words16(up + j), mc = Words16(mid + j), dc = Words16(down + j);
      // Each row is weighed 1 2 1 over the same colour of three pixels, a pixel being 3 bytes
      // apart from the next.
      const __m256i rowUp =
          _mm256_add_epi16(_mm256_add_epi16(Words16(up + j - 3), Words16(up + j + 3)), _mm256_slli_epi16(uc, 1));
      const __m256i rowMid =
          _mm256_add_epi16(_mm256_add_epi16(Words16(mid + j - 3), Words16(mid + j + 3)), _mm256_slli_epi16(mc, 1));
      const __m256i rowDown =
          _mm256_add_epi16(_mm256_add_epi16(Words16(down + j - 3), Words16(down + j + 3)), _mm256_slli_epi16(dc, 1));
      // Adding the rows 1 2 1 as well gives the weights 1 2 1, 2 4 2, 1 2 1. They total 16, so the
      // sum is at most 16 x 255 = 4080 and the shift by 4 brings it back to a byte.
      const __m256i all =
          _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(rowUp, rowDown), _mm256_slli_epi16(rowMid, 1)), 4);
      const __m256i alongR = _mm256_srli_epi16(rowMid, 2);
      const __m256i alongC = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(uc, dc), _mm256_slli_epi16(mc, 1)), 2);
      const __m256i pick = _mm256_blendv_epi8(_mm256_blendv_epi8(all, alongR, rowMask), alongC, columnMask);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j),
                       _mm_packus_epi16(_mm256_castsi256_si128(pick), _mm256_extracti128_si256(pick, 1)));
    }
  }
  return x;
}

// The same 32 pixels (words) or 64 (bytes) at a time. GCC 12 takes the undefined start values
// inside the AVX-512 intrinsics for uninitialised reads.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#define DIRECTIONAL_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi")))
// VBMI is in the target for the byte permutation across the whole register in SpreadMask.
#define DIRECTIONAL_AVX512_INLINE __attribute__((target("avx512f,avx512bw,avx512vbmi"), always_inline)) inline

DIRECTIONAL_AVX512_INLINE __m512i Words32(const uint8_t* p) {
  return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
}
DIRECTIONAL_AVX512_INLINE __m512i Load32(const Word* p) { return _mm512_loadu_si512(p); }
DIRECTIONAL_AVX512_INLINE __m512i FloorAverage512(__m512i a, __m512i b) {
  return _mm512_sub_epi8(_mm512_avg_epu8(a, b), _mm512_and_si512(_mm512_xor_si512(a, b), _mm512_set1_epi8(1)));
}
DIRECTIONAL_AVX512_INLINE __m512i AbsDifference32(__m256i a, __m256i b) {
  return _mm512_cvtepu8_epi16(_mm256_or_si256(_mm256_subs_epu8(a, b), _mm256_subs_epu8(b, a)));
}

// Uses the two nested floor averages of LumaAvx2, whose order matters for the same reason.
DIRECTIONAL_AVX512 int LumaAvx512(const uint8_t* rgb, uint8_t* luma, int x, int n) {
  for (; x + 64 <= n; x += 64) {
    __m512i b, g, r;
    LoadBgr64(rgb + static_cast<size_t>(x) * 3, b, g, r);
    _mm512_storeu_si512(luma + x, FloorAverage512(FloorAverage512(b, r), g));
  }
  return x;
}

DIRECTIONAL_AVX512 int StepsAvx512(const uint8_t* a, const uint8_t* b, const uint8_t* c, Word* out, int x, int n) {
  for (; x + 32 <= n; x += 32) {
    const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + x));
    const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + x));
    const __m256i vc = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c + x));
    _mm512_storeu_si512(out + x, _mm512_add_epi16(AbsDifference32(vb, va), AbsDifference32(vc, vb)));
  }
  return x;
}

DIRECTIONAL_AVX512 int BendsAvx512(const uint8_t* a, const uint8_t* b, const uint8_t* c, Word* out, int x, int n) {
  for (; x + 32 <= n; x += 32) {
    const __m512i twice = _mm512_slli_epi16(Words32(b + x), 1);
    _mm512_storeu_si512(out + x,
                        _mm512_abs_epi16(_mm512_sub_epi16(twice, _mm512_add_epi16(Words32(a + x), Words32(c + x)))));
  }
  return x;
}

DIRECTIONAL_AVX512 int Sum3Avx512(const Word* a, const Word* b, const Word* c, Word* out, int x, int n) {
  for (; x + 32 <= n; x += 32)
    _mm512_storeu_si512(out + x, _mm512_add_epi16(_mm512_add_epi16(Load32(a + x), Load32(b + x)), Load32(c + x)));
  return x;
}

DIRECTIONAL_AVX512 int Weigh5Avx512(const Word* a, const Word* b, const Word* c, const Word* d, const Word* e,
                                    Word* out, int x, int n) {
  for (; x + 32 <= n; x += 32) {
    const __m512i mid = Load32(c + x);
    const __m512i near = _mm512_add_epi16(_mm512_add_epi16(Load32(b + x), Load32(d + x)), mid);
    const __m512i sum = _mm512_add_epi16(_mm512_add_epi16(Load32(a + x), Load32(e + x)), mid);
    _mm512_storeu_si512(out + x, _mm512_add_epi16(sum, _mm512_slli_epi16(near, 1)));
  }
  return x;
}

// Byte q of the 96 bytes of 32 pixels belongs to pixel q / 3.
struct SpreadIndices {
  // `first` covers bytes 0..63 and `last` bytes 64..95 in its lower half.
  uint8_t first[64], last[64];
  constexpr SpreadIndices() : first(), last() {
    for (int q = 0; q < 64; ++q) {
      first[q] = static_cast<uint8_t>(q / 3);
      // Byte 64 gives pixel 21 and byte 95 pixel 31. The upper half stays 0, as SpreadMask drops
      // the bits made from it.
      last[q] = static_cast<uint8_t>(q < 32 ? (64 + q) / 3 : 0);
    }
  }
};
constexpr SpreadIndices kSpread512{};

// Turns one bit per pixel into one bit per colour byte: the bits become bytes, the permutation
// repeats each three times, and the result is cut into three masks of 32, one for each store of
// SmoothAvx512.
DIRECTIONAL_AVX512_INLINE void SpreadMask(__mmask32 pixels, const __m512i& first, const __m512i& last,
                                          __mmask32 bytes[3]) {
  const __m512i v = _mm512_movm_epi8(pixels);
  const __mmask64 low = _mm512_movepi8_mask(_mm512_permutexvar_epi8(first, v));
  bytes[0] = static_cast<__mmask32>(low);
  bytes[1] = static_cast<__mmask32>(low >> 32);
  bytes[2] = static_cast<__mmask32>(_mm512_movepi8_mask(_mm512_permutexvar_epi8(last, v)));
}

DIRECTIONAL_AVX512 int SmoothAvx512(const Word* H, const Word* V, const DirectionalLimits& l, const uint8_t* up,
                                    const uint8_t* mid, const uint8_t* down, uint8_t* out, int x, int x1) {
  // The clamp of Limit16, for the same reason.
  auto limit = [](int v) { return static_cast<Word>(std::min(std::max(v, -1), 32767)); };
  const __m512i flatV = _mm512_set1_epi16(limit(l.flatV)), flatH = _mm512_set1_epi16(limit(l.flatH));
  const __m512i busyV = _mm512_set1_epi16(limit(l.busyV)), busyH = _mm512_set1_epi16(limit(l.busyH));
  const __m512i first = _mm512_loadu_si512(kSpread512.first), last = _mm512_loadu_si512(kSpread512.last);
  for (; x + 32 <= x1; x += 32) {
    const __m512i h = Load32(H + x), v = Load32(V + x);
    const __mmask32 both = (_mm512_cmpgt_epi16_mask(flatV, v) & _mm512_cmpgt_epi16_mask(flatH, h)) |
                           (_mm512_cmpgt_epi16_mask(v, busyV) & _mm512_cmpgt_epi16_mask(h, busyH)) |
                           _mm512_cmpeq_epi16_mask(h, v);
    const __mmask32 rowFirst = _mm512_cmpgt_epi16_mask(v, h);
    __mmask32 alongRow[3], alongColumn[3];
    SpreadMask(static_cast<__mmask32>(~both & rowFirst), first, last, alongRow);
    SpreadMask(static_cast<__mmask32>(~(both | rowFirst)), first, last, alongColumn);
    for (int k = 0; k < 3; ++k) {
      const size_t j = static_cast<size_t>(x) * 3 + 32 * k;
      const __m512i uc = Words32(up + j), mc = Words32(mid + j), dc = Words32(down + j);
      const __m512i rowUp =
          _mm512_add_epi16(_mm512_add_epi16(Words32(up + j - 3), Words32(up + j + 3)), _mm512_slli_epi16(uc, 1));
      const __m512i rowMid =
          _mm512_add_epi16(_mm512_add_epi16(Words32(mid + j - 3), Words32(mid + j + 3)), _mm512_slli_epi16(mc, 1));
      const __m512i rowDown =
          _mm512_add_epi16(_mm512_add_epi16(Words32(down + j - 3), Words32(down + j + 3)), _mm512_slli_epi16(dc, 1));
      // Starts from the 3 x 3 result; the masked moves below replace it where one direction was
      // chosen. The masks are disjoint, so their order does not matter.
      __m512i pick =
          _mm512_srli_epi16(_mm512_add_epi16(_mm512_add_epi16(rowUp, rowDown), _mm512_slli_epi16(rowMid, 1)), 4);
      pick = _mm512_mask_mov_epi16(pick, alongRow[k], _mm512_srli_epi16(rowMid, 2));
      pick = _mm512_mask_mov_epi16(
          pick, alongColumn[k],
          _mm512_srli_epi16(_mm512_add_epi16(_mm512_add_epi16(uc, dc), _mm512_slli_epi16(mc, 1)), 2));
      // This conversion truncates, which loses nothing because each weighted average is at most
      // 255.
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j), _mm512_cvtepi16_epi8(pick));
    }
  }
  return x;
}
#pragma GCC diagnostic pop
#else
int LumaAvx512(const uint8_t*, uint8_t*, int x, int) { return x; }
int StepsAvx512(const uint8_t*, const uint8_t*, const uint8_t*, Word*, int x, int) { return x; }
int BendsAvx512(const uint8_t*, const uint8_t*, const uint8_t*, Word*, int x, int) { return x; }
int Sum3Avx512(const Word*, const Word*, const Word*, Word*, int x, int) { return x; }
int Weigh5Avx512(const Word*, const Word*, const Word*, const Word*, const Word*, Word*, int x, int) { return x; }
int SmoothAvx512(const Word*, const Word*, const DirectionalLimits&, const uint8_t*, const uint8_t*, const uint8_t*,
                 uint8_t*, int x, int) {
  return x;
}
int LumaAvx2(const uint8_t*, uint8_t*, int x, int) { return x; }
int StepsAvx2(const uint8_t*, const uint8_t*, const uint8_t*, Word*, int x, int) { return x; }
int BendsAvx2(const uint8_t*, const uint8_t*, const uint8_t*, Word*, int x, int) { return x; }
int Sum3Avx2(const Word*, const Word*, const Word*, Word*, int x, int) { return x; }
int Weigh5Avx2(const Word*, const Word*, const Word*, const Word*, const Word*, Word*, int x, int) { return x; }
int SmoothAvx2(const Word*, const Word*, const DirectionalLimits&, const uint8_t*, const uint8_t*, const uint8_t*,
               uint8_t*, int x, int) {
  return x;
}
#endif

// A block form run over [x, n), then, where a tail is left and the span holds a whole block, once
// more over the last whole block: every form writes its outputs from inputs it never writes, so
// the overlap writes the same values again. Returns the first element left.
template <typename Form>
int WithLastBlock(const Form& form, int block, int x, int n) {
  // With x = 0, n = 100 and blocks of 32, the first call stops at 96 and the second redoes 68..99,
  // so nothing is left for the plain loop. A span shorter than a block is handed on as it is.
  const int left = form(x);
  if (left >= n || n - x < block) return left;
  form(n - block);
  return n;
}

// The row passes, each in its widest form the processor runs, the plain loop for what is left.
class RowPasses {
 public:
  RowPasses() : avx2_(HasAvx2()), avx512_(HasAvx512Vbmi()) {}

  void Luma(const uint8_t* rgb, uint8_t* luma, int n) const {
    // LumaAvx2 steps by 16, but Fast repeats its last 32: a row of 40 is done as 0..31 and then
    // 8..39, while a row of 20 leaves 16..19 to the plain loop.
    int x = Fast(
        64, 0, n, [&](int from) { return LumaAvx512(rgb, luma, from, n); },
        [&](int from) { return LumaAvx2(rgb, luma, from, n); });
    for (; x < n; ++x) luma[x] = static_cast<uint8_t>((rgb[3 * x] + 2 * rgb[3 * x + 1] + rgb[3 * x + 2]) >> 2);
  }
  // |b - a| + |c - b|
  void Steps(const uint8_t* a, const uint8_t* b, const uint8_t* c, Word* out, int n) const {
    int x = Fast(
        32, 0, n, [&](int from) { return StepsAvx512(a, b, c, out, from, n); },
        [&](int from) { return StepsAvx2(a, b, c, out, from, n); });
    for (; x < n; ++x) out[x] = static_cast<Word>(std::abs(b[x] - a[x]) + std::abs(c[x] - b[x]));
  }
  // |2b - a - c|
  void Bends(const uint8_t* a, const uint8_t* b, const uint8_t* c, Word* out, int n) const {
    int x = Fast(
        32, 0, n, [&](int from) { return BendsAvx512(a, b, c, out, from, n); },
        [&](int from) { return BendsAvx2(a, b, c, out, from, n); });
    for (; x < n; ++x) out[x] = static_cast<Word>(std::abs(2 * b[x] - a[x] - c[x]));
  }
  void Sum3(const Word* a, const Word* b, const Word* c, Word* out, int n) const {
    int x = Fast(
        32, 0, n, [&](int from) { return Sum3Avx512(a, b, c, out, from, n); },
        [&](int from) { return Sum3Avx2(a, b, c, out, from, n); });
    for (; x < n; ++x) out[x] = static_cast<Word>(a[x] + b[x] + c[x]);
  }
  // a + 2b + 3c + 2d + e
  void Weigh5(const Word* a, const Word* b, const Word* c, const Word* d, const Word* e, Word* out, int n) const {
    int x = Fast(
        32, 0, n, [&](int from) { return Weigh5Avx512(a, b, c, d, e, out, from, n); },
        [&](int from) { return Weigh5Avx2(a, b, c, d, e, out, from, n); });
    for (; x < n; ++x) out[x] = static_cast<Word>(a[x] + 2 * b[x] + 3 * c[x] + 2 * d[x] + e[x]);
  }
  // H and V are indexed by pixel, the rows by byte. `out` must not be any of the three input rows:
  // smoothed bytes would otherwise feed the next pixel and the repeated last block.
  void Smooth(const Word* H, const Word* V, const DirectionalLimits& l, const uint8_t* up, const uint8_t* mid,
              const uint8_t* down, uint8_t* out, int x0, int x1) const {
    int x = Fast(
        32, x0, x1, [&](int from) { return SmoothAvx512(H, V, l, up, mid, down, out, from, x1); },
        [&](int from) { return SmoothAvx2(H, V, l, up, mid, down, out, from, x1); });
    for (; x < x1; ++x) {
      const size_t i = static_cast<size_t>(x) * 3;
      // The tail calls the per-pixel rule itself, so a change to that rule must be made in both
      // vector forms too, or columns of one row would be treated differently.
      SmoothPixelAlong(DecideDirection(l, H[x], V[x]), up, mid, down, i, out + i);
    }
  }

 private:
  // The AVX-512 form (blocks of `wide`), then the AVX2 one (half as wide) over what it leaves.
  template <typename Avx512, typename Avx2>
  int Fast(int wide, int x, int n, const Avx512& avx512, const Avx2& avx2) const {
    // With blocks of 32, a span of 50 is finished here and AVX2 finds nothing left; a span of 20
    // passes through untouched and AVX2 does 0..15 and then 4..19.
    if (avx512_) x = WithLastBlock(avx512, wide, x, n);
    if (avx2_) x = WithLastBlock(avx2, wide / 2, x, n);
    return x;
  }

  bool avx2_, avx512_;
};

}  // namespace

void SmoothDirectionalRows(uint8_t* rgb, int w, int h, bool wide, const DirectionalLimits& limits) {
  // The first differences read one pixel around the centre, the second differences of the 3 x 3
  // centre two.
  const int border = wide ? 2 : 1;
  // Without an interior the frame stays as it is. Past this point the lengths w - 2, and w - 4
  // when wide, are at least 1.
  if (rgb == nullptr || w <= 2 * border || h <= 2 * border) return;
  const RowPasses pass;
  const size_t stride = static_cast<size_t>(w) * 3;
  auto row = [&](int r) { return rgb + static_cast<size_t>(r) * stride; };
  // The wide form reads luma from y - 2 to y + 2, which sets the five rows.
  RowRing<uint8_t> luma(5, w);
  // First differences: the steps along each row (H) and across it (V). Second differences: the
  // bends along each row summed over three columns, and those across it weighed 1 2 3 2 1 over five.
  RowRing<Word> alongRows(5, w), acrossRows(3, w);
  // The outer `border` entries of H and V are not computed, and Smooth does not read them.
  // `scratch` holds one row between two passes, so each result must be used up before the next one
  // is made.
  std::vector<Word> H(w), V(w), scratch(w);
  // Runs ahead of the smoothing: rows up to y + border get their luma before row y is written, so
  // all luma comes from unsmoothed pixels.
  auto makeLuma = [&](int last) {
    for (; luma.next <= last; ++luma.next) pass.Luma(row(luma.next), luma[luma.next], w);
  };
  // The rows above, and the one being written, as they were before the smoothing.
  std::vector<uint8_t> above(row(border - 1), row(border - 1) + stride), current(stride);
  for (int y = border; y < h - border; ++y) {
    makeLuma(y + border);
    if (wide) {
      // The first y, 2, makes rows 0 to 4; each later y adds one.
      for (RowRing<Word>& s = alongRows; s.next <= y + 2; ++s.next) {
        const uint8_t* L = luma[s.next];
        // Entry x of scratch is the bend centred on column x, defined from 1 to w - 2; the sum
        // over three columns then exists from 2 to w - 3.
        pass.Bends(L, L + 1, L + 2, scratch.data() + 1, w - 2);
        pass.Sum3(scratch.data() + 1, scratch.data() + 2, scratch.data() + 3, s[s.next] + 2, w - 4);
      }
      // Row s.next needs the luma row below it, so going up to y + 1 uses row y + 2, the last one
      // makeLuma has made.
      for (RowRing<Word>& s = acrossRows; s.next <= y + 1; ++s.next) {
        // Row 0 has no row above it to bend against. It is never read either, since y - 1 is at
        // least 1.
        if (s.next == 0) continue;
        pass.Bends(luma[s.next - 1], luma[s.next], luma[s.next + 1], scratch.data(), w);
        const Word* b = scratch.data();
        // Starting at b, the output for column x takes the bends of columns x - 2 to x + 2, with
        // the weight 3 on x.
        pass.Weigh5(b, b + 1, b + 2, b + 3, b + 4, s[s.next] + 2, w - 4);
      }
      // Three overlapping windows of three rows cover row y three times, rows y - 1 and y + 1
      // twice and the outer ones once, hence 1 2 3 2 1.
      pass.Weigh5(alongRows[y - 2] + 2, alongRows[y - 1] + 2, alongRows[y] + 2, alongRows[y + 1] + 2,
                  alongRows[y + 2] + 2, H.data() + 2, w - 4);
      pass.Sum3(acrossRows[y - 1] + 2, acrossRows[y] + 2, acrossRows[y + 1] + 2, V.data() + 2, w - 4);
    } else {
      // Only rows y - 1 to y + 1 are read here, so the ring of five is more than enough.
      for (RowRing<Word>& s = alongRows; s.next <= y + 1; ++s.next) {
        const uint8_t* L = luma[s.next];
        pass.Steps(L, L + 1, L + 2, s[s.next] + 1, w - 2);
      }
      pass.Sum3(alongRows[y - 1] + 1, alongRows[y] + 1, alongRows[y + 1] + 1, H.data() + 1, w - 2);
      // The steps across the rows are made afresh for each y, because they are centred on row y
      // alone and no later row reuses them.
      pass.Steps(luma[y - 1], luma[y], luma[y + 1], scratch.data(), w);
      pass.Sum3(scratch.data(), scratch.data() + 1, scratch.data() + 2, V.data() + 1, w - 2);
    }
    // Row y is about to be overwritten while its own pixels are still needed, both as the middle
    // row now and as the row above for y + 1.
    std::memcpy(current.data(), row(y), stride);
    // row(y + 1) can be read from the frame directly, as it has not been smoothed yet.
    pass.Smooth(H.data(), V.data(), limits, above.data(), current.data(), row(y + 1), row(y), border, w - border);
    // The unsmoothed row y becomes `above` for the next y; the other buffer is overwritten by the
    // next copy.
    std::swap(above, current);
  }
}
