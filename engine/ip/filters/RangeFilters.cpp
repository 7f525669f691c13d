// Range-weighted means in real arithmetic: a spatial Gaussian times a range weight from a guide
// plane, either the difference to the centre or the curvature of an opposite pair. A pixel whose
// weights all vanish (a sigma or radius of 0) keeps its value. The lane forms run each pixel's
// double operations in its order, several pixels at once.
#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "engine/common/ReusedBuffer.h"
#include "engine/common/StoreBgr16.h"
#include "engine/ip/NoiseFilterFrame.h"
#include "engine/ip/Numeric.h"
#include "engine/ip/filters/FilterLanes.h"
#include "engine/ip/filters/FilterPlanes.h"
#include "engine/ip/filters/NoiseFilters.h"
#include "engine/ip/filters/SplitPlanesRows.h"
#include "platform/cpu/CpuLimit.h"

namespace {

// TK(k) for k = -511..511 at index k + 511; `halve` takes |k| / 2 in real arithmetic.
std::vector<double> CurvatureTable(double sigma, bool halve) {
  std::vector<double> t(1023);
  for (int k = 0; k <= 511; ++k) t[511 + k] = t[511 - k] = GaussWeight(halve ? k / 2.0 : k, sigma);
  return t;
}
// TD(d) for d = -255..255 at index d + 255.
std::vector<double> DifferenceTable(double sigma) {
  std::vector<double> t(511);
  for (int d = 0; d <= 255; ++d) t[255 + d] = t[255 - d] = GaussWeight(d, sigma);
  return t;
}

struct Position {
  ptrdiff_t offset;  // in samples of a plane
  double spatial;
};

enum class Guide { Luma, Quarter, Green, GreenInverse };

// The guide plane, in storage the thread keeps for its next call; null when it cannot be had.
const uint8_t* MakeGuide(IPContext& ctx, const FilterFrame& f, Guide g) {
  thread_local ReusedBuffer<uint8_t> buffer;
  uint8_t* const guide = buffer.Get(f.n);
  if (!guide) return nullptr;
  if (g == Guide::Luma) ComputeLumaFromPlanes(f.red, f.green, f.blue, static_cast<int32_t>(f.n), guide);
  if (g == Guide::Quarter) ComputeLumaApprox(f.rgb, static_cast<int32_t>(f.n), guide);
  if (g == Guide::Green) std::copy(f.green, f.green + f.n, guide);
  if (g == Guide::GreenInverse) {
    uint8_t inv[256];
    InverseLevelsCurve(ctx.LevelsCurve, inv);
    for (size_t i = 0; i < f.n; ++i) guide[i] = inv[f.green[i]];
  }
  return guide;
}

inline void Store(FilterFrame& f, size_t c, double W, double ar, double ag, double ab) {
  if (!(W != 0)) return;
  const double inv = 1 / W;
  uint8_t* px = f.rgb + 3 * c;
  px[0] = ClampToByte(ab * inv);
  px[1] = ClampToByte(ag * inv);
  px[2] = ClampToByte(ar * inv);
}

enum class Range { Difference, Dual, Curvature };

// What the filters of one call share: the planes, the guide and the weights.
struct RangeWork {
  FilterFrame& f;
  const uint8_t* Y;
  int32_t r;
  const std::vector<Position>& positions;
  const double* td;
  const double* tk;
  double centre;  // the pair filters' centre weight
  double* curvature = nullptr;  // the window lanes' curvature weights of one half of the window
  bool dualByLargerArgument = false;  // see DualByLargerArgument
  uint16_t* arguments = nullptr;  // the dual lanes' table arguments, eight per position
};

// Whether the dual range's smaller weight is the curvature table's at the larger argument: the
// difference table at 2 sigma and the halved curvature table at sigma hold the same weights for
// the same argument (the same quotient, rounded once), and both fall as it grows.
bool DualByLargerArgument(const std::vector<double>& td, const std::vector<double>& tk) {
  for (int j = 0; j <= 255; ++j)
    if (td[255 + j] != tk[511 + j]) return false;
  for (int j = 1; j <= 511; ++j)
    if (!(tk[511 + j] <= tk[511 + j - 1])) return false;
  return true;
}

// Centre weight, then one half of every opposite pair: the pair's weight goes to both positions.
void PairPixel(const RangeWork& k, size_t c) {
  FilterFrame& f = k.f;
  const uint8_t* Y = k.Y;
  const double centre = k.centre;
  double W = centre, ar = centre * f.red[c], ag = centre * f.green[c], ab = centre * f.blue[c];
  const int32_t yc2 = 2 * Y[c];
  for (const Position& p : k.positions) {
    const size_t a = c + p.offset, b = c - p.offset;
    const double w = p.spatial * k.tk[511 + Y[a] + Y[b] - yc2];
    W += 2 * w;
    ar += w * (f.red[a] + f.red[b]);
    ag += w * (f.green[a] + f.green[b]);
    ab += w * (f.blue[a] + f.blue[b]);
  }
  Store(f, c, W, ar, ag, ab);
}

// Every position of the window, centre included, row by row from the top-left.
template <Range range>
void WindowPixel(const RangeWork& k, size_t c) {
  FilterFrame& f = k.f;
  const uint8_t* Y = k.Y;
  const int32_t yc = Y[c];
  double W = 0, ar = 0, ag = 0, ab = 0;
  for (const Position& p : k.positions) {
    const size_t a = c + p.offset;
    double rw;
    if (range == Range::Difference) {
      rw = k.td[255 + Y[a] - yc];
    } else {
      const double t = k.tk[511 + Y[a] + Y[c - p.offset] - 2 * yc];
      rw = range == Range::Curvature ? t : std::fmin(k.td[255 + Y[a] - yc], t);
    }
    const double w = p.spatial * rw;
    W += w;
    ar += w * f.red[a];
    ag += w * f.green[a];
    ab += w * f.blue[a];
  }
  Store(f, c, W, ar, ag, ab);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
// The lane look-ups fill every lane one by one; GCC takes the vector's start for a read.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// The pixel forms above on N pixels from c at once, each lane through the same double operations
// in the same order (the tables looked up lane by lane); the weights are finite and not NaN
// (GaussWeight's), so fmin is the lanes' minimum. Lanes whose weight sum is 0 keep their pixel.
template <int N>
FILTER_LANES_INLINE void StoreLanes(FilterFrame& f, size_t c, const typename filterlanes::Types<N>::Doubles& W,
                                    const typename filterlanes::Types<N>::Doubles sums[3]) {  // R, G, B
  using D = typename filterlanes::Types<N>::Doubles;
  using I = typename filterlanes::Types<N>::Ints;
  const D inv = (D{} + 1) / W, zero = D{}, top = zero + 255;
  I bytes[3];
  for (int ch = 0; ch < 3; ++ch) {
    D v = sums[ch] * inv;
    v = v > zero ? v : zero;  // NaN and what is not above 0 give 0
    v = v < top ? v : top;
    bytes[ch] = __builtin_convertvector(v, I);
  }
  uint8_t* px = f.rgb + 3 * c;
  for (int k = 0; k < N; ++k)
    if (W[k] != 0) {
      px[3 * k] = static_cast<uint8_t>(bytes[2][k]);
      px[3 * k + 1] = static_cast<uint8_t>(bytes[1][k]);
      px[3 * k + 2] = static_cast<uint8_t>(bytes[0][k]);
    }
}

// A table's entries at base + index lanes.
template <int N>
FILTER_LANES_INLINE void LookUp(typename filterlanes::Types<N>::Doubles& v, const double* base,
                                const typename filterlanes::Types<N>::Ints& index) {
  for (int k = 0; k < N; ++k) v[k] = base[index[k]];
}

template <int N>
FILTER_LANES_INLINE void PairLanes(const RangeWork& k, size_t c) {
  using D = typename filterlanes::Types<N>::Doubles;
  using I = typename filterlanes::Types<N>::Ints;
  FilterFrame& f = k.f;
  const uint8_t* planes[3] = {f.red, f.green, f.blue};
  const D centre = D{} + k.centre;
  D W = centre, sums[3];
  for (int ch = 0; ch < 3; ++ch) {
    filterlanes::LoadBytesAsDoubles<N>(sums[ch], planes[ch] + c);
    sums[ch] = centre * sums[ch];
  }
  I yc;
  filterlanes::LoadBytesAsInts<N>(yc, k.Y + c);
  const I base = 511 - 2 * yc;
  for (const Position& p : k.positions) {
    const size_t a = c + p.offset, b = c - p.offset;
    I ya, yb;
    filterlanes::LoadBytesAsInts<N>(ya, k.Y + a);
    filterlanes::LoadBytesAsInts<N>(yb, k.Y + b);
    D t;
    LookUp<N>(t, k.tk, base + ya + yb);
    const D w = (D{} + p.spatial) * t;
    W += (D{} + 2) * w;
    for (int ch = 0; ch < 3; ++ch) {
      I na, nb;
      filterlanes::LoadBytesAsInts<N>(na, planes[ch] + a);
      filterlanes::LoadBytesAsInts<N>(nb, planes[ch] + b);
      sums[ch] += w * __builtin_convertvector(na + nb, D);
    }
  }
  StoreLanes<N>(f, c, W, sums);
}

template <int N, Range range>
FILTER_LANES_INLINE void WindowLanes(const RangeWork& k, size_t c) {
  using D = typename filterlanes::Types<N>::Doubles;
  using I = typename filterlanes::Types<N>::Ints;
  FilterFrame& f = k.f;
  const uint8_t* planes[3] = {f.red, f.green, f.blue};
  D W = D{}, sums[3] = {D{}, D{}, D{}};
  I yc;
  filterlanes::LoadBytesAsInts<N>(yc, k.Y + c);
  for (const Position& p : k.positions) {
    const size_t a = c + p.offset;
    I ya;
    filterlanes::LoadBytesAsInts<N>(ya, k.Y + a);
    D rw;
    if (range == Range::Difference) {
      LookUp<N>(rw, k.td + 255, ya - yc);
    } else {
      I yb;
      filterlanes::LoadBytesAsInts<N>(yb, k.Y + c - p.offset);
      LookUp<N>(rw, k.tk + 511, ya + yb - 2 * yc);
      if (range == Range::Dual) {
        D d;
        LookUp<N>(d, k.td + 255, ya - yc);
        rw = d < rw ? d : rw;
      }
    }
    const D w = (D{} + p.spatial) * rw;
    W += w;
    for (int ch = 0; ch < 3; ++ch) {
      D v;
      filterlanes::LoadBytesAsDoubles<N>(v, planes[ch] + a);
      sums[ch] += w * v;
    }
  }
  StoreLanes<N>(f, c, W, sums);
}

#pragma GCC diagnostic pop

enum class Shape { Pair, Window };

template <int N, Shape shape, Range range>
FILTER_LANES_INLINE void RangeRow(const RangeWork& k, int32_t y) {
  const int32_t w = k.f.w, r = k.r;
  const size_t row = static_cast<size_t>(y) * w;
  int32_t x = r;
  for (; x + N <= w - r; x += N) {
    if (shape == Shape::Pair)
      PairLanes<N>(k, row + x);
    else
      WindowLanes<N, range>(k, row + x);
  }
  for (; x < w - r; ++x) {
    if (shape == Shape::Pair)
      PairPixel(k, row + x);
    else
      WindowPixel<range>(k, row + x);
  }
}

template <Shape shape, Range range>
void RangeRowPlain(const RangeWork& k, int32_t y) {
  const size_t row = static_cast<size_t>(y) * k.f.w;
  for (int32_t x = k.r; x < k.f.w - k.r; ++x) {
    if (shape == Shape::Pair)
      PairPixel(k, row + x);
    else
      WindowPixel<range>(k, row + x);
  }
}
#if defined(__x86_64__) || defined(__i386__)
template <Shape shape, Range range>
FILTER_LANES_AVX2 void RangeRowAvx2(const RangeWork& k, int32_t y) {
  RangeRow<4, shape, range>(k, y);
}
#endif
}  // namespace

#if defined(__x86_64__) || defined(__i386__)
VYN_AVX512_BEGIN

namespace {

// The lane forms again with AVX-512, eight pixels at a time.
inline __m256i Guide8(const uint8_t* p) { return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))); }
inline __m512d Samples8(const uint8_t* p) { return _mm512_cvtepi32_pd(Guide8(p)); }

