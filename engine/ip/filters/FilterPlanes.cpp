/*
 * Turns packed B, G, R pixels into separate colour planes, luma and colour differences, and merges
 * the differences back. The splits share one routine that takes whole blocks first and finishes
 * pixel by pixel from the count the blocks report; luma from planes has the same shape. The
 * table-based formulas read one set of double products, so their bytes depend on the order of
 * additions and on truncation. A frame object ties the image to its planes and must outlive their
 * use, since it may own their storage.
 */
#include "engine/ip/filters/FilterPlanes.h"

#include <immintrin.h>

#include <cstring>
#include <new>

#include "engine/common/TargetChoice.h"
#include "engine/common/TargetRegions.h"
#include "engine/common/WordLanes.h"
#include "engine/ip/Numeric.h"

namespace {

// Products of the luma formulas, exactly as the per-pixel doubles; sums keep their order.
struct LumaTables {
  // Double addition is not associative: regrouping the three products can move a sum across an
  // integer, and truncation then changes the byte.
  double g59[256], r30[256], b11[256];
  LumaTables() {
    for (int i = 0; i < 256; ++i) {
      g59[i] = 0.59 * i;
      r30[i] = 0.30 * i;
      b11[i] = 0.11 * i;
    }
  }
};
// Built on the first call, with the language guarding concurrent first calls, and only read
// afterwards.
const LumaTables& Luma() {
  static const LumaTables tables;
  return tables;
}

// Takes B, G, R in memory order. For 10, 20, 30 the sum is (11.8 + 9) + 1.1 = 21.9, which
// truncates to 21.
inline uint8_t LumaL1(const LumaTables& t, const uint8_t* px) {
  const double x = (t.g59[px[1]] + t.r30[px[2]]) + t.b11[px[0]];
  if (x <= 0) return 0;
  if (x >= 255) return 255;
  return static_cast<uint8_t>(x);
}

#if defined(__x86_64__) || defined(__i386__)
// The first whole blocks of 16 pixels split by byte shuffles (any plane may be null) and copied
// whole to `copy` (unless null); the count done.
__attribute__((target("ssse3"))) int32_t SplitBlocks(const uint8_t* src, int32_t n, uint8_t* red, uint8_t* green,
                                                     uint8_t* blue, uint8_t* copy) {
  int32_t i = 0;
  // Only full blocks are taken, so no load or store passes pixel n: with n = 40 the return is 32
  // and the caller finishes the last 8.
  for (; i + 16 <= n; i += 16) {
    __m128i b, g, r;
    lanes::LoadBgr16(src + 3 * i, b, g, r);
    if (copy) std::memcpy(copy + 3 * i, src + 3 * i, 48);
    if (blue) _mm_storeu_si128(reinterpret_cast<__m128i*>(blue + i), b);
    if (green) _mm_storeu_si128(reinterpret_cast<__m128i*>(green + i), g);
    if (red) _mm_storeu_si128(reinterpret_cast<__m128i*>(red + i), r);
  }
  return i;
}
#endif

// Blocks of 16 where the processor shuffles bytes (the AVX2 level and up), the rest pixel by pixel.
void SplitInto(const uint8_t* src, int32_t n, uint8_t* red, uint8_t* green, uint8_t* blue, uint8_t* copy = nullptr) {
  int32_t i = 0;
#if defined(__x86_64__) || defined(__i386__)
  // The block routine is compiled for SSSE3 and must not run on a processor without it; i then
  // stays 0 and the loop below takes the whole run.
  if (TargetChoice() >= 1) i = SplitBlocks(src, n, red, green, blue, copy);
#endif
  if (copy) std::memcpy(copy + 3 * static_cast<size_t>(i), src + 3 * static_cast<size_t>(i), 3 * static_cast<size_t>(n - i));
  for (; i < n; ++i) {
    if (blue) blue[i] = src[3 * i];
    if (green) green[i] = src[3 * i + 1];
    if (red) red[i] = src[3 * i + 2];
  }
}

}  // namespace

// Unlike the shared routine, this writes all three planes unconditionally, so none may be null.
void SplitRGBPlanesReference(const uint8_t* src, int32_t n, uint8_t* red, uint8_t* green, uint8_t* blue) {
  for (int32_t i = 0; i < n; ++i) {
    blue[i] = src[3 * i];
    green[i] = src[3 * i + 1];
    red[i] = src[3 * i + 2];
  }
}

