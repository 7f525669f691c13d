// Centre-weighted medians. The exact ones are true medians, so the row loops take them from the
// eight sorted neighbours: with the centre counted c times among 8 + c values, the median of rank
// k = (7 + c) / 2 is the centre limited to [n(k - c), n(k)].
#include <emmintrin.h>

#include <algorithm>
#include <vector>

#include "engine/common/Median13.h"
#include "engine/ip/NoiseFilterFrame.h"
#include "engine/ip/filters/FilterPlanes.h"
#include "engine/ip/filters/LumaPlanes.h"
#include "engine/ip/filters/NoiseFilters.h"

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
void WeightedMedianRows(const uint8_t* src, int32_t w, int32_t h, uint8_t* dst, int step) {
  constexpr int k = (7 + CentreWeight) / 2;
  std::vector<uint8_t> line(static_cast<size_t>(w));
  for (int32_t y = 1; y + 1 < h; ++y) {
    const uint8_t* a = src + static_cast<size_t>(y - 1) * w;
    const uint8_t* b = a + w;
    const uint8_t* c = b + w;
    uint8_t* l = line.data();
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
    uint8_t* out = dst + static_cast<size_t>(y) * w * step;
    for (int32_t x = 1; x + 1 < w; ++x) out[x * step] = l[x];
  }
}

// The rank network over TL, T, TR, L, C, R, BL, B, BR and four more centres.
void NetworkMedianRows(const uint8_t* src, int32_t w, int32_t h, uint8_t* dst, int step) {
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

template <int CentreWeight>
void MedianChannels(IPContext& ctx, bool red, bool green, bool blue) {
  FilterFrame f(ctx);
  if (f.w < 3 || f.h < 3) return;
  if (blue) WeightedMedianRows<CentreWeight>(f.blue, f.w, f.h, f.rgb, 3);
  if (green) WeightedMedianRows<CentreWeight>(f.green, f.w, f.h, f.rgb + 1, 3);
  if (red) WeightedMedianRows<CentreWeight>(f.red, f.w, f.h, f.rgb + 2, 3);
}

template <int CentreWeight>
void MedianOfLuma(IPContext& ctx) {
  LumaPlanes p(ctx);
  if (!p.ok) return;
  std::copy(p.luma, p.luma + p.n, p.filtered);
  if (p.w >= 3 && p.h >= 3) WeightedMedianRows<CentreWeight>(p.luma, p.w, p.h, p.filtered, 1);
  p.Merge();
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

void MedianGreenCentre5(IPContext& ctx) {
  FilterFrame f(ctx);
  if (f.w < 3 || f.h < 3) return;
  NetworkMedianRows(f.green, f.w, f.h, f.rgb + 1, 3);
}

void MedianPlaneCentre5(uint8_t* plane, int32_t width, int32_t height) {
  if (!plane || width < 3 || height < 3) return;
  std::vector<uint8_t> copy(plane, plane + static_cast<size_t>(width) * height);
  NetworkMedianRows(copy.data(), width, height, plane, 1);
}

void MedianRGB5x5(IPContext& ctx) {
  FilterFrame f(ctx);
  if (f.w < 5 || f.h < 5) return;
  const uint8_t* planes[3] = {f.blue, f.green, f.red};
  for (int ch = 0; ch < 3; ++ch) {
    const uint8_t* p = planes[ch];
    for (int32_t y = 2; y + 2 < f.h; ++y) {
      uint8_t* out = f.rgb + static_cast<size_t>(y) * f.w * 3 + ch;
      for (int32_t x = 2; x + 2 < f.w; ++x) {
        uint8_t v[25];
        int k = 0;
        for (int dy = -2; dy <= 2; ++dy) {
          const uint8_t* row = p + static_cast<size_t>(y + dy) * f.w + x - 2;
          for (int dx = 0; dx < 5; ++dx) v[k++] = row[dx];
        }
        std::nth_element(v, v + 12, v + 25);
        out[x * 3] = v[12];
      }
    }
  }
}
