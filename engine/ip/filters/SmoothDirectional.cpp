// Averages each pixel along every direction whose change, a median of 13 differences of the
// intensity B + G + R, is within 5 of the flattest one. Five of the 13 are one difference m, so
// the median is m held between the second lowest and second highest of the other eight: the fast
// form takes it so, row by row on bands of rows with a reflected border of two.
#include <immintrin.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "engine/common/DemosaicRows.h"
#include "engine/common/TargetRegions.h"
#include "engine/ip/filters/FilterPlanes.h"
#include "engine/ip/filters/NoiseFilters.h"
#include "platform/cpu/CpuLimit.h"

int32_t Median13Int(int32_t v[13]) {
  for (int i = 0; i < 7; ++i)
    for (int j = i + 1; j < 13; ++j)
      if (v[i] > v[j]) std::swap(v[i], v[j]);
  return v[6];
}

namespace {

struct Offset {
  int dx, dy;
};
struct Difference {
  Offset a, b;
};
// Nine differences per direction; the fifth counts five times.
constexpr Difference kLists[4][9] = {
    {{{-1, -1}, {-1, 0}},
     {{0, -1}, {0, 0}},
     {{1, -1}, {1, 0}},
     {{-1, -1}, {-1, 1}},
     {{0, -1}, {0, 1}},
     {{1, -1}, {1, 1}},
     {{-1, 0}, {-1, 1}},
     {{0, 0}, {0, 1}},
     {{1, 0}, {1, 1}}},
    {{{-1, -1}, {0, -1}},
     {{-1, 0}, {0, 0}},
     {{-1, 1}, {0, 1}},
     {{-1, -1}, {1, -1}},
     {{-1, 0}, {1, 0}},
     {{-1, 1}, {1, 1}},
     {{0, -1}, {1, -1}},
     {{0, 0}, {1, 0}},
     {{0, 1}, {1, 1}}},
    {{{-1, -1}, {0, 0}},
     {{0, 0}, {1, 1}},
     {{0, -1}, {1, 0}},
     {{-1, 0}, {0, 1}},
     {{-1, -1}, {1, 1}},
     {{-1, -2}, {0, -1}},
     {{1, 0}, {2, 1}},
     {{-2, -1}, {-1, 0}},
     {{0, 1}, {1, 2}}},
    {{{1, -1}, {0, 0}},
     {{0, 0}, {-1, 1}},
     {{0, -1}, {-1, 0}},
     {{1, 0}, {0, 1}},
     {{1, -1}, {-1, 1}},
     {{1, -2}, {0, -1}},
     {{-1, 0}, {-2, 1}},
     {{2, -1}, {1, 0}},
     {{0, 1}, {-1, 2}}},
};
constexpr Offset kNeighbours[4][2] = {{{0, -1}, {0, 1}}, {{-1, 0}, {1, 0}}, {{-1, -1}, {1, 1}}, {{1, -1}, {-1, 1}}};

}  // namespace