// base[index] in each lane by plain loads: on the processors at hand they take well under half the
// time of a table gather.
inline __m512d Table8(const double* base, __m256i index) {
  alignas(32) int32_t i[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(i), index);
  const __m128d v0 = _mm_loadh_pd(_mm_load_sd(base + i[0]), base + i[1]);
  const __m128d v1 = _mm_loadh_pd(_mm_load_sd(base + i[2]), base + i[3]);
  const __m128d v2 = _mm_loadh_pd(_mm_load_sd(base + i[4]), base + i[5]);
  const __m128d v3 = _mm_loadh_pd(_mm_load_sd(base + i[6]), base + i[7]);
  const __m256d low = _mm256_insertf128_pd(_mm256_castpd128_pd256(v0), v1, 1);
  const __m256d high = _mm256_insertf128_pd(_mm256_castpd128_pd256(v2), v3, 1);
  return _mm512_insertf64x4(_mm512_castpd256_pd512(low), high, 1);
}

void StoreLanes8(FilterFrame& f, size_t c, __m512d W, const __m512d sums[3]) {  // R, G, B
  const __m512d inv = _mm512_div_pd(_mm512_set1_pd(1), W);
  const __m512d zero = _mm512_setzero_pd(), top = _mm512_set1_pd(255);
  __m256i lanes[3];
  for (int ch = 0; ch < 3; ++ch) {
    // max takes its second operand, 0, for NaN and what is not above 0
    const __m512d v = _mm512_min_pd(_mm512_max_pd(_mm512_mul_pd(sums[ch], inv), zero), top);
    lanes[ch] = _mm512_cvttpd_epi32(v);
  }
  const unsigned weighed = _mm512_cmp_pd_mask(W, zero, _CMP_NEQ_UQ);
  uint8_t* px = f.rgb + 3 * c;
  if (weighed == 0xff) {  // the common case, interleaved and stored at once
    StoreBgr8(px, _mm256_cvtepi32_epi8(lanes[2]), _mm256_cvtepi32_epi8(lanes[1]), _mm256_cvtepi32_epi8(lanes[0]));
    return;
  }
  alignas(32) int32_t bytes[3][8];
  for (int ch = 0; ch < 3; ++ch) _mm256_store_si256(reinterpret_cast<__m256i*>(bytes[ch]), lanes[ch]);
  for (int k = 0; k < 8; ++k)
    if (weighed & (1u << k)) {
      px[3 * k] = static_cast<uint8_t>(bytes[2][k]);
      px[3 * k + 1] = static_cast<uint8_t>(bytes[1][k]);
      px[3 * k + 2] = static_cast<uint8_t>(bytes[0][k]);
    }
}

