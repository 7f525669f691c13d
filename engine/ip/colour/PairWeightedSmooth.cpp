// The raw smoothing that weighs each opposite pair of same-site neighbours by its curvature. The
// reference reads every neighbour through the mirror; the fast forms read a band of rows with a
// mirrored border of two, add the same terms in the same order (a non-green site adds zero-weight
// diagonal terms, which leave both sums as they are) and so give the same bytes.
#include <immintrin.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/common/BayerSites.h"
#include "engine/common/Load4Bytes.h"
#include "engine/common/ReusedBuffer.h"
#include "engine/common/TargetRegions.h"
#include "engine/ip/NoiseFilterFrame.h"
#include "engine/ip/Numeric.h"
#include "engine/ip/colour/RawFilters.h"
#include "engine/ip/demosaic/DemosaicRoutine.h"
#include "platform/cpu/CpuLimit.h"

namespace {

// Curvature a + b - 2c, shifted by 511, indexes each table; tables of 1024 for aligned offsets.
constexpr int32_t kTable = 1024;
enum Table { kT1 = 0, kT1Twice = 1, kT2 = 2, kZero = 3 };

std::vector<double> WeightTables(double sigma) {
  std::vector<double> t(4 * kTable, 0.0);
  for (int32_t d = -511; d <= 511; ++d) {
    const size_t i = static_cast<size_t>(d + 511);
    t[kT1 * kTable + i] = GaussWeight(std::abs(d), sigma);
    t[kT1Twice * kTable + i] = 2 * t[i];
    t[kT2 * kTable + i] = GaussWeight(std::abs(d), 2 * sigma);
  }
  return t;
}

bool GreenSite(int phase, int32_t y, int32_t x) {
  const BayerSite s = SiteAt(phase, y, x);
  return s == kSiteGr || s == kSiteGb;
}

// Rows y0 - 2 .. y0 + kBandRows + 1 of the frame with a mirrored border of two, as they were
// before the rows above the band were smoothed in place: the next band takes its first four rows
// from the last four of this one, and a row below the frame copies the band's row it mirrors.
constexpr int32_t kBandRows = 32;

class BorderedBand {
 public:
  BorderedBand(const uint8_t* raw, int32_t w, int32_t h)
      : stride(w + 4), raw_(raw), w_(w), h_(h), pixels_(Storage(static_cast<size_t>(stride) * (kBandRows + 4))) {}
  bool Ok() const { return pixels_ != nullptr; }
  // Fills the band from row y0 (a multiple of kBandRows; the one before it filled first) before
  // any of its rows is written.
  void Fill(int32_t y0) {
    const size_t bytes = static_cast<size_t>(stride);
    if (y0 > 0) std::memmove(pixels_, pixels_ + kBandRows * bytes, 4 * bytes);
    y0_ = y0;
    const int32_t edge[4] = {-2, -1, w_, w_ + 1};
    // Rows past h + 1 are never read.
    for (int32_t y = y0 > 0 ? y0 + 2 : -2, last = std::min(y0 + kBandRows + 1, h_ + 1); y <= last; ++y) {
      uint8_t* dst = MutableRow(y);
      const int32_t m = MirrorIndex(y, h_);
      if (y >= h_) {  // the frame's row may be smoothed already
        std::memcpy(dst - 2, Row(m) - 2, bytes);
        continue;
      }
      const uint8_t* src = raw_ + static_cast<size_t>(m) * w_;
      std::memcpy(dst, src, static_cast<size_t>(w_));
      for (int32_t x : edge) dst[x] = src[MirrorIndex(x, w_)];
    }
  }
  const uint8_t* Row(int32_t y) const { return pixels_ + static_cast<size_t>(y - y0_ + 2) * stride + 2; }
  const int32_t stride;