void SmoothDirectionalReference(IPContext& ctx) {
  const int32_t w = ctx.Info->Width, h = ctx.Info->Height;
  // Two-step reflections need three samples an axis.
  if (w < 3 || h < 3 || !ctx.Rgb) return;
  const size_t n = static_cast<size_t>(w) * h;
  std::vector<uint8_t> copy;
  std::vector<int32_t> intensity;
  try {
    copy.assign(ctx.Rgb, ctx.Rgb + 3 * n);
    intensity.resize(n);
  } catch (const std::bad_alloc&) {
    return;
  }
  for (size_t i = 0; i < n; ++i) intensity[i] = copy[3 * i] + copy[3 * i + 1] + copy[3 * i + 2];
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      auto at = [&](Offset o) { return static_cast<size_t>(Reflect(y + o.dy, h)) * w + Reflect(x + o.dx, w); };
      int32_t strength[4];
      for (int d = 0; d < 4; ++d) {
        int32_t v[13];
        for (int k = 0; k < 9; ++k) v[k] = intensity[at(kLists[d][k].a)] - intensity[at(kLists[d][k].b)];
        v[9] = v[10] = v[11] = v[12] = v[4];
        strength[d] = std::abs(Median13Int(v));
      }
      const int32_t t = *std::min_element(strength, strength + 4) + 5;
      const uint8_t* c = &copy[3 * (static_cast<size_t>(y) * w + x)];
      int32_t sum[3] = {2 * c[0], 2 * c[1], 2 * c[2]}, count = 2;
      for (int d = 0; d < 4; ++d) {
        if (strength[d] >= t) continue;
        for (const Offset& o : kNeighbours[d]) {
          const uint8_t* p = &copy[3 * at(o)];
          sum[0] += p[0];
          sum[1] += p[1];
          sum[2] += p[2];
        }
        count += 2;
      }
      uint8_t* out = ctx.Rgb + 3 * (static_cast<size_t>(y) * w + x);
      for (int ch = 0; ch < 3; ++ch) out[ch] = static_cast<uint8_t>(sum[ch] / count);
    }
  }
}

namespace {

// Rows y0 - 2 .. y0 + kBandRows + 1 of the frame as it was before the band before wrote its rows:
// the pixels with a reflected column on each side, and their intensities with two (rows and
// columns outside the frame reflected). The next band takes its first two rows from the last two
// of this one, as the frame below them is still unwritten.
constexpr int32_t kBandRows = 32;

class SourceBand {
 public:
  SourceBand(int32_t w, int32_t h)
      : intensityStride(w + 4), w_(w), h_(h), pixelStride_(3 * (static_cast<size_t>(w) + 2)),
        planeStride_(static_cast<size_t>(w) + 2), pixels_(pixelStride_ * (kBandRows + 4)),
        intensity_(static_cast<size_t>(intensityStride) * (kBandRows + 4)), planes_(3 * planeStride_ * (kBandRows + 4)) {}

  // Fills the band from row y0 (a multiple of kBandRows; the one before it filled first).
  void Fill(const uint8_t* rgb, int32_t y0) {
    if (y0 > 0) {
      std::memmove(pixels_.data(), Pixels(y0 - 2) - 3, 2 * pixelStride_);
      std::memmove(intensity_.data(), Intensity(y0 - 2) - 2, 2 * intensityStride * sizeof(int32_t));
      std::memmove(planes_.data(), Plane(y0 - 2, 0) - 1, 2 * 3 * planeStride_);
    }
    y0_ = y0;
    // Rows past h + 1 are never read.
    const int32_t first = y0 > 0 ? y0 : -2, last = std::min(y0 + kBandRows + 1, h_ + 1);
    // Rows of the frame first, then rows outside it, which copy the rows they reflect.
    for (int pass = 0; pass < 2; ++pass)
      for (int32_t y = first; y <= last; ++y) {
        const bool inside = y >= 0 && y < h_;
        if (inside != (pass == 0)) continue;
        uint8_t* dst = Pixels(y);
        if (inside) {
          std::memcpy(dst, rgb + 3 * static_cast<size_t>(y) * w_, 3 * static_cast<size_t>(w_));
          std::memcpy(dst - 3, dst + 3 * Reflect(-1, w_), 3);
          std::memcpy(dst + 3 * w_, dst + 3 * Reflect(w_, w_), 3);
          int32_t* v = Intensity(y);
          for (int32_t x = 0; x < w_; ++x) v[x] = dst[3 * x] + dst[3 * x + 1] + dst[3 * x + 2];
          for (int32_t x : {-2, -1, w_, w_ + 1}) v[x] = v[Reflect(x, w_)];
          for (int ch = 0; ch < 3; ++ch) {
            uint8_t* plane = Plane(y, ch);
            for (int32_t x = -1; x <= w_; ++x) plane[x] = dst[3 * x + ch];
          }
        } else {
          const int32_t from = Reflect(y, h_);
          std::memcpy(dst - 3, Pixels(from) - 3, pixelStride_);
          std::memcpy(Intensity(y) - 2, Intensity(from) - 2, intensityStride * sizeof(int32_t));
          std::memcpy(Plane(y, 0) - 1, Plane(from, 0) - 1, 3 * planeStride_);
        }
      }
  }
  // Row y of the band, y0 - 2 <= y <= y0 + kBandRows + 1 (a reflected one outside the frame);
  // pixel -1 and w are the reflected columns.
  const uint8_t* Pixels(int32_t y) const { return pixels_.data() + Slot(y) * pixelStride_ + 3; }
  const int32_t* Intensity(int32_t y) const { return intensity_.data() + Slot(y) * intensityStride + 2; }
  // Channel ch of row y alone, with the reflected columns -1 and w.
  const uint8_t* Plane(int32_t y, int ch) const { return planes_.data() + (3 * Slot(y) + ch) * planeStride_ + 1; }
  ptrdiff_t intensityStride;