void PairLanes8(const RangeWork& k, size_t c) {
  FilterFrame& f = k.f;
  const uint8_t* planes[3] = {f.red, f.green, f.blue};
  const __m512d centre = _mm512_set1_pd(k.centre), two = _mm512_set1_pd(2);
  __m512d W = centre, sums[3];
  for (int ch = 0; ch < 3; ++ch) sums[ch] = _mm512_mul_pd(centre, Samples8(planes[ch] + c));
  const __m256i base = _mm256_sub_epi32(_mm256_set1_epi32(511), _mm256_slli_epi32(Guide8(k.Y + c), 1));
  for (const Position& p : k.positions) {
    const size_t a = c + p.offset, b = c - p.offset;
    const __m256i index = _mm256_add_epi32(base, _mm256_add_epi32(Guide8(k.Y + a), Guide8(k.Y + b)));
    const __m512d w = _mm512_mul_pd(_mm512_set1_pd(p.spatial), Table8(k.tk, index));
    W = _mm512_add_pd(W, _mm512_mul_pd(two, w));
    for (int ch = 0; ch < 3; ++ch) {
      const __m256i pair = _mm256_add_epi32(Guide8(planes[ch] + a), Guide8(planes[ch] + b));
      sums[ch] = _mm512_add_pd(sums[ch], _mm512_mul_pd(w, _mm512_cvtepi32_pd(pair)));
    }
  }
  StoreLanes8(f, c, W, sums);
}