 private:
  uint8_t* MutableRow(int32_t y) { return pixels_ + static_cast<size_t>(y - y0_ + 2) * stride + 2; }
  // Kept by the thread for its next call: every byte is written before it is read.
  static uint8_t* Storage(size_t bytes) {
    thread_local ReusedBuffer<uint8_t> buffer;
    return buffer.Get(bytes);
  }
  const uint8_t* raw_;
  int32_t w_, h_, y0_ = 0;
  uint8_t* pixels_;
};

// The neighbour pairs in the order of the sums: offsets in the bordered copy and the table of each.
struct PairTaps {
  ptrdiff_t a[6], b[6];
};

PairTaps Taps(ptrdiff_t s) {
  return {{-2 * s - 2, -2 * s, -2 * s + 2, -2, -s - 1, -s + 1}, {2 * s + 2, 2 * s, 2 * s - 2, 2, s + 1, s - 1}};
}

// Pixels x0 .. x1 - 1 of one row; `diagonal[x & 1]` is the table of the last two pairs.
void RowScalar(const uint8_t* row, const PairTaps& p, const double* t, const double* const diagonal[2], int32_t x0,
               int32_t x1, uint8_t* out) {
  const double* const t1 = t + kT1 * kTable;
  const double* const t1Twice = t + kT1Twice * kTable;
  for (int32_t x = x0; x < x1; ++x) {
    const uint8_t* q = row + x;
    const int32_t c = q[0];
    const double* const tables[6] = {t1, t1Twice, t1, t1Twice, diagonal[x & 1], diagonal[x & 1]};
    double num = 4.0 * c, den = 4.0;
    for (int k = 0; k < 6; ++k) {
      const int32_t ab = q[p.a[k]] + q[p.b[k]];
      const double w = tables[k][ab - 2 * c + 511];
      num += w * ab;
      den += 2 * w;
    }
    out[x] = ClampToByte(num / den);
  }
}

#if defined(__x86_64__) || defined(__i386__)
VYN_AVX2_BEGIN

// Four pixels from an even x: the diagonal tables alternate with x, so they are offsets per lane.
inline __m128i Row4(const uint8_t* q, const PairTaps& p, const double* t, __m128i diagonalBase) {
  const __m128i c = Load4Bytes(q);
  const __m128i shift = _mm_sub_epi32(_mm_set1_epi32(511), _mm_add_epi32(c, c));
  __m256d num = _mm256_mul_pd(_mm256_set1_pd(4.0), _mm256_cvtepi32_pd(c));
  __m256d den = _mm256_set1_pd(4.0);
  const __m256d two = _mm256_set1_pd(2.0);
  const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
  for (int k = 0; k < 6; ++k) {
    const __m128i ab = _mm_add_epi32(Load4Bytes(q + p.a[k]), Load4Bytes(q + p.b[k]));
    const __m128i base = k >= 4 ? diagonalBase : _mm_set1_epi32((k & 1 ? kT1Twice : kT1) * kTable);
    const __m128i index = _mm_add_epi32(_mm_add_epi32(ab, shift), base);
    const __m256d w = _mm256_mask_i32gather_pd(_mm256_setzero_pd(), t, index, all, 8);
    num = _mm256_add_pd(num, _mm256_mul_pd(w, _mm256_cvtepi32_pd(ab)));
    den = _mm256_add_pd(den, _mm256_mul_pd(two, w));
  }
  const __m256d v = _mm256_min_pd(_mm256_max_pd(_mm256_div_pd(num, den), _mm256_setzero_pd()), _mm256_set1_pd(255));
  return _mm256_cvttpd_epi32(v);
}

void RowAvx2(const uint8_t* row, const PairTaps& p, const double* t, const int32_t diagonal[2], int32_t w,
             uint8_t* out) {
  const __m128i diagonalBase = _mm_setr_epi32(diagonal[0], diagonal[1], diagonal[0], diagonal[1]);
  int32_t x = 0;
  for (; x + 8 <= w; x += 8) {
    const __m128i lo = Row4(row + x, p, t, diagonalBase), hi = Row4(row + x + 4, p, t, diagonalBase);
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(lo, hi), _mm_setzero_si128());
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), bytes);
  }
  const double* const tables[2] = {t + diagonal[0], t + diagonal[1]};
  RowScalar(row, p, t, tables, x, w, out);
}