 private:
  uint8_t* Pixels(int32_t y) { return pixels_.data() + Slot(y) * pixelStride_ + 3; }
  int32_t* Intensity(int32_t y) { return intensity_.data() + Slot(y) * intensityStride + 2; }
  uint8_t* Plane(int32_t y, int ch) { return planes_.data() + (3 * Slot(y) + ch) * planeStride_ + 1; }
  size_t Slot(int32_t y) const { return static_cast<size_t>(y - (y0_ - 2)); }
  int32_t w_, h_;
  size_t pixelStride_, planeStride_;
  int32_t y0_ = 0;
  std::vector<uint8_t> pixels_;
  std::vector<int32_t> intensity_;
  std::vector<uint8_t> planes_;
};

#if defined(__x86_64__) || defined(__i386__)
VYN_AVX2_BEGIN

inline __m256i Difference8(const int32_t* q, ptrdiff_t a, ptrdiff_t b) {
  return _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + a)),
                          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + b)));
}

// Eight pixels at a time while they fit; returns the first pixel left.
int32_t DirectionStrengthsAvx2(const int32_t* centre, const ptrdiff_t a[9], const ptrdiff_t b[9], int32_t w,
                               int32_t* strength) {
  int32_t x = 0;
  for (; x + 8 <= w; x += 8) {
    const int32_t* q = centre + x;
    __m256i lo1 = _mm256_set1_epi32(INT32_MAX), lo2 = lo1, hi1 = _mm256_set1_epi32(INT32_MIN), hi2 = hi1;
    for (int k = 0; k < 9; ++k) {
      if (k == 4) continue;
      const __m256i v = Difference8(q, a[k], b[k]);
      lo2 = _mm256_min_epi32(lo2, _mm256_max_epi32(lo1, v));
      lo1 = _mm256_min_epi32(lo1, v);
      hi2 = _mm256_max_epi32(hi2, _mm256_min_epi32(hi1, v));
      hi1 = _mm256_max_epi32(hi1, v);
    }
    const __m256i m = _mm256_min_epi32(_mm256_max_epi32(Difference8(q, a[4], b[4]), lo2), hi2);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(strength + x), _mm256_abs_epi32(m));
  }
  return x;
}