void WindowLanes8(const RangeWork& k, size_t c, Range range) {
  FilterFrame& f = k.f;
  const uint8_t* planes[3] = {f.red, f.green, f.blue};
  __m512d W = _mm512_setzero_pd(), sums[3] = {W, W, W};
  const __m256i yc = Guide8(k.Y + c), yc2 = _mm256_slli_epi32(yc, 1);
  // An opposite pair has one curvature, and the centre's is the table's middle: the window's first
  // half looks them up, the second reads them back.
  const size_t n = k.positions.size(), half = n / 2;
  for (size_t i = 0; i < n; ++i) {
    const Position& p = k.positions[i];
    const size_t a = c + p.offset;
    const __m256i ya = Guide8(k.Y + a);
    __m512d rw;
    if (range == Range::Difference) {
      rw = Table8(k.td + 255, _mm256_sub_epi32(ya, yc));
    } else {
      if (i < half) {
        const __m256i yb = Guide8(k.Y + c - p.offset);
        rw = Table8(k.tk + 511, _mm256_sub_epi32(_mm256_add_epi32(ya, yb), yc2));
        _mm512_storeu_pd(k.curvature + 8 * i, rw);
      } else {
        rw = i == half ? _mm512_set1_pd(k.tk[511]) : _mm512_loadu_pd(k.curvature + 8 * (n - 1 - i));
      }
      if (range == Range::Dual) rw = _mm512_min_pd(Table8(k.td + 255, _mm256_sub_epi32(ya, yc)), rw);
    }
    const __m512d w = _mm512_mul_pd(_mm512_set1_pd(p.spatial), rw);
    W = _mm512_add_pd(W, w);
    for (int ch = 0; ch < 3; ++ch) sums[ch] = _mm512_add_pd(sums[ch], _mm512_mul_pd(w, Samples8(planes[ch] + a)));
  }
  StoreLanes8(f, c, W, sums);
}

