// Box (1 1 1), peak (1 4 1 / 4 16 4) and binomial (1 2 1 / 2 4 2) 3 x 3 kernels on the channels
// or on the luma. Row passes: each output row sums three rows with mirrored neighbour columns;
// on the channels, the AVX2 form (the reference on the baseline) writes each row's three at once.
// The binomial one of the channels leaves the outermost frame and sums the rest in word lanes.
#include <algorithm>
#include <vector>

#include "engine/common/DemosaicRows.h"
#include "engine/common/WordLanes.h"
#include "engine/ip/Numeric.h"
#include "engine/ip/filters/FilterLanes.h"
#include "engine/ip/filters/FilterPlanes.h"
#include "engine/ip/filters/LumaPlanes.h"
#include "engine/ip/filters/LumaRowStream.h"
#include "engine/ip/filters/NoiseFilters.h"
#include "engine/ip/filters/SplitPlanesRows.h"
#include "platform/cpu/CpuLimit.h"

namespace {

enum class Kernel { Box, Peak, Binomial };

struct Weights {
  int32_t corner, edge, centre;
};
constexpr Weights WeightsOf(Kernel k) {
  return k == Kernel::Box ? Weights{1, 1, 1} : (k == Kernel::Peak ? Weights{1, 4, 16} : Weights{1, 2, 4});
}

constexpr int32_t Normalise(Kernel k, int32_t s) {
  return k == Kernel::Box ? s / 9 : (k == Kernel::Peak ? s / 36 : s >> 4);
}

// The kernel's sum at every sample of row b between rows a and c, with mirrored neighbour columns;
// `put(x, s)` stores sum s of column x. `line` and `mid` hold w + 2 each. Needs w >= 2.
template <typename T, typename Put>
inline __attribute__((always_inline)) void MirroredRowSums(const T* a, const T* b, const T* c, int32_t w, Weights k, int32_t* line, int32_t* mid, Put put) {
  // Vertical pass: outer rows weigh corner/edge, middle edge/centre (the ratio is the same).
  int32_t* v = line + 1;
  int32_t* m = mid + 1;
  for (int32_t x = 0; x < w; ++x) {
    v[x] = a[x] + c[x];
    m[x] = b[x];
  }
  v[-1] = v[1];
  v[w] = v[w - 2];
  m[-1] = m[1];
  m[w] = m[w - 2];
  for (int32_t x = 0; x < w; ++x) {
    const int32_t s = k.corner * (v[x - 1] + v[x + 1]) + k.edge * (v[x] + m[x - 1] + m[x + 1]) + k.centre * m[x];
    put(x, s);
  }
}

// The same for every sample of a plane of T (bytes or signed differences) with mirrored borders;
// `put(i, s)` stores sum s of sample i. Needs w, h >= 2.
template <typename T, typename Put>
void MirroredSums(const T* p, int32_t w, int32_t h, Weights k, Put put) {
  std::vector<int32_t> line(static_cast<size_t>(w) + 2), mid(line.size());
  for (int32_t y = 0; y < h; ++y) {
    const T* a = p + static_cast<size_t>(Reflect(y - 1, h)) * w;
    const T* b = p + static_cast<size_t>(y) * w;
    const T* c = p + static_cast<size_t>(Reflect(y + 1, h)) * w;
    const size_t row = static_cast<size_t>(y) * w;
    MirroredRowSums(a, b, c, w, k, line.data(), mid.data(), [&](int32_t x, int32_t s) { put(row + x, s); });
  }
}

void ChannelFilterReference(FilterFrame& f, Kernel kernel, bool allChannels) {
  const Weights k = WeightsOf(kernel);
  const uint8_t* planes[3] = {f.blue, f.green, f.red};
  for (int ch = allChannels ? 0 : 1; ch < (allChannels ? 3 : 2); ++ch)
    MirroredSums(planes[ch], f.w, f.h, k,
                 [&](size_t i, int32_t s) { f.rgb[3 * i + ch] = ClampIntToByte(Normalise(kernel, s)); });
}

// The normalised sum of column x into its byte; outside the target region below, so that it
// inlines into the row sums, which inline into the AVX2 loop.
template <Kernel kernel>
struct PutByte {
  uint8_t* out;
  void operator()(int32_t x, int32_t s) const { out[x] = ClampIntToByte(Normalise(kernel, s)); }
};

#if defined(__x86_64__) || defined(__i386__)
VYN_AVX2_BEGIN

// The same sums a row at a time into byte lines, which go into the image once per row (all three
// channels interleaved, or the green bytes alone). Needs w >= 16.
template <Kernel kernel>
FILTER_LANES_INLINE void ChannelFilterRows(FilterFrame& f, bool allChannels) {
  const Weights k = WeightsOf(kernel);
  const size_t w = static_cast<size_t>(f.w);
  std::vector<int32_t> sums(2 * (w + 2));
  std::vector<uint8_t> bytes(3 * w);
  const uint8_t* planes[3] = {f.blue, f.green, f.red};
  for (int32_t y = 0; y < f.h; ++y) {
    const size_t above = static_cast<size_t>(Reflect(y - 1, f.h)) * w, row = static_cast<size_t>(y) * w,
                 below = static_cast<size_t>(Reflect(y + 1, f.h)) * w;
    for (int ch = allChannels ? 0 : 1; ch < (allChannels ? 3 : 2); ++ch) {
      const uint8_t* p = planes[ch];
      uint8_t* out = bytes.data() + ch * w;
      MirroredRowSums(p + above, p + row, p + below, f.w, k, sums.data(), sums.data() + w + 2, PutByte<kernel>{out});
    }
    uint8_t* px = f.rgb + 3 * row;
    if (allChannels) {
      InterleaveRow<lanes::Lanes16>(bytes.data(), bytes.data() + w, bytes.data() + 2 * w, f.w, px);
    } else {
      for (size_t x = 0; x < w; ++x) px[3 * x + 1] = bytes[w + x];
    }
  }
}

template <Kernel kernel>
void ChannelFilterRowsAvx2(FilterFrame& f, bool allChannels) {
  ChannelFilterRows<kernel>(f, allChannels);
}

VYN_AVX2_END

// The same rows with sixteen-lane sums.
template <Kernel kernel>
FILTER_LANES_AVX512 void ChannelFilterRowsAvx512(FilterFrame& f, bool allChannels) {
  ChannelFilterRows<kernel>(f, allChannels);
}

VYN_AVX2_BEGIN
void InterleaveRowAvx2(const uint8_t* b, const uint8_t* g, const uint8_t* r, int32_t w, uint8_t* out) {
  InterleaveRow<lanes::Lanes16>(b, g, r, w, out);
}
VYN_AVX2_END

// The binomial filter's inner columns with every sum in N word lanes (4080 at most): per row the
// column sums a + 2 b + c, then the row's l + 2 m + r over them, each pass's last block over the
// one before; the outermost frame keeps its values. `bytes` holds 3 w, `columns` w. Needs
// w >= N + 2 (and w >= 16), h >= 3.
template <int N>
FILTER_LANES_INLINE void BinomialInteriorLanes(FilterFrame& f, uint8_t* bytes, int16_t* columns) {
  using W = typename filterlanes::Types<N>::Words;
  using B = typename filterlanes::Types<N>::Bytes;
  const int32_t w = f.w;
  const uint8_t* planes[3] = {f.blue, f.green, f.red};
  // The planes are split a row ahead of the filter, which has the three rows it reads at hand; they
  // end up split whole, as the plain form leaves them.
  const auto split = [&](int32_t y) {
    const size_t i = static_cast<size_t>(y) * w;
    SplitRGBPlanesRows(f.rgb + 3 * i, w, f.red + i, f.green + i, f.blue + i);
  };
  split(0);
  split(1);
  for (int32_t y = 1; y + 1 < f.h; ++y) {
    split(y + 1);
    const size_t row = static_cast<size_t>(y) * w;
    for (int ch = 0; ch < 3; ++ch) {
      const uint8_t* const b = planes[ch] + row;
      const uint8_t* const a = b - w;
      const uint8_t* const c = b + w;
      for (int32_t x = 0;; x += N) {
        if (x + N > w) x = w - N;
        W top, mid, bottom;
        filterlanes::LoadBytes<W, B>(top, a + x);
        filterlanes::LoadBytes<W, B>(mid, b + x);
        filterlanes::LoadBytes<W, B>(bottom, c + x);
        filterlanes::Store(columns + x, W(top + bottom + (mid << 1)));
        if (x + N == w) break;
      }
      uint8_t* const out = bytes + static_cast<size_t>(ch) * w;
      for (int32_t x = 1;; x += N) {
        if (x + N > w - 1) x = w - 1 - N;
        W left, centre, right;
        filterlanes::Load(left, columns + x - 1);
        filterlanes::Load(centre, columns + x);
        filterlanes::Load(right, columns + x + 1);
        const B q = __builtin_convertvector((left + right + (centre << 1)) >> 4, B);
        filterlanes::Store(out + x, q);
        if (x + N == w - 1) break;
      }
      out[0] = b[0];
      out[w - 1] = b[w - 1];
    }
    InterleaveRowAvx2(bytes, bytes + w, bytes + 2 * w, w, f.rgb + 3 * row);
  }
}

VYN_AVX2_BEGIN
void BinomialInteriorAvx2(FilterFrame& f, uint8_t* bytes, int16_t* columns) {
  BinomialInteriorLanes<16>(f, bytes, columns);
}
VYN_AVX2_END
FILTER_LANES_AVX512 void BinomialInteriorAvx512(FilterFrame& f, uint8_t* bytes, int16_t* columns) {
  BinomialInteriorLanes<32>(f, bytes, columns);
}
#endif

void ChannelFilter(IPContext& ctx, Kernel kernel, bool allChannels) {
  FilterFrame f(ctx, false);
  SplitRows(f);
  if (f.w < 2 || f.h < 2) return;
#if defined(__x86_64__) || defined(__i386__)
  if (HasAvx2() && f.w >= 16) {
    const bool wide = HasAvx512Bw();
    if (kernel == Kernel::Box)
      (wide ? ChannelFilterRowsAvx512<Kernel::Box> : ChannelFilterRowsAvx2<Kernel::Box>)(f, allChannels);
    if (kernel == Kernel::Peak)
      (wide ? ChannelFilterRowsAvx512<Kernel::Peak> : ChannelFilterRowsAvx2<Kernel::Peak>)(f, allChannels);
    if (kernel == Kernel::Binomial)
      (wide ? ChannelFilterRowsAvx512<Kernel::Binomial> : ChannelFilterRowsAvx2<Kernel::Binomial>)(f, allChannels);
    return;
  }
#endif
  ChannelFilterReference(f, kernel, allChannels);
}

void LumaFilterReference(IPContext& ctx, Kernel kernel, bool differencesToo) {
  LumaPlanes p(ctx);
  if (!p.ok) return;
  if (p.w < 2 || p.h < 2) {
    std::copy(p.luma, p.luma + p.n, p.filtered);
    p.Merge();
    return;
  }
  const Weights k = WeightsOf(kernel);
  MirroredSums(p.luma, p.w, p.h, k, [&](size_t i, int32_t s) { p.filtered[i] = ClampIntToByte(Normalise(kernel, s)); });
  if (differencesToo) {
    std::vector<int16_t> dr(p.n), db(p.n);
    // >> on a negative sum rounds toward minus infinity, as intended.
    MirroredSums(p.dr.data(), p.w, p.h, k, [&](size_t i, int32_t s) { dr[i] = static_cast<int16_t>(s >> 4); });
    MirroredSums(p.db.data(), p.w, p.h, k, [&](size_t i, int32_t s) { db[i] = static_cast<int16_t>(s >> 4); });
    p.dr.swap(dr);
    p.db.swap(db);
  }
  p.Merge();
}

// A filtered difference of column x: the binomial sum over 16, rounded toward minus infinity.
struct PutDifference {
  int16_t* out;
  void operator()(int32_t x, int32_t s) const { out[x] = static_cast<int16_t>(s >> 4); }
};

// The luma rows of one call from row 0 on; `sums` holds 2 (w + 2), `diffs` 2 w where the
// differences are filtered too. Needs w, h >= 2.
template <Kernel kernel>
inline __attribute__((always_inline)) void LumaRows(LumaRowStream& s, bool differencesToo, int32_t* sums,
                                                    int16_t* diffs) {
  const Weights k = WeightsOf(kernel);
  int32_t* line = sums;
  int32_t* mid = line + s.w + 2;
  int16_t* dr = diffs;
  int16_t* db = dr + s.w;
  s.Split(0);
  for (int32_t y = 0; y < s.h; ++y) {
    if (y + 1 < s.h) s.Split(y + 1);
    const int32_t above = Reflect(y - 1, s.h), below = Reflect(y + 1, s.h);
    MirroredRowSums(s.LumaRow(above), s.LumaRow(y), s.LumaRow(below), s.w, k, line, mid,
                    PutByte<kernel>{s.FilteredRow(y)});
    if (!differencesToo) {
      s.Merge(y, s.Dr(y), s.Db(y));
      continue;
    }
    MirroredRowSums(s.Dr(above), s.Dr(y), s.Dr(below), s.w, k, line, mid, PutDifference{dr});
    MirroredRowSums(s.Db(above), s.Db(y), s.Db(below), s.w, k, line, mid, PutDifference{db});
    s.Merge(y, dr, db);
  }
}

template <Kernel kernel>
void LumaRowsPlain(LumaRowStream& s, bool differencesToo, int32_t* sums, int16_t* diffs) {
  LumaRows<kernel>(s, differencesToo, sums, diffs);
}
#if defined(__x86_64__) || defined(__i386__)
template <Kernel kernel>
__attribute__((target("avx2"))) void LumaRowsAvx2(LumaRowStream& s, bool differencesToo, int32_t* sums,
                                                  int16_t* diffs) {
  LumaRows<kernel>(s, differencesToo, sums, diffs);
}
template <Kernel kernel>
FILTER_LANES_AVX512 void LumaRowsAvx512(LumaRowStream& s, bool differencesToo, int32_t* sums, int16_t* diffs) {
  LumaRows<kernel>(s, differencesToo, sums, diffs);
}
#endif

// The same a row at a time: each row's sums as soon as the row below it is split, merged at once.
template <Kernel kernel>
void LumaFilter(IPContext& ctx, bool differencesToo) {
  LumaRowStream s(ctx);
  if (!s.ok) return;
  if (s.w < 2 || s.h < 2) {
    for (int32_t y = 0; y < s.h; ++y) {
      s.Split(y);
      std::copy(s.LumaRow(y), s.LumaRow(y) + s.w, s.FilteredRow(y));
      s.Merge(y, s.Dr(y), s.Db(y));
    }
    return;
  }
  const size_t w = static_cast<size_t>(s.w);
  std::vector<int32_t> sums(2 * (w + 2));
  std::vector<int16_t> diffs(2 * w);
#if defined(__x86_64__) || defined(__i386__)
  if (HasAvx512Bw()) return LumaRowsAvx512<kernel>(s, differencesToo, sums.data(), diffs.data());
  if (HasAvx2()) return LumaRowsAvx2<kernel>(s, differencesToo, sums.data(), diffs.data());
#endif
  LumaRowsPlain<kernel>(s, differencesToo, sums.data(), diffs.data());
}

// The interior of every channel, a sum at a time.
void BinomialInterior(FilterFrame& f) {
  const uint8_t* planes[3] = {f.blue, f.green, f.red};
  for (int ch = 0; ch < 3; ++ch) {
    const uint8_t* p = planes[ch];
    for (int32_t y = 1; y + 1 < f.h; ++y) {
      const uint8_t* a = p + static_cast<size_t>(y - 1) * f.w;
      const uint8_t* b = a + f.w;
      const uint8_t* c = b + f.w;
      uint8_t* out = f.rgb + static_cast<size_t>(y) * f.w * 3 + ch;
      for (int32_t x = 1; x + 1 < f.w; ++x)
        out[3 * x] = static_cast<uint8_t>(
            (a[x - 1] + a[x + 1] + c[x - 1] + c[x + 1] + 2 * (a[x] + b[x - 1] + b[x + 1] + c[x]) + 4 * b[x]) >> 4);
    }
  }
}

}  // namespace

