// A 16-tap kernel behind and above the pixel, a frame of 3 cut off, the rest enlarged back. Taps
// are addressed by storage position, so left of column 0 they read the end of the row above.
#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "engine/common/DemosaicRows.h"
#include "engine/common/ImageResample.h"
#include "engine/common/ReusedBuffer.h"
#include "engine/common/TargetRegions.h"
#include "engine/common/WordLanes.h"
#include "engine/ip/filters/FilterPlanes.h"
#include "engine/ip/filters/NoiseFilters.h"
#include "platform/cpu/CpuLimit.h"

namespace {
struct Tap {
  int dy, dx;
  double weight;
};
constexpr Tap kTaps[16] = {
    {-2, -4, 0.048}, {-2, -3, 0.069}, {-2, -2, 0.056}, {-2, -1, 0.022}, {-1, -5, 0.029}, {-1, -4, 0.073},
    {-1, -3, 0.113}, {-1, -2, 0.096}, {-1, -1, 0.050}, {0, -4, 0.055},  {0, -3, 0.112},  {0, -2, 0.105},
    {0, -1, 0.058},  {1, -3, 0.040},  {1, -2, 0.042},  {1, -1, 0.030},
};

uint8_t Limit(double v) { return v <= 0 ? 0 : (v >= 255 ? 255 : static_cast<uint8_t>(v)); }

// Columns x0 .. x1 - 1 of one plane's row into out, `stride` bytes apart.
void RowScalar(const uint8_t* p, const ptrdiff_t offset[16], int32_t x0, int32_t x1, uint8_t* out, int stride) {
  for (int32_t x = x0; x < x1; ++x) {
    double v = 0;
    for (int t = 0; t < 16; ++t) v += kTaps[t].weight * p[x + offset[t]];
    out[(x - x0) * stride] = Limit(v);
  }
}

#if defined(__x86_64__) || defined(__i386__)
// The AVX2 form takes four pixels in double lanes, each adding the taps in the reference's order
// (no fused multiply-adds), so each lane rounds as the reference does. Returns the first column left.
__attribute__((target("avx2"))) int32_t RowAvx2(const uint8_t* p, const ptrdiff_t offset[16], int32_t x1,
                                                uint8_t* out) {
  int32_t x = 3;
  for (; x + 4 <= x1; x += 4) {
    __m256d v = _mm256_setzero_pd();
    for (int t = 0; t < 16; ++t) {
      int32_t four;
      std::memcpy(&four, p + x + offset[t], 4);
      const __m256d s = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(four)));
      v = _mm256_add_pd(v, _mm256_mul_pd(_mm256_set1_pd(kTaps[t].weight), s));
    }
    alignas(16) int32_t b[4];
    const __m256d limited = _mm256_min_pd(_mm256_max_pd(v, _mm256_setzero_pd()), _mm256_set1_pd(255));
    _mm_store_si128(reinterpret_cast<__m128i*>(b), _mm256_cvttpd_epi32(limited));
    for (int i = 0; i < 4; ++i) out[(x - 3 + i) * 3] = static_cast<uint8_t>(b[i]);
  }
  return x;
}

// The AVX-512 form sums the taps exactly in thousandths (the weights are 0.001 W) by word pairs,
// even and odd columns apart: the double sum is within 1e-12 of S / 1000, so it truncates to
// S / 1000 unless that is a whole number, where the reference's rounding decides; those few
// pixels are summed again tap by tap. Word rows hold a plane's row from 8 samples before its
// start, so that reads left of column 0 find the row above as the reference does.
constexpr int kWordRowLead = 8;
constexpr int kBlock = 32;
struct TapPair {
  int row;  // 0 .. 3 for dy -2 .. 1
  int dx;   // of the first tap; the second is dx + 1
  int16_t first, second;
};
constexpr TapPair kPairs[9] = {{0, -4, 48, 69}, {0, -2, 56, 22}, {1, -5, 29, 73}, {1, -3, 113, 96}, {1, -1, 50, 0},
                               {2, -4, 55, 112}, {2, -2, 105, 58}, {3, -3, 40, 42},  {3, -1, 30, 0}};

// Every tap once in the pairs, at a thousand times its weight.
constexpr bool PairsHoldTheTaps() {
  int found = 0;
  for (const TapPair& p : kPairs)
    for (int k = 0; k < 2; ++k) {
      const int16_t thousandths = k ? p.second : p.first;
      if (thousandths == 0) continue;
      for (const Tap& t : kTaps)
        if (t.dy == p.row - 2 && t.dx == p.dx + k) {
          const double d = t.weight * 1000 - thousandths;
          if (d > 1e-9 || d < -1e-9) return false;
          ++found;
        }
    }
  return found == 16;
}
static_assert(PairsHoldTheTaps(), "the word pairs must hold the 16 taps");