// Four table entries at the 16-bit arguments packed in `four`.
inline __m256d Table4(const double* base, uint64_t four) {
  const __m128d low = _mm_loadh_pd(_mm_load_sd(base + (four & 0xffff)), base + ((four >> 16) & 0xffff));
  const __m128d high = _mm_loadh_pd(_mm_load_sd(base + ((four >> 32) & 0xffff)), base + (four >> 48));
  return _mm256_insertf128_pd(_mm256_castpd128_pd256(low), high, 1);
}

// The dual range whose smaller weight is one look-up at the larger argument: the eight pixels'
// arguments (0..510) at every position first, stored in 16 bits, then read back four at a load for
// the table (kept in registers, each lane would be extracted, at twice the time of a load). `args`
// holds eight per position.
void DualLanes8(const RangeWork& k, size_t c, uint16_t* args) {
  FilterFrame& f = k.f;
  const Position* positions = k.positions.data();
  const size_t n = k.positions.size();
  const __m256i yc = Guide8(k.Y + c), yc2 = _mm256_slli_epi32(yc, 1);
  for (size_t i = 0; i < n; ++i) {
    const ptrdiff_t o = positions[i].offset;
    const __m256i ya = Guide8(k.Y + c + o), yb = Guide8(k.Y + c - o);
    const __m256i difference = _mm256_abs_epi32(_mm256_sub_epi32(ya, yc));
    const __m256i curvature = _mm256_abs_epi32(_mm256_sub_epi32(_mm256_add_epi32(ya, yb), yc2));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(args + 8 * i), _mm256_cvtepi32_epi16(_mm256_max_epi32(difference, curvature)));
  }
  __asm__ volatile("" ::: "memory");  // read back from memory, not extracted from registers
  const double* tk = k.tk + 511;
  const uint8_t *red = f.red + c, *green = f.green + c, *blue = f.blue + c;
  __m512d W = _mm512_setzero_pd(), sr = W, sg = W, sb = W;
  for (size_t i = 0; i < n; ++i) {
    const ptrdiff_t o = positions[i].offset;
    uint64_t four[2];
    std::memcpy(four, args + 8 * i, sizeof four);
    const __m512d rw = _mm512_insertf64x4(_mm512_castpd256_pd512(Table4(tk, four[0])), Table4(tk, four[1]), 1);
    const __m512d w = _mm512_mul_pd(_mm512_set1_pd(positions[i].spatial), rw);
    W = _mm512_add_pd(W, w);
    sr = _mm512_add_pd(sr, _mm512_mul_pd(w, Samples8(red + o)));
    sg = _mm512_add_pd(sg, _mm512_mul_pd(w, Samples8(green + o)));
    sb = _mm512_add_pd(sb, _mm512_mul_pd(w, Samples8(blue + o)));
  }
  const __m512d sums[3] = {sr, sg, sb};
  StoreLanes8(f, c, W, sums);
}

