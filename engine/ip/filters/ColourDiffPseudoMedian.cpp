// Red and blue rebuilt from green and a median of medians of the colour differences. The row
// form takes the same medians of three (a median of three is one value however it is formed) in
// 16-bit lanes over rows of differences made once per row.
#include <algorithm>
#include <vector>

#include "engine/ip/Numeric.h"
#include "engine/ip/filters/FilterLanes.h"
#include "engine/ip/filters/FilterPlanes.h"
#include "engine/ip/filters/NoiseFilters.h"
#include "engine/ip/filters/SplitPlanesRows.h"
#include "platform/cpu/CpuLimit.h"

namespace {

inline int32_t Mid3(int32_t a, int32_t b, int32_t c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

// Leaves 0..23 from the bottom row of the 5 x 5 window upward (the top-right cell left out),
// leaves 24..26 the centre.
int32_t PseudoMedian(const int32_t* leaf) {
  int32_t m[9];
  for (int k = 0; k < 9; ++k) m[k] = Mid3(leaf[3 * k], leaf[3 * k + 1], leaf[3 * k + 2]);
  return Mid3(Mid3(m[0], m[1], m[2]), Mid3(m[3], m[4], m[5]), Mid3(m[6], m[7], m[8]));
}

void PixelReference(FilterFrame& f, int32_t x, int32_t y) {
  int32_t lr[27], lb[27];
  int k = 0;
  for (int dy = 2; dy >= -2; --dy) {
    const size_t row = static_cast<size_t>(y + dy) * f.w;
    const int last = dy == -2 ? 1 : 2;
    for (int dx = -2; dx <= last; ++dx, ++k) {
      const size_t i = row + x + dx;
      lr[k] = f.green[i] - f.red[i];
      lb[k] = f.green[i] - f.blue[i];
    }
  }
  lr[24] = lr[25] = lr[26] = lr[12];
  lb[24] = lb[25] = lb[26] = lb[12];
  const size_t i = static_cast<size_t>(y) * f.w + x;
  const int32_t g = f.green[i];
  uint8_t* px = f.rgb + 3 * i;
  px[1] = static_cast<uint8_t>(g);
  px[0] = ClampIntToByte(g - PseudoMedian(lb));
  px[2] = ClampIntToByte(g - PseudoMedian(lr));
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

// The pseudo-median of N pixels from x; rows[k] is the difference row y + 2 - k (leaf order).
template <int N>
FILTER_LANES_INLINE void MedianBlock(const int16_t* const rows[5], int32_t x, typename filterlanes::Types<N>::Words& out) {
  using filterlanes::Mid3;
  typename filterlanes::Types<N>::Words v[5][5], m[8], a, b, c;
  for (int k = 0; k < 5; ++k)
    for (int i = 0; i < 5; ++i) filterlanes::Load(v[k][i], rows[k] + x - 2 + i);
  Mid3(m[0], v[0][0], v[0][1], v[0][2]);
  Mid3(m[1], v[0][3], v[0][4], v[1][0]);
  Mid3(m[2], v[1][1], v[1][2], v[1][3]);
  Mid3(m[3], v[1][4], v[2][0], v[2][1]);
  Mid3(m[4], v[2][2], v[2][3], v[2][4]);
  Mid3(m[5], v[3][0], v[3][1], v[3][2]);
  Mid3(m[6], v[3][3], v[3][4], v[4][0]);
  Mid3(m[7], v[4][1], v[4][2], v[4][3]);
  Mid3(a, m[0], m[1], m[2]);
  Mid3(b, m[3], m[4], m[5]);
  Mid3(c, m[6], m[7], v[2][2]);  // the three centre leaves' median is the centre
  Mid3(out, a, b, c);
}

// Columns 2 .. w - 3 by N at a time, the last block moved back to end at w - 3; needs w - 4 >= N.
template <int N>
FILTER_LANES_INLINE void MedianRow(const int16_t* const dr[5], const int16_t* const db[5], int32_t w, int16_t* mr,
                                   int16_t* mb) {
  const int32_t end = w - 2;
  for (int32_t x = 2;; x += N) {
    if (x + N > end) x = end - N;
    typename filterlanes::Types<N>::Words r, b;
    MedianBlock<N>(dr, x, r);
    MedianBlock<N>(db, x, b);
    filterlanes::Store(mr + x, r);
    filterlanes::Store(mb + x, b);
    if (x + N == end) break;
  }
}

#pragma GCC diagnostic pop

using RowFn = void (*)(const int16_t* const*, const int16_t* const*, int32_t, int16_t*, int16_t*);
void MedianRowBaseline(const int16_t* const* dr, const int16_t* const* db, int32_t w, int16_t* mr, int16_t* mb) {
  MedianRow<8>(dr, db, w, mr, mb);
}
#if defined(__x86_64__) || defined(__i386__)
FILTER_LANES_AVX2 void MedianRowAvx2(const int16_t* const* dr, const int16_t* const* db, int32_t w, int16_t* mr,
                                     int16_t* mb) {
  MedianRow<16>(dr, db, w, mr, mb);
}
FILTER_LANES_AVX512 void MedianRowAvx512(const int16_t* const* dr, const int16_t* const* db, int32_t w, int16_t* mr,
                                         int16_t* mb) {
  MedianRow<32>(dr, db, w, mr, mb);
}
#endif

// The widest row form this processor runs that fits the row; null where none does.
RowFn PickRow(int32_t w) {
#if defined(__x86_64__) || defined(__i386__)
  if (HasAvx512Bw() && w - 4 >= 32) return MedianRowAvx512;
  if (HasAvx2() && w - 4 >= 16) return MedianRowAvx2;
#endif
  return w - 4 >= 8 ? MedianRowBaseline : nullptr;
}

}  // namespace

void ColourDiffPseudoMedianReference(IPContext& ctx) {
  FilterFrame f(ctx);
  if (f.w < 5 || f.h < 5) return;
  for (int32_t y = 2; y + 2 < f.h; ++y)
    for (int32_t x = 2; x + 2 < f.w; ++x) PixelReference(f, x, y);
}

void ColourDiffPseudoMedian(IPContext& ctx) {
  FilterFrame f(ctx, false);
  SplitRows(f);
  if (f.w < 5 || f.h < 5) return;
  const RowFn row = PickRow(f.w);
  if (!row) {
    for (int32_t y = 2; y + 2 < f.h; ++y)
      for (int32_t x = 2; x + 2 < f.w; ++x) PixelReference(f, x, y);
    return;
  }
  const size_t w = static_cast<size_t>(f.w);
  // Five difference rows of each kind in turn, row r in slot r % 5, and the two median rows.
  std::vector<int16_t> store(12 * w);
  int16_t* const ring = store.data();
  int16_t* const mr = ring + 10 * w;
  int16_t* const mb = mr + w;
  auto fill = [&](int32_t r) {
    const size_t at = static_cast<size_t>(r) * w;
    int16_t* dr = ring + static_cast<size_t>(r % 5) * w;
    int16_t* db = dr + 5 * w;
    for (size_t x = 0; x < w; ++x) {
      dr[x] = static_cast<int16_t>(f.green[at + x] - f.red[at + x]);
      db[x] = static_cast<int16_t>(f.green[at + x] - f.blue[at + x]);
    }
  };
  for (int32_t r = 0; r < 4; ++r) fill(r);
  for (int32_t y = 2; y + 2 < f.h; ++y) {
    fill(y + 2);
    const int16_t* dr[5];
    const int16_t* db[5];
    for (int k = 0; k < 5; ++k) {
      dr[k] = ring + static_cast<size_t>((y + 2 - k) % 5) * w;
      db[k] = dr[k] + 5 * w;
    }
    row(dr, db, f.w, mr, mb);
    const uint8_t* g = f.green + static_cast<size_t>(y) * w;
    uint8_t* px = f.rgb + static_cast<size_t>(y) * w * 3;
    for (size_t x = 2; x + 2 < w; ++x) {
      px[3 * x] = ClampIntToByte(g[x] - mb[x]);
      px[3 * x + 1] = g[x];
      px[3 * x + 2] = ClampIntToByte(g[x] - mr[x]);
    }
  }
}