VYN_AVX512_BEGIN
// Source row r of plane p (w samples a row) into words, from sample r w - 8 to the row's end.
void WordRow(const uint8_t* p, int32_t w, int32_t r, int16_t* words) {
  const uint8_t* from = p + static_cast<ptrdiff_t>(r) * w - kWordRowLead;
  const int32_t n = w + kWordRowLead;
  int32_t i = 0;
  for (; i + 32 <= n; i += 32)
    _mm512_storeu_si512(words + i, _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i))));
  for (; i < n; ++i) words[i] = from[i];
}

// Columns 3 .. w - 4 of one row into `line` (column 3 first) from the word rows of dy = -2 .. 1;
// p is the row in its plane. Needs w - 6 >= 32: the last block overlaps the one before.
void RowAvx512(const int16_t* const rows[4], const uint8_t* p, const ptrdiff_t offset[16], int32_t w,
               uint8_t* line) {
  const int32_t x1 = w - 3;
  for (int32_t start = 3; start < x1; start += kBlock) {
    const int32_t x = start + kBlock <= x1 ? start : x1 - kBlock;
    __m512i even = _mm512_setzero_si512(), odd = _mm512_setzero_si512();
    for (const TapPair& t : kPairs) {
      const int16_t* q = rows[t.row] + kWordRowLead + x + t.dx;
      const __m512i weights = _mm512_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(t.second) << 16 | uint16_t(t.first)));
      even = _mm512_add_epi32(even, _mm512_madd_epi16(_mm512_loadu_si512(q), weights));
      odd = _mm512_add_epi32(odd, _mm512_madd_epi16(_mm512_loadu_si512(q + 1), weights));
    }
    // floor(S / 1000) = floor(floor(S / 8) / 125), the latter by a multiply for S <= 998 * 255.
    const __m512i thousand = _mm512_set1_epi32(1000), zero = _mm512_setzero_si512();
    const __m512i qe = _mm512_srli_epi32(_mm512_mullo_epi32(_mm512_srli_epi32(even, 3), _mm512_set1_epi32(33555)), 22);
    const __m512i qo = _mm512_srli_epi32(_mm512_mullo_epi32(_mm512_srli_epi32(odd, 3), _mm512_set1_epi32(33555)), 22);
    const __mmask16 wholeEven = _mm512_cmpeq_epi32_mask(_mm512_mullo_epi32(qe, thousand), even) &
                                _mm512_cmpneq_epi32_mask(even, zero);
    const __mmask16 wholeOdd = _mm512_cmpeq_epi32_mask(_mm512_mullo_epi32(qo, thousand), odd) &
                               _mm512_cmpneq_epi32_mask(odd, zero);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(line + x - 3),
                        _mm512_cvtepi32_epi16(_mm512_or_si512(qe, _mm512_slli_epi32(qo, 8))));
    for (uint32_t m = wholeEven | static_cast<uint32_t>(wholeOdd) << 16; m; m &= m - 1) {
      const int bit = __builtin_ctz(m);
      const int32_t c = x + (bit < 16 ? 2 * bit : 2 * (bit - 16) + 1);
      RowScalar(p, offset, c, c + 1, line + c - 3, 1);
    }
  }
}

void InterleaveRowAvx512(const uint8_t* const lines[3], int32_t count, uint8_t* out) {
  InterleaveRow<lanes::Lanes16>(lines[0], lines[1], lines[2], count, out);
}
VYN_AVX512_END
#endif

#if defined(__x86_64__) || defined(__i386__)
// The cropped image's rows by the AVX-512 form, one at a time in order. Per plane a ring of the
// four word rows a row reads (slot r & 3 holds row r), and a line of filtered bytes, interleaved
// into the row once all three are done.
class CroppedRowsAvx512 {
 public:
  CroppedRowsAvx512(const FilterFrame& f, const ptrdiff_t offset[16])
      : planes_{f.blue, f.green, f.red}, w_(f.w), cw_(f.w - 6), offset_(offset), wordRow_(static_cast<size_t>(f.w) + kWordRowLead) {
    thread_local ReusedBuffer<int16_t> wordBuffer;
    thread_local ReusedBuffer<uint8_t> lineBuffer;
    words_ = wordBuffer.Get(3 * 4 * wordRow_);
    lines_ = lineBuffer.Get(6 * static_cast<size_t>(cw_));  // the three lines, then the row
  }
  bool ok() const { return words_ && lines_; }