// The difference window with the planes' rows kept as doubles in a ring of 2r + 1 rows a plane:
// a sample is converted once, not once for each window position that reads it. The positions are
// the window's in row order. False when the ring cannot be had.
constexpr int32_t kMaxRingSide = 5;
bool DifferenceRowsAvx512(const RangeWork& k) {
  FilterFrame& f = k.f;
  const int32_t w = f.w, h = f.h, r = k.r, side = 2 * r + 1;
  if (side > kMaxRingSide || k.positions.size() != size_t(side) * side) return false;
  thread_local ReusedBuffer<double> buffer;
  double* const ring = buffer.Get(size_t(3) * side * w);
  if (!ring) return false;
  const uint8_t* planes[3] = {f.red, f.green, f.blue};
  const auto slot = [&](int ch, int32_t row) { return ring + (size_t(ch) * side + row % side) * w; };
  const auto convert = [&](int32_t row) {
    for (int ch = 0; ch < 3; ++ch) {
      const uint8_t* src = planes[ch] + size_t(row) * w;
      double* dst = slot(ch, row);
      int32_t x = 0;
      for (; x + 8 <= w; x += 8) _mm512_storeu_pd(dst + x, Samples8(src + x));
      for (; x < w; ++x) dst[x] = src[x];
    }
  };
  for (int32_t row = 0; row < 2 * r; ++row) convert(row);
  const Position* positions = k.positions.data();
  alignas(16) uint16_t args[8 * kMaxRingSide * kMaxRingSide];
  for (int32_t y = r; y < h - r; ++y) {
    convert(y + r);
    const double* rows[3][kMaxRingSide];
    for (int ch = 0; ch < 3; ++ch)
      for (int32_t dy = 0; dy < side; ++dy) rows[ch][dy] = slot(ch, y - r + dy) - r;
    const size_t rowStart = size_t(y) * w;
    int32_t x = r;
    for (; x + 8 <= w - r; x += 8) {
      const size_t c = rowStart + x;
      // The table arguments first, read back as DualLanes8 reads its own.
      const __m256i base = _mm256_sub_epi32(_mm256_set1_epi32(255), Guide8(k.Y + c));
      for (int32_t i = 0; i < side * side; ++i) {
        const __m256i argument = _mm256_add_epi32(base, Guide8(k.Y + c + positions[i].offset));
        _mm_store_si128(reinterpret_cast<__m128i*>(args + 8 * i), _mm256_cvtepi32_epi16(argument));
      }
      __asm__ volatile("" ::: "memory");
      __m512d W = _mm512_setzero_pd(), sr = W, sg = W, sb = W;
      for (int32_t dy = 0; dy < side; ++dy)
        for (int32_t dx = 0; dx < side; ++dx) {
          const int32_t i = dy * side + dx;
          uint64_t four[2];
          std::memcpy(four, args + 8 * i, sizeof four);
          const __m512d rw = _mm512_insertf64x4(_mm512_castpd256_pd512(Table4(k.td, four[0])), Table4(k.td, four[1]), 1);
          const __m512d wt = _mm512_mul_pd(_mm512_set1_pd(positions[i].spatial), rw);
          W = _mm512_add_pd(W, wt);
          sr = _mm512_add_pd(sr, _mm512_mul_pd(wt, _mm512_loadu_pd(rows[0][dy] + x + dx)));
          sg = _mm512_add_pd(sg, _mm512_mul_pd(wt, _mm512_loadu_pd(rows[1][dy] + x + dx)));
          sb = _mm512_add_pd(sb, _mm512_mul_pd(wt, _mm512_loadu_pd(rows[2][dy] + x + dx)));
        }
      const __m512d sums[3] = {sr, sg, sb};
      StoreLanes8(f, c, W, sums);
    }
    for (; x < w - r; ++x) WindowPixel<Range::Difference>(k, rowStart + x);
  }
  return true;
}