void SplitRGBPlanes(const uint8_t* src, int32_t n, uint8_t* red, uint8_t* green, uint8_t* blue) {
  SplitInto(src, n, red, green, blue);
}

void ComputeLuma(const uint8_t* src, int32_t n, uint8_t* dst) {
  const LumaTables& t = Luma();
  for (int32_t i = 0; i < n; ++i) dst[i] = LumaL1(t, src + 3 * i);
}

#if defined(__x86_64__) || defined(__i386__)
VYN_AVX512_BEGIN
namespace {
inline __m512d BytesAsDoubles8(const uint8_t* p) {
  return _mm512_cvtepi32_pd(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
}
// The first whole blocks of 8 pixels in lanes; the count done. The products are the tables' and
// a sum is never below 0.
int32_t LumaFromPlanesBlocks(const uint8_t* red, const uint8_t* green, const uint8_t* blue, int32_t n, uint8_t* dst) {
  const __m512d kg = _mm512_set1_pd(0.59), kr = _mm512_set1_pd(0.30), kb = _mm512_set1_pd(0.11);
  const __m512d top = _mm512_set1_pd(255);
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    // Green and red are added first, as in the scalar form, to give the same rounding.
    const __m512d gr = _mm512_add_pd(_mm512_mul_pd(kg, BytesAsDoubles8(green + i)), _mm512_mul_pd(kr, BytesAsDoubles8(red + i)));
    // Limiting before the conversion keeps each lane within 0..255, so the narrowing to bytes
    // drops nothing.
    const __m512d x = _mm512_min_pd(_mm512_add_pd(gr, _mm512_mul_pd(kb, BytesAsDoubles8(blue + i))), top);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i), _mm256_cvtepi32_epi8(_mm512_cvttpd_epi32(x)));
  }
  return i;
}
}  // namespace
VYN_AVX512_END
#endif

void ComputeLumaFromPlanes(const uint8_t* red, const uint8_t* green, const uint8_t* blue, int32_t n, uint8_t* dst) {
  int32_t i = 0;
#if defined(__x86_64__) || defined(__i386__)
  if (HasAvx512Bw()) i = LumaFromPlanesBlocks(red, green, blue, n, dst);
#endif
  const LumaTables& t = Luma();
  for (; i < n; ++i) {
    // Rebuilt in B, G, R order because the scalar helper indexes a packed pixel.
    const uint8_t px[3] = {blue[i], green[i], red[i]};
    dst[i] = LumaL1(t, px);
  }
}

void ComputeLumaApprox(const uint8_t* src, int32_t n, uint8_t* dst) {
  // The largest sum is 4 * 255 = 1020, and 1020 >> 2 = 255, so no limit is needed. Pixel 10, 20,
  // 30 gives 80 >> 2 = 20, where the weighted luma gives 21.
  for (int32_t i = 0; i < n; ++i)
    dst[i] = static_cast<uint8_t>((src[3 * i] + 2 * src[3 * i + 1] + src[3 * i + 2]) >> 2);
}

void ComputeLumaPadded(const uint8_t* src, int32_t w, int32_t h, int32_t p, uint8_t* dst) {
  // With p below both sizes, a reflected index lands inside the image: the farthest, 2p, is at
  // most p + w - 1.
  if (w <= 0 || h <= 0 || p < 0 || p >= w || p >= h) return;
  const LumaTables& t = Luma();
  const size_t pw = static_cast<size_t>(w) + 2 * static_cast<size_t>(p);
  const int32_t ph = h + 2 * p;
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = dst + (static_cast<size_t>(y) + p) * pw + p;
    const uint8_t* s = src + static_cast<size_t>(y) * w * 3;
    for (int32_t x = 0; x < w; ++x) row[x] = LumaL1(t, s + 3 * x);
  }
  // Runs after the image's own luma is in place. Margin samples read only that inner area, never
  // other margin samples, so the row order does not matter.
  for (int32_t r = 0; r < ph; ++r) {
    // With p = 2 and h = 5 the image holds rows 2 to 6: row 0 reads row 4, row 1 reads 3, row 7
    // reads 5 and row 8 reads 4.
    const int32_t sr = r < p ? 2 * p - r : (r >= p + h ? 2 * (p + h - 1) - r : r);
    uint8_t* row = dst + static_cast<size_t>(r) * pw;
    const uint8_t* from = dst + static_cast<size_t>(sr) * pw;
    const bool inside = r >= p && r < p + h;
    for (int32_t c = 0; c < static_cast<int32_t>(pw); ++c) {
      if (inside && c >= p && c < p + w) continue;
      const int32_t sc = c < p ? 2 * p - c : (c >= p + w ? 2 * (p + w - 1) - c : c);
      row[c] = from[sc];
    }
  }
}