inline __m256i Words16(const uint8_t* p) {
  return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// Sixteen of the row's averages at a time while they fit; returns the first pixel left. The
// planes are rows y - 1, y and y + 1 of each channel; a direction whose strength is below the
// threshold adds its two neighbours, and the reciprocal of the count divides.
int32_t AverageRowAvx2(const uint8_t* const planes[3][3], const int32_t* const strength[4], const uint32_t* reciprocals,
                       int32_t w, uint8_t* out) {
  const __m256i table = _mm256_setr_epi32(0, static_cast<int32_t>(reciprocals[2]), static_cast<int32_t>(reciprocals[4]),
                                          static_cast<int32_t>(reciprocals[6]), static_cast<int32_t>(reciprocals[8]),
                                          static_cast<int32_t>(reciprocals[10]), 0, 0);
  int32_t x = 0;
  for (; x + 16 <= w; x += 16) {
    __m256i take[4], recip[2];
    for (int half = 0; half < 2; ++half) {
      __m256i s[4];
      for (int d = 0; d < 4; ++d) s[d] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(strength[d] + x + 8 * half));
      const __m256i t = _mm256_add_epi32(_mm256_min_epi32(_mm256_min_epi32(s[0], s[1]), _mm256_min_epi32(s[2], s[3])),
                                         _mm256_set1_epi32(5));
      __m256i half_count = _mm256_set1_epi32(1);  // count / 2
      for (int d = 0; d < 4; ++d) {
        s[d] = _mm256_cmpgt_epi32(t, s[d]);
        half_count = _mm256_sub_epi32(half_count, s[d]);
      }
      recip[half] = _mm256_permutevar8x32_epi32(table, half_count);
      for (int d = 0; d < 4; ++d)
        take[d] = half == 0 ? s[d] : _mm256_permute4x64_epi64(_mm256_packs_epi32(take[d], s[d]), 0xD8);
    }
    __m128i result[3];
    for (int ch = 0; ch < 3; ++ch) {
      const uint8_t *up = planes[0][ch] + x, *mid = planes[1][ch] + x, *down = planes[2][ch] + x;
      const __m256i centre = Words16(mid);
      const __m256i pair[4] = {_mm256_add_epi16(Words16(up), Words16(down)),
                               _mm256_add_epi16(Words16(mid - 1), Words16(mid + 1)),
                               _mm256_add_epi16(Words16(up - 1), Words16(down + 1)),
                               _mm256_add_epi16(Words16(up + 1), Words16(down - 1))};
      __m256i sum = _mm256_add_epi16(centre, centre);
      for (int d = 0; d < 4; ++d) sum = _mm256_add_epi16(sum, _mm256_and_si256(take[d], pair[d]));
      const __m256i lo = _mm256_srli_epi32(_mm256_mullo_epi32(_mm256_cvtepu16_epi32(_mm256_castsi256_si128(sum)), recip[0]), 20);
      const __m256i hi =
          _mm256_srli_epi32(_mm256_mullo_epi32(_mm256_cvtepu16_epi32(_mm256_extracti128_si256(sum, 1)), recip[1]), 20);
      const __m256i words = _mm256_permute4x64_epi64(_mm256_packus_epi32(lo, hi), 0xD8);
      result[ch] = _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
    }
    StoreBgr16(out + 3 * static_cast<size_t>(x), result[0], result[1], result[2]);
  }
  return x;
}

VYN_AVX2_END
#endif

// |median| of direction d's 13 differences for pixels 0 .. w - 1 of the row at `centre`.
void DirectionStrengths(const int32_t* centre, ptrdiff_t stride, int d, int32_t w, int32_t* strength) {
  ptrdiff_t a[9], b[9];
  for (int k = 0; k < 9; ++k) {
    a[k] = kLists[d][k].a.dy * stride + kLists[d][k].a.dx;
    b[k] = kLists[d][k].b.dy * stride + kLists[d][k].b.dx;
  }
  int32_t x = 0;
#if defined(__x86_64__) || defined(__i386__)
  if (HasAvx2()) x = DirectionStrengthsAvx2(centre, a, b, w, strength);
#endif
  for (; x < w; ++x) {
    const int32_t* q = centre + x;
    int32_t lo1 = INT32_MAX, lo2 = INT32_MAX, hi1 = INT32_MIN, hi2 = INT32_MIN;
    for (int k = 0; k < 9; ++k) {
      if (k == 4) continue;
      const int32_t v = q[a[k]] - q[b[k]];
      lo2 = std::min(lo2, std::max(lo1, v));
      lo1 = std::min(lo1, v);
      hi2 = std::max(hi2, std::min(hi1, v));
      hi1 = std::max(hi1, v);
    }
    strength[x] = std::abs(std::min(std::max(q[a[4]] - q[b[4]], lo2), hi2));
  }
}