  // Cropped row r (image row r + 3) into out, 3 cw bytes.
  void Row(int32_t r, uint8_t* out) {
    const int32_t y = r + 3;
    for (int c = 0; c < 3; ++c) {
      for (int32_t k = std::max(loaded_ + 1, y - 2); k <= y + 1; ++k) WordRow(planes_[c], w_, k, Slot(c, k));
      const int16_t* const rows[4] = {Slot(c, y - 2), Slot(c, y - 1), Slot(c, y), Slot(c, y + 1)};
      RowAvx512(rows, planes_[c] + static_cast<size_t>(y) * w_, offset_, w_, lines_ + c * static_cast<size_t>(cw_));
    }
    loaded_ = y + 1;
    const uint8_t* const line[3] = {lines_, lines_ + cw_, lines_ + 2 * cw_};
    InterleaveRowAvx512(line, cw_, out);
  }
  // For the enlargement: each row into the object's own row.
  static const uint8_t* Next(void* self, int r) {
    CroppedRowsAvx512& rows = *static_cast<CroppedRowsAvx512*>(self);
    uint8_t* const out = rows.lines_ + 3 * static_cast<size_t>(rows.cw_);
    rows.Row(r, out);
    return out;
  }

 private:
  int16_t* Slot(int c, int32_t r) { return words_ + (static_cast<size_t>(c) * 4 + (r & 3)) * wordRow_; }
  const uint8_t* planes_[3];
  int32_t w_, cw_;
  const ptrdiff_t* offset_;
  size_t wordRow_;
  int16_t* words_;
  uint8_t* lines_;
  int32_t loaded_ = 0;  // word rows up to this one are in their slots (row 0 is never read)
};
#endif

void Enlarge(IPContext& ctx, bool fast) {
  FilterFrame f(ctx);
  if (f.w < 7 || f.h < 7) return;
  const int32_t cw = f.w - 6, ch = f.h - 6;
  ptrdiff_t offset[16];
  for (int t = 0; t < 16; ++t) offset[t] = static_cast<ptrdiff_t>(kTaps[t].dy) * f.w + kTaps[t].dx;
#if defined(__x86_64__) || defined(__i386__)
  if (fast && HasAvx512Bw() && cw >= kBlock) {
    CroppedRowsAvx512 rows(f, offset);
    if (!rows.ok()) return;
    // Each cropped row made as the enlargement reaches it, where it can; else the whole image first.
    if (ImageEnlargeBilinearRows(CroppedRowsAvx512::Next, &rows, cw, ch, f.rgb, f.w, f.h)) return;
    thread_local ReusedBuffer<uint8_t> croppedBuffer;
    uint8_t* const cropped = croppedBuffer.Get(static_cast<size_t>(cw) * ch * 3);
    if (!cropped) return;
    for (int32_t r = 0; r < ch; ++r) rows.Row(r, cropped + static_cast<size_t>(r) * cw * 3);
    ImageResampleBilinear(cropped, cw, ch, f.rgb, f.w, f.h);
    return;
  }
#endif
  // Every byte is written before it is read.
  thread_local ReusedBuffer<uint8_t> croppedBuffer;
  uint8_t* const cropped = croppedBuffer.Get(static_cast<size_t>(cw) * ch * 3);
  if (!cropped) return;
  const uint8_t* planes[3] = {f.blue, f.green, f.red};
  const int32_t x1 = f.w - 3;
  for (int32_t y = 3; y <= f.h - 4; ++y) {
    uint8_t* out = cropped + static_cast<size_t>(y - 3) * cw * 3;
    for (int c = 0; c < 3; ++c) {
      const uint8_t* p = planes[c] + static_cast<size_t>(y) * f.w;
      int32_t x = 3;
#if defined(__x86_64__) || defined(__i386__)
      if (fast && HasAvx2()) x = RowAvx2(p, offset, x1, out + c);
#endif
      RowScalar(p, offset, x, x1, out + c + (x - 3) * 3, 3);
    }
  }
  (fast ? ImageEnlargeBilinear : ImageResampleBilinear)(cropped, cw, ch, f.rgb, f.w, f.h);
}

}  // namespace

void SmoothCropEnlarge(IPContext& ctx) { Enlarge(ctx, true); }

void SmoothCropEnlargeReference(IPContext& ctx) { Enlarge(ctx, false); }
