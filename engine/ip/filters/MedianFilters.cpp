// Centre-weighted medians. The exact ones are true medians, so the row loops take them from the
// eight sorted neighbours: with the centre counted c times among 8 + c values, the median of rank
// k = (7 + c) / 2 is the centre limited to [n(k - c), n(k)].
#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include "engine/common/DemosaicRows.h"
#include "engine/common/Median13.h"
#include "engine/common/ReusedBuffer.h"
#include "engine/common/WordLanes.h"
#include "engine/ip/NoiseFilterFrame.h"
#include "engine/ip/filters/FilterLanes.h"
#include "engine/ip/filters/FilterPlanes.h"
#include "engine/ip/filters/LumaPlanes.h"
#include "engine/ip/filters/LumaRowStream.h"
#include "engine/ip/filters/NoiseFilters.h"
#include "engine/ip/filters/SplitPlanesRows.h"
#include "platform/cpu/CpuLimit.h"

namespace {

void SelectionSweeps(int32_t* v, int length, int sweeps) {
  for (int i = 0; i < sweeps; ++i)
    for (int j = i + 1; j < length; ++j)
      if (v[i] > v[j]) std::swap(v[i], v[j]);
}

inline void Order(uint8_t& a, uint8_t& b) {
  const uint8_t lo = std::min(a, b), hi = std::max(a, b);
  a = lo;
  b = hi;
}

// n[0..7] ascending, by the 19 comparators of an odd-even merge network.
inline void SortEight(uint8_t* n) {
  Order(n[0], n[1]);
  Order(n[2], n[3]);
  Order(n[4], n[5]);
  Order(n[6], n[7]);
  Order(n[0], n[2]);
  Order(n[1], n[3]);
  Order(n[4], n[6]);
  Order(n[5], n[7]);
  Order(n[1], n[2]);
  Order(n[5], n[6]);
  Order(n[0], n[4]);
  Order(n[3], n[7]);
  Order(n[1], n[5]);
  Order(n[2], n[6]);
  Order(n[1], n[4]);
  Order(n[3], n[6]);
  Order(n[2], n[4]);
  Order(n[3], n[5]);
  Order(n[3], n[4]);
}

// The same network on 16 columns at once.
inline void OrderVec(__m128i& a, __m128i& b) {
  const __m128i lo = _mm_min_epu8(a, b);
  b = _mm_max_epu8(a, b);
  a = lo;
}
inline void SortEightVec(__m128i* n) {
  OrderVec(n[0], n[1]);
  OrderVec(n[2], n[3]);
  OrderVec(n[4], n[5]);
  OrderVec(n[6], n[7]);
  OrderVec(n[0], n[2]);
  OrderVec(n[1], n[3]);
  OrderVec(n[4], n[6]);
  OrderVec(n[5], n[7]);
  OrderVec(n[1], n[2]);
  OrderVec(n[5], n[6]);
  OrderVec(n[0], n[4]);
  OrderVec(n[3], n[7]);
  OrderVec(n[1], n[5]);
  OrderVec(n[2], n[6]);
  OrderVec(n[1], n[4]);
  OrderVec(n[3], n[6]);
  OrderVec(n[2], n[4]);
  OrderVec(n[3], n[5]);
  OrderVec(n[3], n[4]);
}
inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// The weighted 3 x 3 median of one plane into every `step`-th byte of dst (interior only). Each
// row is computed into a contiguous line first, so that the min/max network runs over many
// columns at once, and then spread into the image.
template <int CentreWeight>
void WeightedMedianLine(const uint8_t* a, const uint8_t* b, const uint8_t* c, int32_t w, uint8_t* l) {
  constexpr int k = (7 + CentreWeight) / 2;
  int32_t x = 1;
  for (; x + 17 <= w; x += 16) {
    __m128i n[8] = {Load(a + x - 1), Load(a + x),     Load(a + x + 1), Load(b + x - 1),
                    Load(b + x + 1), Load(c + x - 1), Load(c + x),     Load(c + x + 1)};
    SortEightVec(n);
    const __m128i m = _mm_max_epu8(n[k - CentreWeight], _mm_min_epu8(Load(b + x), n[k]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(l + x), m);
  }
  for (; x + 1 < w; ++x) {
    uint8_t n[8] = {a[x - 1], a[x], a[x + 1], b[x - 1], b[x + 1], c[x - 1], c[x], c[x + 1]};
    SortEight(n);
    l[x] = std::max(n[k - CentreWeight], std::min(b[x], n[k]));
  }
}

// The weighted 3 x 3 median of one plane into every `step`-th byte of dst (interior only). Each
// row is computed into a contiguous line first, so that the min/max network runs over many
// columns at once, and then spread into the image.
template <int CentreWeight>
void WeightedMedianRows(const uint8_t* src, int32_t w, int32_t h, uint8_t* dst, int step) {
  std::vector<uint8_t> line(static_cast<size_t>(w));
  for (int32_t y = 1; y + 1 < h; ++y) {
    const uint8_t* a = src + static_cast<size_t>(y - 1) * w;
    WeightedMedianLine<CentreWeight>(a, a + w, a + 2 * w, w, line.data());
    uint8_t* out = dst + static_cast<size_t>(y) * w * step;
    for (int32_t x = 1; x + 1 < w; ++x) out[x * step] = line[x];
  }
}

// The rank network over TL, T, TR, L, C, R, BL, B, BR and four more centres.
void NetworkMedianRowsReference(const uint8_t* src, int32_t w, int32_t h, uint8_t* dst, int step) {
  for (int32_t y = 1; y + 1 < h; ++y) {
    const uint8_t* a = src + static_cast<size_t>(y - 1) * w;
    const uint8_t* b = a + w;
    const uint8_t* c = b + w;
    uint8_t* out = dst + static_cast<size_t>(y) * w * step;
    for (int32_t x = 1; x + 1 < w; ++x) {
      uint8_t s[13] = {a[x - 1], a[x],     a[x + 1], b[x - 1], b[x], b[x + 1], c[x - 1],
                       c[x],     c[x + 1], b[x],     b[x],     b[x], b[x]};
      out[x * step] = Median13(s);
    }
  }
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

typedef uint8_t Bytes16 __attribute__((vector_size(16)));
typedef uint8_t Bytes32 __attribute__((vector_size(32)));
typedef uint8_t Bytes64 __attribute__((vector_size(64)));

// The same network in byte lanes, columns 1 .. w - 2 of one row into line[], the last block moved
// back to end at w - 2; needs w - 2 >= the lane count.
template <class V>
FILTER_LANES_INLINE void NetworkMedianLine(const uint8_t* a, const uint8_t* b, const uint8_t* c, int32_t w,
                                           uint8_t* line) {
  constexpr int32_t n = sizeof(V);
  const int32_t end = w - 1;
  for (int32_t x = 1;; x += n) {
    if (x + n > end) x = end - n;
    V s[13];
    const uint8_t* at[9] = {a + x - 1, a + x, a + x + 1, b + x - 1, b + x, b + x + 1, c + x - 1, c + x, c + x + 1};
    for (int k = 0; k < 9; ++k) filterlanes::Load(s[k], at[k]);
    s[9] = s[10] = s[11] = s[12] = s[4];
    RankInPlace13(s);
    filterlanes::Store(line + x, s[6]);
    if (x + n == end) break;
  }
}

#pragma GCC diagnostic pop

using NetworkLineFn = void (*)(const uint8_t*, const uint8_t*, const uint8_t*, int32_t, uint8_t*);
void NetworkMedianLineBaseline(const uint8_t* a, const uint8_t* b, const uint8_t* c, int32_t w, uint8_t* line) {
  NetworkMedianLine<Bytes16>(a, b, c, w, line);
}
#if defined(__x86_64__) || defined(__i386__)
FILTER_LANES_AVX2 void NetworkMedianLineAvx2(const uint8_t* a, const uint8_t* b, const uint8_t* c, int32_t w,
                                             uint8_t* line) {
  NetworkMedianLine<Bytes32>(a, b, c, w, line);
}
FILTER_LANES_AVX512 void NetworkMedianLineAvx512(const uint8_t* a, const uint8_t* b, const uint8_t* c, int32_t w,
                                                 uint8_t* line) {
  NetworkMedianLine<Bytes64>(a, b, c, w, line);
}
#endif

// The weighted median's line in byte lanes of V: the same network, the same limits of the centre;
// columns 1 .. w - 2, the last block moved back to end at w - 2; needs w - 2 >= the lane count.
// SortEight's comparators, for the lanes' form.
constexpr uint8_t kSortEight[19][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3}, {4, 6}, {5, 7}, {1, 2}, {5, 6},
                                       {0, 4}, {3, 7}, {1, 5}, {2, 6}, {1, 4}, {3, 6}, {2, 4}, {3, 5}, {3, 4}};
template <class V>
FILTER_LANES_INLINE void OrderLanes(V& a, V& b) {
  V lo;
  filterlanes::Min(lo, a, b);
  filterlanes::Max(b, a, b);
  a = lo;
}
// Every comparator written out, so that the eight vectors stay in registers.
template <class V, size_t... I>
FILTER_LANES_INLINE void SortEightLanes(V* v, std::index_sequence<I...>) {
  (OrderLanes(v[kSortEight[I][0]], v[kSortEight[I][1]]), ...);
}

template <int CentreWeight, class V>
FILTER_LANES_INLINE void WeightedMedianLanes(const uint8_t* a, const uint8_t* b, const uint8_t* c, int32_t w,
                                             uint8_t* line) {
  constexpr int k = (7 + CentreWeight) / 2;
  constexpr int32_t n = sizeof(V);
  const int32_t end = w - 1;
  for (int32_t x = 1;; x += n) {
    if (x + n > end) x = end - n;
    V v[8], centre, lo, hi;
    const uint8_t* at[8] = {a + x - 1, a + x, a + x + 1, b + x - 1, b + x + 1, c + x - 1, c + x, c + x + 1};
    for (int i = 0; i < 8; ++i) filterlanes::Load(v[i], at[i]);
    SortEightLanes(v, std::make_index_sequence<std::size(kSortEight)>{});
    filterlanes::Load(centre, b + x);
    filterlanes::Min(lo, centre, v[k]);
    filterlanes::Max(hi, v[k - CentreWeight], lo);
    filterlanes::Store(line + x, hi);
    if (x + n == end) break;
  }
}

using WeightedLineFn = void (*)(const uint8_t*, const uint8_t*, const uint8_t*, int32_t, uint8_t*);
#if defined(__x86_64__) || defined(__i386__)
template <int CentreWeight>
FILTER_LANES_AVX2 void WeightedMedianLineAvx2(const uint8_t* a, const uint8_t* b, const uint8_t* c, int32_t w,
                                              uint8_t* line) {
  WeightedMedianLanes<CentreWeight, Bytes32>(a, b, c, w, line);
}
template <int CentreWeight>
FILTER_LANES_AVX512 void WeightedMedianLineAvx512(const uint8_t* a, const uint8_t* b, const uint8_t* c, int32_t w,
                                                  uint8_t* line) {
  WeightedMedianLanes<CentreWeight, Bytes64>(a, b, c, w, line);
}
#endif

// The widest weighted line form that fits the width: the SSE2 one (which takes any width) otherwise.
template <int CentreWeight>
WeightedLineFn PickWeightedLine(int32_t w) {
#if defined(__x86_64__) || defined(__i386__)
  if (HasAvx512Bw() && w - 2 >= 64) return WeightedMedianLineAvx512<CentreWeight>;
  if (HasAvx2() && w - 2 >= 32) return WeightedMedianLineAvx2<CentreWeight>;
#endif
  return WeightedMedianLine<CentreWeight>;
}

// The widest line form the processor runs that fits the width; null where none does.
NetworkLineFn PickNetworkLine(int32_t w) {
  NetworkLineFn lineFn = nullptr;
#if defined(__x86_64__) || defined(__i386__)
  if (HasAvx512Bw() && w - 2 >= 64)
    lineFn = NetworkMedianLineAvx512;
  else if (HasAvx2() && w - 2 >= 32)
    lineFn = NetworkMedianLineAvx2;
  else
#endif
      if (w - 2 >= 16)
    lineFn = NetworkMedianLineBaseline;
  return lineFn;
}

void NetworkMedianRows(const uint8_t* src, int32_t w, int32_t h, uint8_t* dst, int step) {
  const NetworkLineFn lineFn = PickNetworkLine(w);
  if (!lineFn) return NetworkMedianRowsReference(src, w, h, dst, step);
  std::vector<uint8_t> line(static_cast<size_t>(w));
  for (int32_t y = 1; y + 1 < h; ++y) {
    const uint8_t* a = src + static_cast<size_t>(y - 1) * w;
    lineFn(a, a + w, a + 2 * w, w, line.data());
    uint8_t* out = dst + static_cast<size_t>(y) * w * step;
    if (step == 1)
      std::copy(line.begin() + 1, line.end() - 1, out + 1);
    else
      for (int32_t x = 1; x + 1 < w; ++x) out[x * step] = line[x];
  }
}

#if defined(__x86_64__) || defined(__i386__)
FILTER_LANES_AVX2 void InterleaveRowAvx2(const uint8_t* b, const uint8_t* g, const uint8_t* r, int32_t count,
                                         uint8_t* out) {
  InterleaveRow<lanes::Lanes16>(b, g, r, count, out);
}
#endif

// Rows 1 .. h - 2 of the image rebuilt whole from byte rows: `line(ch, y, out)` fills columns
// 1 .. w - 2 of row y of each channel ch (B, G, R) marked in `filtered`; the frame's planes give
// the others and the end columns, the bytes the image holds there already. True where it ran
// (AVX2 and w >= 16), false where the caller's own rows are needed.
template <class Line>
bool InterleavedRows(FilterFrame& f, const bool filtered[3], Line line) {
#if defined(__x86_64__) || defined(__i386__)
  if (!HasAvx2() || f.w < 16) return false;
  const size_t w = static_cast<size_t>(f.w);
  std::vector<uint8_t> lines(3 * w);
  const uint8_t* planes[3] = {f.blue, f.green, f.red};
  for (int32_t y = 1; y + 1 < f.h; ++y) {
    const size_t row = static_cast<size_t>(y) * w;
    const uint8_t* rows[3];
    for (int ch = 0; ch < 3; ++ch) {
      rows[ch] = planes[ch] + row;
      if (!filtered[ch]) continue;
      uint8_t* out = lines.data() + ch * w;
      line(ch, y, out);
      out[0] = rows[ch][0];
      out[w - 1] = rows[ch][w - 1];
      rows[ch] = out;
    }
    InterleaveRowAvx2(rows[0], rows[1], rows[2], f.w, f.rgb + 3 * row);
  }
  return true;
#else
  (void)f, (void)filtered, (void)line;
  return false;
#endif
}

template <int CentreWeight>
void MedianChannels(IPContext& ctx, bool red, bool green, bool blue) {
  FilterFrame f(ctx, false);
  SplitRows(f);
  if (f.w < 3 || f.h < 3) return;
  const bool filtered[3] = {blue, green, red};
  const uint8_t* planes[3] = {f.blue, f.green, f.red};
  const size_t w = static_cast<size_t>(f.w);
  const WeightedLineFn lineFn = PickWeightedLine<CentreWeight>(f.w);
  if (InterleavedRows(f, filtered, [&](int ch, int32_t y, uint8_t* out) {
        const uint8_t* a = planes[ch] + static_cast<size_t>(y - 1) * w;
        lineFn(a, a + w, a + 2 * w, f.w, out);
      }))
    return;
  if (blue) WeightedMedianRows<CentreWeight>(f.blue, f.w, f.h, f.rgb, 3);
  if (green) WeightedMedianRows<CentreWeight>(f.green, f.w, f.h, f.rgb + 1, 3);
  if (red) WeightedMedianRows<CentreWeight>(f.red, f.w, f.h, f.rgb + 2, 3);
}

template <int CentreWeight>
void MedianOfLumaReference(IPContext& ctx) {
  LumaPlanes p(ctx);
  if (!p.ok) return;
  std::copy(p.luma, p.luma + p.n, p.filtered);
  if (p.w >= 3 && p.h >= 3) WeightedMedianRows<CentreWeight>(p.luma, p.w, p.h, p.filtered, 1);
  p.Merge();
}

// The same a row at a time: each row's median as soon as the row below it is split, merged at once.
template <int CentreWeight>
void MedianOfLuma(IPContext& ctx) {
  LumaRowStream s(ctx);
  if (!s.ok) return;
  const WeightedLineFn lineFn = PickWeightedLine<CentreWeight>(s.w);
  s.Split(0);
  for (int32_t y = 0; y < s.h; ++y) {
    if (y + 1 < s.h) s.Split(y + 1);
    uint8_t* out = s.FilteredRow(y);
    const uint8_t* luma = s.LumaRow(y);
    if (s.w >= 3 && y >= 1 && y + 1 < s.h) {
      lineFn(s.LumaRow(y - 1), luma, s.LumaRow(y + 1), s.w, out);
      out[0] = luma[0];
      out[s.w - 1] = luma[s.w - 1];
    } else {
      std::copy(luma, luma + s.w, out);
    }
    s.Merge(y, s.Dr(y), s.Db(y));
  }
}

}  // namespace

int32_t Median25(int32_t v[25]) {
  SelectionSweeps(v, 25, 13);
  return v[12];
}
void MedianSort11(int32_t v[11]) { SelectionSweeps(v, 11, 6); }
void MedianSort13(int32_t v[13]) { SelectionSweeps(v, 13, 7); }

void MedianRGB(IPContext& ctx) { MedianChannels<1>(ctx, true, true, true); }
void MedianRGBCentre3(IPContext& ctx) { MedianChannels<3>(ctx, true, true, true); }
void MedianRGBCentre5(IPContext& ctx) { MedianChannels<5>(ctx, true, true, true); }
void MedianRedBlue(IPContext& ctx) { MedianChannels<1>(ctx, true, false, true); }
void MedianGreenCentre3(IPContext& ctx) { MedianChannels<3>(ctx, false, true, false); }
void MedianLuma(IPContext& ctx) { MedianOfLuma<1>(ctx); }
void MedianLumaCentre3(IPContext& ctx) { MedianOfLuma<3>(ctx); }
void MedianLumaCentre5(IPContext& ctx) { MedianOfLuma<5>(ctx); }
void MedianLumaReference(IPContext& ctx) { MedianOfLumaReference<1>(ctx); }
void MedianLumaCentre3Reference(IPContext& ctx) { MedianOfLumaReference<3>(ctx); }
void MedianLumaCentre5Reference(IPContext& ctx) { MedianOfLumaReference<5>(ctx); }

void MedianGreenCentre5Plane(const uint8_t* src, int32_t w, int32_t h, uint8_t* dst) {
  if (w >= 3 && h >= 3) NetworkMedianRows(src, w, h, dst, 1);
}

void MedianGreenCentre5(IPContext& ctx) {
  FilterFrame f(ctx, false);
  SplitRows(f);
  if (f.w < 3 || f.h < 3) return;
  const NetworkLineFn lineFn = PickNetworkLine(f.w);
  const bool filtered[3] = {false, true, false};
  const size_t w = static_cast<size_t>(f.w);
  if (lineFn && InterleavedRows(f, filtered, [&](int, int32_t y, uint8_t* out) {
        const uint8_t* a = f.green + static_cast<size_t>(y - 1) * w;
        lineFn(a, a + w, a + 2 * w, f.w, out);
      }))
    return;
  NetworkMedianRows(f.green, f.w, f.h, f.rgb + 1, 3);
}

// The green median reads green only, which the red and blue one leaves alone: one split serves
// both, and the image is rebuilt once. Each filtered red and blue row goes back into its plane, as
// the second split would find it, once the row below no longer reads the row above it.
void MedianRedBlueGreenCentre5(IPContext& ctx) {
#if defined(__x86_64__) || defined(__i386__)
  const int32_t width = ctx.Info ? ctx.Info->Width : 0;
  const NetworkLineFn centre5Line = PickNetworkLine(width);
  if (!ctx.Rgb || !centre5Line || !HasAvx2() || width < 16) {
    MedianRedBlue(ctx);
    MedianGreenCentre5(ctx);
    return;
  }
  FilterFrame f(ctx, false);
  SplitRows(f);
  if (f.w < 3 || f.h < 3) return;
  const WeightedLineFn medianLine = PickWeightedLine<1>(f.w);
  const size_t w = static_cast<size_t>(f.w);
  // B, G, R of the row in hand, then B and R of the row before it.
  std::vector<uint8_t> lines(5 * w);
  uint8_t* current[3] = {lines.data(), lines.data() + w, lines.data() + 2 * w};
  uint8_t* before[2] = {lines.data() + 3 * w, lines.data() + 4 * w};
  uint8_t* planes[3] = {f.blue, f.green, f.red};
  for (int32_t y = 1; y + 1 < f.h; ++y) {
    const size_t row = static_cast<size_t>(y) * w;
    for (int ch = 0; ch < 3; ++ch) {
      const uint8_t* above = planes[ch] + row - w;
      (ch == 1 ? centre5Line : medianLine)(above, above + w, above + 2 * w, f.w, current[ch]);
      current[ch][0] = planes[ch][row];
      current[ch][w - 1] = planes[ch][row + w - 1];
    }
    InterleaveRowAvx2(current[0], current[1], current[2], f.w, f.rgb + 3 * row);
    if (y > 1) {
      std::memcpy(f.blue + row - w, before[0], w);
      std::memcpy(f.red + row - w, before[1], w);
    }
    std::swap(current[0], before[0]);
    std::swap(current[2], before[1]);
  }
  const size_t last = static_cast<size_t>(f.h - 2) * w;
  std::memcpy(f.blue + last, before[0], w);
  std::memcpy(f.red + last, before[1], w);
#else
  MedianRedBlue(ctx);
  MedianGreenCentre5(ctx);
#endif
}

void MedianGreenCentre5Reference(IPContext& ctx) {
  FilterFrame f(ctx);
  if (f.w < 3 || f.h < 3) return;
  NetworkMedianRowsReference(f.green, f.w, f.h, f.rgb + 1, 3);
}

void MedianPlaneCentre5(uint8_t* plane, int32_t width, int32_t height) {
  if (!plane || width < 3 || height < 3) return;
  const size_t n = static_cast<size_t>(width) * height;
  thread_local ReusedBuffer<uint8_t> copyBuffer;
  uint8_t* const copy = copyBuffer.Get(n);
  if (!copy) return;
  std::copy(plane, plane + n, copy);
  NetworkMedianRows(copy, width, height, plane, 1);
}

namespace {

// The median of 25 by a sorting network pruned to it: Batcher's odd-even merge sort of 32 inputs
// with seven of them held at 255, keeping only the comparators the middle output depends on.
// Inputs 0..24, the median in 12.
constexpr uint8_t kMedian25Network[][2] = {
    {0, 1}, {2, 3}, {0, 2}, {1, 3}, {1, 2}, {4, 5}, {6, 7}, {4, 6}, {5, 7}, {5, 6},
    {0, 4}, {2, 6}, {2, 4}, {1, 5}, {3, 7}, {3, 5}, {1, 2}, {3, 4}, {5, 6}, {8, 9},
    {10, 11}, {8, 10}, {9, 11}, {9, 10}, {12, 13}, {14, 15}, {12, 14}, {13, 15}, {13, 14}, {8, 12},
    {10, 14}, {10, 12}, {9, 13}, {11, 15}, {11, 13}, {9, 10}, {11, 12}, {13, 14}, {0, 8}, {4, 12},
    {4, 8}, {2, 10}, {6, 14}, {6, 10}, {2, 4}, {6, 8}, {10, 12}, {1, 9}, {5, 13}, {5, 9},
    {3, 11}, {7, 15}, {7, 11}, {3, 5}, {7, 9}, {11, 13}, {1, 2}, {3, 4}, {5, 6}, {7, 8},
    {9, 10}, {11, 12}, {13, 14}, {16, 17}, {18, 19}, {16, 18}, {17, 19}, {17, 18}, {20, 21}, {22, 23},
    {20, 22}, {21, 23}, {21, 22}, {16, 20}, {18, 22}, {18, 20}, {17, 21}, {19, 23}, {19, 21}, {17, 18},
    {19, 20}, {21, 22}, {16, 24}, {20, 24}, {18, 20}, {22, 24}, {19, 21}, {17, 18}, {19, 20}, {21, 22},
    {23, 24}, {0, 16}, {8, 24}, {8, 16}, {4, 20}, {12, 20}, {12, 16}, {2, 18}, {10, 18}, {6, 22},
    {6, 10}, {10, 12}, {1, 17}, {9, 17}, {5, 21}, {13, 21}, {13, 17}, {3, 19}, {11, 19}, {7, 23},
    {7, 11}, {11, 13}, {11, 12},
};

template <size_t... I>
inline void Median25Lanes(__m128i* v, std::index_sequence<I...>) {
  (OrderVec(v[kMedian25Network[I][0]], v[kMedian25Network[I][1]]), ...);
}

void Median5x5Reference(const uint8_t* p, int32_t w, int32_t y, int32_t x, uint8_t* out) {
  uint8_t v[25];
  int k = 0;
  for (int dy = -2; dy <= 2; ++dy) {
    const uint8_t* row = p + static_cast<size_t>(y + dy) * w + x - 2;
    for (int dx = 0; dx < 5; ++dx) v[k++] = row[dx];
  }
  std::nth_element(v, v + 12, v + 25);
  out[x * 3] = v[12];
}

// Columns 2 .. w - 3 of row y: 16 at a time, the last block moved back to end at w - 3.
void Median5x5Row(const uint8_t* p, int32_t w, int32_t y, uint8_t* out) {
  const int32_t count = w - 4;
  for (int32_t i = 0; i < count; i += 16) {
    const int32_t x = 2 + std::min(i, count - 16);
    __m128i v[25];
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) v[(dy + 2) * 5 + dx + 2] = Load(p + static_cast<ptrdiff_t>(y + dy) * w + x + dx);
    Median25Lanes(v, std::make_index_sequence<std::size(kMedian25Network)>{});
    alignas(16) uint8_t m[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(m), v[12]);
    for (int t = 0; t < 16; ++t) out[(x + t) * 3] = m[t];
  }
}

}  // namespace

void MedianRGB5x5(IPContext& ctx, FilterForm form) {
  FilterFrame f(ctx, false);
  SplitRows(f);
  if (f.w < 5 || f.h < 5) return;
  const bool rows = form != FilterForm::kReference && f.w - 4 >= 16;
  const uint8_t* planes[3] = {f.blue, f.green, f.red};
  for (int ch = 0; ch < 3; ++ch) {
    const uint8_t* p = planes[ch];
    for (int32_t y = 2; y + 2 < f.h; ++y) {
      uint8_t* out = f.rgb + static_cast<size_t>(y) * f.w * 3 + ch;
      if (rows)
        Median5x5Row(p, f.w, y, out);
      else
        for (int32_t x = 2; x + 2 < f.w; ++x) Median5x5Reference(p, f.w, y, x, out);
    }
  }
}

void MedianRGB5x5(IPContext& ctx) { MedianRGB5x5(ctx, FilterForm::kBaseline); }