// n / count for n up to 10 x 255 and count 2 .. 10, by a multiply: ceil(2^20 / count) is exact
// while n x (its excess) stays below 2^20.
constexpr uint32_t Reciprocal(uint32_t count) { return ((1u << 20) + count - 1) / count; }
constexpr uint32_t kReciprocals[11] = {0, 0, Reciprocal(2), 0, Reciprocal(4), 0, Reciprocal(6), 0, Reciprocal(8), 0, Reciprocal(10)};

}  // namespace

void SmoothDirectional(IPContext& ctx) {
  const int32_t w = ctx.Info->Width, h = ctx.Info->Height;
  if (w < 3 || h < 3 || !ctx.Rgb) return;
  std::vector<int32_t> strengths;
  std::unique_ptr<SourceBand> band;
  try {
    strengths.resize(4 * static_cast<size_t>(w));
    band = std::make_unique<SourceBand>(w, h);
  } catch (const std::bad_alloc&) {
    return;
  }
  const SourceBand& source = *band;
  const bool avx2 = HasAvx2();
  for (int32_t y = 0; y < h; ++y) {
    if (y % kBandRows == 0) band->Fill(ctx.Rgb, y);
    int32_t* strength[4];
    for (int d = 0; d < 4; ++d) {
      strength[d] = strengths.data() + d * static_cast<size_t>(w);
      DirectionStrengths(source.Intensity(y), source.intensityStride, d, w, strength[d]);
    }
    const uint8_t* rows[3] = {source.Pixels(y - 1), source.Pixels(y), source.Pixels(y + 1)};
    uint8_t* out = ctx.Rgb + 3 * static_cast<size_t>(y) * w;
    int32_t x = 0;
#if defined(__x86_64__) || defined(__i386__)
    if (avx2) {
      const uint8_t* const planes[3][3] = {{source.Plane(y - 1, 0), source.Plane(y - 1, 1), source.Plane(y - 1, 2)},
                                           {source.Plane(y, 0), source.Plane(y, 1), source.Plane(y, 2)},
                                           {source.Plane(y + 1, 0), source.Plane(y + 1, 1), source.Plane(y + 1, 2)}};
      x = AverageRowAvx2(planes, strength, kReciprocals, w, out);
    }
#endif
    for (; x < w; ++x) {
      const int32_t left = 3 * x - 3, mid = 3 * x, right = 3 * x + 3;
      // The two neighbours of each direction, as kNeighbours lists them.
      const uint8_t* pairs[4][2] = {{rows[0] + mid, rows[2] + mid}, {rows[1] + left, rows[1] + right},
                                    {rows[0] + left, rows[2] + right}, {rows[0] + right, rows[2] + left}};
      const int32_t s[4] = {strength[0][x], strength[1][x], strength[2][x], strength[3][x]};
      const int32_t t = std::min(std::min(s[0], s[1]), std::min(s[2], s[3])) + 5;
      uint32_t sum[3] = {2u * rows[1][mid], 2u * rows[1][mid + 1], 2u * rows[1][mid + 2]}, count = 2;
      for (int d = 0; d < 4; ++d) {
        const uint32_t take = s[d] < t ? 1u : 0u;
        for (int ch = 0; ch < 3; ++ch) sum[ch] += take * (pairs[d][0][ch] + pairs[d][1][ch]);
        count += 2 * take;
      }
      for (int ch = 0; ch < 3; ++ch) out[mid + ch] = static_cast<uint8_t>((sum[ch] * kReciprocals[count]) >> 20);
    }
  }
}