void RangeRowAvx512(const RangeWork& k, int32_t y, Shape shape, Range range) {
  const int32_t w = k.f.w, r = k.r;
  const size_t row = static_cast<size_t>(y) * w;
  int32_t x = r;
  for (; x + 8 <= w - r; x += 8) {
    if (shape == Shape::Pair)
      PairLanes8(k, row + x);
    else if (range == Range::Dual && k.dualByLargerArgument)
      DualLanes8(k, row + x, k.arguments);
    else
      WindowLanes8(k, row + x, range);
  }
  for (; x < w - r; ++x) {
    if (shape == Shape::Pair)
      PairPixel(k, row + x);
    else if (range == Range::Difference)
      WindowPixel<Range::Difference>(k, row + x);
    else if (range == Range::Curvature)
      WindowPixel<Range::Curvature>(k, row + x);
    else
      WindowPixel<Range::Dual>(k, row + x);
  }
}

}  // namespace

VYN_AVX512_END
#endif

namespace {

// Every interior row by the widest form the processor runs.
template <Shape shape, Range range>
void RangeRows(const RangeWork& k) {
  void (*row)(const RangeWork&, int32_t) = RangeRowPlain<shape, range>;
#if defined(__x86_64__) || defined(__i386__)
  if (HasAvx512Bw()) {
    if (shape == Shape::Window && range == Range::Difference && DifferenceRowsAvx512(k)) return;
    for (int32_t y = k.r; y < k.f.h - k.r; ++y) RangeRowAvx512(k, y, shape, range);
    return;
  }
  if (HasAvx2()) row = RangeRowAvx2<shape, range>;
#endif
  for (int32_t y = k.r; y < k.f.h - k.r; ++y) row(k, y);
}

void PairFilter(IPContext& ctx, Guide g, int32_t r, double centre, const std::vector<Position>& half,
                const std::vector<double>& tk) {
  FilterFrame f(ctx, false);
  SplitRows(f);
  if (f.w <= 2 * r || f.h <= 2 * r) return;
  const uint8_t* const guide = MakeGuide(ctx, f, g);
  if (!guide) return;
  RangeRows<Shape::Pair, Range::Difference>({f, guide, r, half, nullptr, tk.data(), centre});
}

void WindowFilter(IPContext& ctx, int32_t r, const std::vector<Position>& all, Range range,
                  const std::vector<double>& td, const std::vector<double>& tk) {
  FilterFrame f(ctx, false);
  SplitRows(f);
  if (f.w <= 2 * r || f.h <= 2 * r) return;
  const uint8_t* const guide = MakeGuide(ctx, f, Guide::Luma);
  if (!guide) return;
  std::vector<double> curvature;
  std::vector<uint16_t> arguments;
  try {
    curvature.resize(8 * (all.size() / 2));
    arguments.resize(8 * all.size());
  } catch (const std::bad_alloc&) {
    return;
  }
  const RangeWork k{f,         guide,            r, all, td.data(), tk.data(), 0, curvature.data(),
                    range == Range::Dual && DualByLargerArgument(td, tk), arguments.data()};
  if (range == Range::Difference) RangeRows<Shape::Window, Range::Difference>(k);
  if (range == Range::Curvature) RangeRows<Shape::Window, Range::Curvature>(k);
  if (range == Range::Dual) RangeRows<Shape::Window, Range::Dual>(k);
}

// Positions of a (2r + 1)^2 window in row order with Gaussian spatial weights.
std::vector<Position> Window(int32_t r, int32_t w, double spatialSigma) {
  std::vector<Position> all;
  for (int32_t dy = -r; dy <= r; ++dy)
    for (int32_t dx = -r; dx <= r; ++dx)
      all.push_back(
          {static_cast<ptrdiff_t>(dy) * w + dx, GaussWeight(std::sqrt(double(dx * dx + dy * dy)), spatialSigma)});
  return all;
}
// One position of each opposite pair: the ones before the centre in row order.
std::vector<Position> HalfWindow(int32_t r, int32_t w, double spatialSigma) {
  std::vector<Position> all = Window(r, w, spatialSigma);
  all.resize(all.size() / 2);
  return all;
}

int32_t Width(const IPContext& ctx) { return ctx.Info->Width; }

// The radius in force when its window has positions beyond the centre (whose spatial weight is 0)
// and fits the frame; 0 otherwise.
int32_t FittingRadius(const IPContext& ctx) {
  const int32_t r = TruncToInt(ctx.PH_SmoothRadius);
  if (r <= 0 || 2 * int64_t(r) >= ctx.Info->Width || 2 * int64_t(r) >= ctx.Info->Height) return 0;
  return r;
}

void BinomialPair(IPContext& ctx, Guide g, bool halve, bool centreFromTable) {
  const int32_t w = Width(ctx);
  const std::vector<double> tk = CurvatureTable(ctx.PH_SmoothSigma, halve);
  const std::vector<Position> half = {{-w - 1, 1}, {-w, 2}, {-w + 1, 1}, {-1, 2}};
  // The quarter-luma member keeps the constant centre weight 4 whatever sigma is.
  PairFilter(ctx, g, 1, centreFromTable ? 4 * tk[511] : 4.0, half, tk);
}

}  // namespace