void BinomialFilterRgb(IPContext& ctx) {
  FilterFrame f(ctx, false);
#if defined(__x86_64__) || defined(__i386__)
  const bool wide = HasAvx512Bw() && f.w >= 34;
  if ((wide || HasAvx2()) && f.w >= 18 && f.h >= 3) {
    std::vector<uint8_t> bytes(3 * static_cast<size_t>(f.w));
    std::vector<int16_t> columns(static_cast<size_t>(f.w));
    return (wide ? BinomialInteriorAvx512 : BinomialInteriorAvx2)(f, bytes.data(), columns.data());
  }
#endif
  SplitRows(f);
  if (f.w <= 2 || f.h <= 2) return;
  BinomialInterior(f);
}

void BinomialFilterRgbReference(IPContext& ctx) {
  FilterFrame f(ctx, false);
  SplitRows(f);
  if (f.w <= 2 || f.h <= 2) return;
  BinomialInterior(f);
}

void PeakFilterRgb(IPContext& ctx) { ChannelFilter(ctx, Kernel::Peak, true); }
void BoxFilterRgb(IPContext& ctx) { ChannelFilter(ctx, Kernel::Box, true); }
void BinomialFilterGreen(IPContext& ctx) { ChannelFilter(ctx, Kernel::Binomial, false); }
void BinomialFilterLuma(IPContext& ctx) { LumaFilter<Kernel::Binomial>(ctx, false); }
void PeakFilterLuma(IPContext& ctx) { LumaFilter<Kernel::Peak>(ctx, false); }
void BoxFilterLuma(IPContext& ctx) { LumaFilter<Kernel::Box>(ctx, false); }
void BinomialFilterLumaChroma(IPContext& ctx) { LumaFilter<Kernel::Binomial>(ctx, true); }
void BinomialFilterLumaReference(IPContext& ctx) { LumaFilterReference(ctx, Kernel::Binomial, false); }
void PeakFilterLumaReference(IPContext& ctx) { LumaFilterReference(ctx, Kernel::Peak, false); }
void BoxFilterLumaReference(IPContext& ctx) { LumaFilterReference(ctx, Kernel::Box, false); }
void BinomialFilterLumaChromaReference(IPContext& ctx) { LumaFilterReference(ctx, Kernel::Binomial, true); }