void SplitLumaColourDiff(int32_t w, int32_t h, const uint8_t* src, uint8_t* luma, int16_t* dr, int16_t* db) {
  if (w <= 0 || h <= 0) return;
  const LumaTables& t = Luma();
  const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* px = src + 3 * i;
    // Blue is added before red here, unlike the other luma, so the two are not interchangeable
    // byte for byte.
    const double x = (t.g59[px[1]] + t.b11[px[0]]) + t.r30[px[2]];
    const int32_t y = x >= 255 ? 255 : (x <= 0 ? 0 : static_cast<int32_t>(x));
    luma[i] = static_cast<uint8_t>(y);
    // Taken from the truncated luma, so adding it back restores red exactly; the range -255..255
    // needs a signed 16-bit value.
    dr[i] = static_cast<int16_t>(px[2] - y);
    db[i] = static_cast<int16_t>(px[0] - y);
  }
}

void MergeLumaColourDiff(int32_t w, int32_t h, uint8_t* dst, const uint8_t* luma, const int16_t* dr,
                         const int16_t* db) {
  if (w <= 0 || h <= 0) return;
  const LumaTables& t = Luma();
  const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
  for (size_t i = 0; i < n; ++i) {
    const int32_t y = luma[i];
    const int32_t r = ClampIntToByte(y + dr[i]);
    const int32_t b = ClampIntToByte(y + db[i]);
    // Uses the limited red and blue, so green makes up for what the limits cut off. Green does not
    // round-trip exactly: 10, 20, 30 has luma 21, and (21 - 10.1) / 0.59 is about 18.47, not 20.
    const double g = (y - (t.b11[b] + t.r30[r])) * 1.6949152542372883;
    uint8_t* px = dst + 3 * i;
    px[0] = static_cast<uint8_t>(b);
    px[1] = ClampToByte(g);
    px[2] = static_cast<uint8_t>(r);
  }
}

FilterFrame::FilterFrame(IPContext& ctx, bool split)
    : w(ctx.Info->Width),
      h(ctx.Info->Height),
      n(0),
      rgb(ctx.Rgb),
      red(ctx.ScratchRed),
      green(ctx.ScratchGreen),
      blue(ctx.ScratchBlue) {
  // An invalid size becomes an empty frame, so loops over w, h or n do nothing.
  if (w <= 0 || h <= 0) w = h = 0;
  n = static_cast<size_t>(w) * static_cast<size_t>(h);
  // One missing plane is enough to replace all three, which then share a single block.
  if (!red || !green || !blue) {
    own_ = new (std::nothrow) uint8_t[3 * n + 1];
    // A failed allocation is reported only as an empty frame; nothing is thrown.
    if (!own_) {
      w = h = 0;
      n = 0;
    }
    red = own_;
    green = own_ + n;
    blue = own_ + 2 * n;
  }
  // Without the split the planes hold whatever was there before, and the caller must fill them
  // before reading.
  if (split) Split();
}

// Null when the context's planes are in use, and deleting null does nothing; those planes are
// never freed here.
FilterFrame::~FilterFrame() { delete[] own_; }

void FilterFrame::Split() { SplitRGBPlanes(rgb, static_cast<int32_t>(n), red, green, blue); }

void FilterFrame::SplitAndCopy(uint8_t* copy) { SplitInto(rgb, static_cast<int32_t>(n), red, green, blue, copy); }

// Red and blue are passed as null, so those planes keep their earlier contents.
void FilterFrame::SplitGreen() { SplitInto(rgb, static_cast<int32_t>(n), nullptr, green, nullptr); }