VYN_AVX2_END
#endif

}  // namespace

void PairWeightedSmoothRawReference(IPContext& ctx) {
  const int32_t w = ctx.Info->Width > 0 ? ctx.Info->Width : 0, h = ctx.Info->Height > 0 ? ctx.Info->Height : 0;
  const int phase = SupportedPhase(ctx.Info->BayerPhase);
  const std::vector<uint8_t> f(ctx.Raw, ctx.Raw + static_cast<size_t>(w) * h);
  const auto at = [&](int32_t y, int32_t x) { return int32_t(f[static_cast<size_t>(MirrorIndex(y, h)) * w + MirrorIndex(x, w)]); };
  const double sigma = ctx.PH_SmoothSigma;
  std::vector<double> t1(1023), t2(1023);
  for (int32_t d = -511; d <= 511; ++d) {
    t1[static_cast<size_t>(d + 511)] = GaussWeight(std::abs(d), sigma);
    t2[static_cast<size_t>(d + 511)] = GaussWeight(std::abs(d), 2 * sigma);
  }
  struct Pair {
    int dy0, dx0, dy1, dx1;
    int table;  // 1: T1, 2: 2 x T1, 3: T2 (green sites only)
  };
  const Pair pairs[6] = {{-2, -2, 2, 2, 1}, {-2, 0, 2, 0, 2}, {-2, 2, 2, -2, 1},
                         {0, -2, 0, 2, 2},  {-1, -1, 1, 1, 3}, {-1, 1, 1, -1, 3}};
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const int32_t c = at(y, x);
      const int count = GreenSite(phase, y, x) ? 6 : 4;
      double num = 4.0 * c, den = 4.0;
      for (int k = 0; k < count; ++k) {
        const int32_t a = at(y + pairs[k].dy0, x + pairs[k].dx0);
        const int32_t b = at(y + pairs[k].dy1, x + pairs[k].dx1);
        const size_t curvature = static_cast<size_t>(a + b - 2 * c + 511);
        const double wt = pairs[k].table == 3 ? t2[curvature] : pairs[k].table == 2 ? 2 * t1[curvature] : t1[curvature];
        num += wt * (a + b);
        den += 2 * wt;
      }
      ctx.Raw[static_cast<size_t>(y) * w + x] = ClampToByte(num / den);
    }
}

void PairWeightedSmoothRaw(IPContext& ctx) {
  const int32_t w = ctx.Info->Width > 0 ? ctx.Info->Width : 0, h = ctx.Info->Height > 0 ? ctx.Info->Height : 0;
  if (w == 0 || h == 0) return;
  const int phase = SupportedPhase(ctx.Info->BayerPhase);
  const std::vector<double> t = WeightTables(ctx.PH_SmoothSigma);
  BorderedBand f(ctx.Raw, w, h);
  if (!f.Ok()) return;
  const PairTaps p = Taps(f.stride);
  const bool avx2 = HasAvx2();
  for (int32_t y = 0; y < h; ++y) {
    if (y % kBandRows == 0) f.Fill(y);
    const int32_t diagonal[2] = {(GreenSite(phase, y, 0) ? kT2 : kZero) * kTable,
                                 (GreenSite(phase, y, 1) ? kT2 : kZero) * kTable};
    uint8_t* out = ctx.Raw + static_cast<size_t>(y) * w;
#if defined(__x86_64__) || defined(__i386__)
    if (avx2) {
      RowAvx2(f.Row(y), p, t.data(), diagonal, w, out);
      continue;
    }
#endif
    const double* const tables[2] = {t.data() + diagonal[0], t.data() + diagonal[1]};
    RowScalar(f.Row(y), p, t.data(), tables, 0, w, out);
  }
}