void InverseLevelsCurve(const uint8_t curve[256], uint8_t inv[256]) {
  int i = 0;
  for (int j = 0; j < 256; ++j) {
    while (i < 255 && curve[i] <= j) ++i;
    inv[j] = static_cast<uint8_t>(i);
  }
}

void BilateralFilter3x3(IPContext& ctx) {
  WindowFilter(ctx, 1, Window(1, Width(ctx), 0.85), Range::Difference, DifferenceTable(ctx.PH_SmoothSigma), {});
}
void BilateralFilter5x5(IPContext& ctx) {
  WindowFilter(ctx, 2, Window(2, Width(ctx), 1.4), Range::Difference, DifferenceTable(ctx.PH_SmoothSigma), {});
}
void GaussPairFilter3x3(IPContext& ctx) {
  const std::vector<double> tk = CurvatureTable(ctx.PH_SmoothSigma, true);
  PairFilter(ctx, Guide::Luma, 1, tk[511], HalfWindow(1, Width(ctx), 0.85), tk);
}
void GaussPairFilter5x5(IPContext& ctx) {
  const std::vector<double> tk = CurvatureTable(ctx.PH_SmoothSigma, true);
  PairFilter(ctx, Guide::Luma, 2, tk[511], HalfWindow(2, Width(ctx), 1.4), tk);
}
void BinomialPairFilter(IPContext& ctx) { BinomialPair(ctx, Guide::Quarter, false, false); }
void BinomialPairFilterGreen(IPContext& ctx) { BinomialPair(ctx, Guide::Green, true, true); }
void BinomialPairFilterGreenInverse(IPContext& ctx) { BinomialPair(ctx, Guide::GreenInverse, true, true); }

void GaussPairFilterRadius(IPContext& ctx) {
  const int32_t r = FittingRadius(ctx);
  if (r == 0) return;
  WindowFilter(ctx, r, Window(r, Width(ctx), 0.75 * r), Range::Curvature, {}, CurvatureTable(ctx.PH_SmoothSigma, true));
}
void GaussDualFilterRadius(IPContext& ctx) {
  const int32_t r = FittingRadius(ctx);
  if (r == 0) return;
  WindowFilter(ctx, r, Window(r, Width(ctx), 0.75 * r), Range::Dual, DifferenceTable(2 * ctx.PH_SmoothSigma),
               CurvatureTable(ctx.PH_SmoothSigma, true));
}
