// Chroma averaged over 5 x 5 in the engine's fixed-point luma/chroma space; the luma keeps
// every pixel's detail. The round trip is not exact: grey 100 comes back as (99, 98, 100).
#include <algorithm>
#include <new>
#include <vector>

#include "engine/common/DemosaicRows.h"
#include "engine/common/ReusedBuffer.h"
#include "engine/common/WordLanes.h"
#include "engine/ip/filters/FalseColour.h"
#include "engine/ip/filters/FilterPlanes.h"

namespace {

struct ForwardTables {
  uint8_t kr[256], kg[256], kb[256], kcr[256], kcb[256];
};
struct InverseTables {
  int16_t ir[256], ib[256], iy[256];
  uint8_t igb[256], igr[256];
};

void BuildChromaTables(ForwardTables& t) {
  for (int i = 0; i < 256; ++i) {
    t.kr[i] = static_cast<uint8_t>(0.2989 * i);
    t.kg[i] = static_cast<uint8_t>(0.5866 * i);
    t.kb[i] = static_cast<uint8_t>(0.1145 * i);
    t.kcr[i] = static_cast<uint8_t>(0.7132 * i);
    t.kcb[i] = static_cast<uint8_t>(0.5647 * i);
  }
}

void BuildInverseChromaTables(InverseTables& t) {
  for (int i = 0; i < 256; ++i) {
    t.ir[i] = static_cast<int16_t>(1.4022 * (i - 128));
    t.ib[i] = static_cast<int16_t>(1.771 * (i - 128));
    t.iy[i] = static_cast<int16_t>(1.7047 * i);
    t.igb[i] = static_cast<uint8_t>(0.1952 * i);
    t.igr[i] = static_cast<uint8_t>(0.5096 * i);
  }
}

inline uint8_t Limited(int32_t v) { return static_cast<uint8_t>(v <= 0 ? 0 : (v >= 255 ? 255 : v)); }

}  // namespace

void RGBToLumaChroma(int32_t w, int32_t h, const uint8_t* rgb, uint8_t* y, uint8_t* cr, uint8_t* cb) {
  ForwardTables t;
  BuildChromaTables(t);
  const size_t n = w > 0 && h > 0 ? static_cast<size_t>(w) * h : 0;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* px = rgb + 3 * i;
    const uint8_t l = Limited(t.kr[px[2]] + t.kg[px[1]] + t.kb[px[0]]);
    y[i] = l;
    cr[i] = Limited(t.kcr[px[2]] - t.kcr[l] + 128);
    cb[i] = Limited(t.kcb[px[0]] - t.kcb[l] + 128);
  }
}

void LumaChromaToRGB(int32_t w, int32_t h, uint8_t* rgb, const uint8_t* y, const uint8_t* cr, const uint8_t* cb) {
  InverseTables t;
  BuildInverseChromaTables(t);
  const size_t n = w > 0 && h > 0 ? static_cast<size_t>(w) * h : 0;
  for (size_t i = 0; i < n; ++i) {
    const int32_t l = y[i];
    const uint8_t r = Limited(l + t.ir[cr[i]]);
    const uint8_t b = Limited(l + t.ib[cb[i]]);
    uint8_t* px = rgb + 3 * i;
    px[0] = b;
    px[1] = Limited(t.iy[l] - t.igb[b] - t.igr[r]);
    px[2] = r;
  }
}

void ChromaMean5x5(int32_t w, int32_t h, const uint8_t* in, uint8_t* out) {
  if (w < 3 || h < 3) return;
  std::vector<int32_t> rows(static_cast<size_t>(w) * h);
  // Horizontal sums of five, then vertical sums of five of those; both mirrored.
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* p = in + static_cast<size_t>(y) * w;
    int32_t* s = &rows[static_cast<size_t>(y) * w];
    for (int32_t x = 0; x < w; ++x) {
      if (x >= 2 && x + 2 < w) {
        s[x] = p[x - 2] + p[x - 1] + p[x] + p[x + 1] + p[x + 2];
      } else {
        int32_t v = 0;
        for (int dx = -2; dx <= 2; ++dx) v += p[Reflect(x + dx, w)];
        s[x] = v;
      }
    }
  }
  for (int32_t y = 0; y < h; ++y) {
    const int32_t* r[5];
    for (int dy = -2; dy <= 2; ++dy) r[dy + 2] = &rows[static_cast<size_t>(Reflect(y + dy, h)) * w];
    uint8_t* o = out + static_cast<size_t>(y) * w;
    for (int32_t x = 0; x < w; ++x) o[x] = static_cast<uint8_t>((r[0][x] + r[1][x] + r[2][x] + r[3][x] + r[4][x]) / 25);
  }
}

// The row form of the three steps, a lane set at a time (engine/common/WordLanes.h), inlined into
// a baseline and an AVX2 entry. The tables' products become multiplications: floor(c x i) =
// (i x multiplier) >> shift for every i of the table, checked over the whole range by a test,
// and the mean's division by 25 is (s x 5243) >> 17, exact for s < 43690.
namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"  // the vector types never cross a function boundary

struct Product {
  uint16_t multiplier;
  int shift;  // 11..16, so that i << (16 - shift) stays within 16 bits for i <= 255
};
constexpr Product kProducts[] = {{4897, 14}, {9611, 14}, {469, 12}, {11685, 14}, {2313, 12},    // kr kg kb kcr kcb
                                 {11487, 13}, {3627, 11}, {13965, 13}, {1599, 13}, {8349, 14}};  // ir ib iy igb igr
enum ProductOf {
  kRed, kGreen, kBlue, kRedChroma, kBlueChroma, kRedFromChroma, kBlueFromChroma, kLumaGain, kBlueInGreen, kRedInGreen
};

// Lanes of 0..255 times a table's factor, truncated.
template <class L, ProductOf kWhich>
LANES_INLINE typename L::Words Times(typename L::Words i) {
  constexpr Product p = kProducts[kWhich];
  using UWords = typename L::UWords;
  return reinterpret_cast<typename L::Words>(
      L::MultiplyHigh(reinterpret_cast<UWords>(i << (16 - p.shift)), p.multiplier));
}
// The same for the signed tables, whose index is 128 + d: the factor times d, truncated toward zero.
template <class L, ProductOf kWhich>
LANES_INLINE typename L::Words TimesSigned(typename L::Words d) {
  const typename L::Words s = d >> 15;
  return (Times<L, kWhich>(L::Abs(d)) ^ s) - s;
}
template <class L>
LANES_INLINE typename L::Words TwentyFifth(typename L::Words s) {
  using UWords = typename L::UWords;
  return reinterpret_cast<typename L::Words>(L::MultiplyHigh(reinterpret_cast<UWords>(s), 5243) >> 1);
}

// B, G, R of L::kCount interleaved pixels: by pshufb with AVX2, sample by sample on the baseline.
template <class L>
LANES_INLINE void LoadPixels(const uint8_t* px, typename L::Words& b, typename L::Words& g, typename L::Words& r) {
  using Bytes = typename L::Bytes;
  if constexpr (L::kCount == 16) {
    __m128i vb, vg, vr;
    lanes::LoadBgr16(px, vb, vg, vr);
    b = __builtin_convertvector(reinterpret_cast<Bytes>(vb), typename L::Words);
    g = __builtin_convertvector(reinterpret_cast<Bytes>(vg), typename L::Words);
    r = __builtin_convertvector(reinterpret_cast<Bytes>(vr), typename L::Words);
  } else {
    uint8_t split[3][L::kCount];
    for (int t = 0; t < L::kCount; ++t) {
      split[0][t] = px[3 * t];
      split[1][t] = px[3 * t + 1];
      split[2][t] = px[3 * t + 2];
    }
    b = L::LoadBytes(split[0]);
    g = L::LoadBytes(split[1]);
    r = L::LoadBytes(split[2]);
  }
}

template <class L>
LANES_INLINE void StorePixels(uint8_t* px, typename L::Words b, typename L::Words g, typename L::Words r) {
  using Bytes = typename L::Bytes;
  if constexpr (L::kCount == 16) {
    StoreBgr16(px, reinterpret_cast<__m128i>(__builtin_convertvector(b, Bytes)),
               reinterpret_cast<__m128i>(__builtin_convertvector(g, Bytes)),
               reinterpret_cast<__m128i>(__builtin_convertvector(r, Bytes)));
  } else {
    uint8_t split[3][L::kCount];
    L::StoreBytes(split[0], b);
    L::StoreBytes(split[1], g);
    L::StoreBytes(split[2], r);
    for (int t = 0; t < L::kCount; ++t) {
      px[3 * t] = split[0][t];
      px[3 * t + 1] = split[1][t];
      px[3 * t + 2] = split[2][t];
    }
  }
}

// Blocks of L::kCount over n positions (n >= kCount), the last moved back to end at the last one:
// its overlap is worked out again with the same result.
template <class L>
LANES_INLINE size_t BlockStart(size_t i, size_t n) {
  return std::min(i, n - L::kCount);
}

template <class L>
LANES_INLINE void ToLumaChroma(const uint8_t* rgb, size_t n, uint8_t* y, uint8_t* cr, uint8_t* cb) {
  using Words = typename L::Words;
  for (size_t i = 0; i < n; i += L::kCount) {
    const size_t at = BlockStart<L>(i, n);
    Words b, g, r;
    LoadPixels<L>(rgb + 3 * at, b, g, r);
    const Words l = L::ClampToByte(Times<L, kRed>(r) + Times<L, kGreen>(g) + Times<L, kBlue>(b));
    L::StoreBytes(y + at, l);
    L::StoreBytes(cr + at, L::ClampToByte(Times<L, kRedChroma>(r) - Times<L, kRedChroma>(l) + L::Splat(128)));
    L::StoreBytes(cb + at, L::ClampToByte(Times<L, kBlueChroma>(b) - Times<L, kBlueChroma>(l) + L::Splat(128)));
  }
}

template <class L>
LANES_INLINE void FromLumaChroma(uint8_t* rgb, size_t n, const uint8_t* y, const uint8_t* cr, const uint8_t* cb) {
  using Words = typename L::Words;
  for (size_t i = 0; i < n; i += L::kCount) {
    const size_t at = BlockStart<L>(i, n);
    const Words l = L::LoadBytes(y + at);
    const Words r = L::ClampToByte(l + TimesSigned<L, kRedFromChroma>(L::LoadBytes(cr + at) - L::Splat(128)));
    const Words b = L::ClampToByte(l + TimesSigned<L, kBlueFromChroma>(L::LoadBytes(cb + at) - L::Splat(128)));
    const Words g = L::ClampToByte(Times<L, kLumaGain>(l) - Times<L, kBlueInGreen>(b) - Times<L, kRedInGreen>(r));
    StorePixels<L>(rgb + 3 * at, b, g, r);
  }
}

// Rows of horizontal sums the vertical sums reach at once (five) rounded up to a power of two.
constexpr int32_t kSumRows = 8;

// Row `p`'s mirrored horizontal sums of five.
template <class L>
LANES_INLINE void HorizontalSums(const uint8_t* p, int32_t w, int16_t* s) {
  for (int32_t x : {0, 1, w - 2, w - 1}) {
    int32_t v = 0;
    for (int dx = -2; dx <= 2; ++dx) v += p[Reflect(x + dx, w)];
    s[x] = static_cast<int16_t>(v);
  }
  const size_t inner = static_cast<size_t>(w) - 4;
  for (size_t i = 0; i < inner; i += L::kCount) {
    const size_t x = 2 + BlockStart<L>(i, inner);
    L::StoreWords(s + x, L::LoadBytes(p + x - 2) + L::LoadBytes(p + x - 1) + L::LoadBytes(p + x) +
                             L::LoadBytes(p + x + 1) + L::LoadBytes(p + x + 2));
  }
}

// The mean of five rows of horizontal sums.
template <class L>
LANES_INLINE void VerticalMean(const int16_t* const r[5], size_t width, uint8_t* o) {
  using Words = typename L::Words;
  for (size_t i = 0; i < width; i += L::kCount) {
    const size_t x = BlockStart<L>(i, width);
    const Words total = L::LoadWords(r[0] + x) + L::LoadWords(r[1] + x) + L::LoadWords(r[2] + x) +
                        L::LoadWords(r[3] + x) + L::LoadWords(r[4] + x);
    L::StoreBytes(o + x, TwentyFifth<L>(total));
  }
}

// The three steps a row at a time: each row converted and summed across as the vertical sums
// first reach it (two rows ahead of the row they give), its means and its conversion back.
// `sums` holds 2 x kSumRows rows of w (a ring of horizontal sums per chroma plane), `means` two
// rows. The planes are left as the reference leaves them, less its means. Needs w >= 20 (whole
// blocks inside the mirrored columns) and h >= 3.
template <class L>
LANES_INLINE void SuppressRows(FilterFrame& f, int16_t* sums, uint8_t* means) {
  const size_t width = static_cast<size_t>(f.w);
  uint8_t* const chroma[2] = {f.red, f.blue};
  const auto sumRow = [&](int c, int32_t y) { return sums + (c * kSumRows + y % kSumRows) * width; };
  int32_t summed = 0;
  for (int32_t y = 0; y < f.h; ++y) {
    for (; summed <= std::min(y + 2, f.h - 1); ++summed) {
      const size_t at = summed * width;
      ToLumaChroma<L>(f.rgb + 3 * at, width, f.green + at, chroma[0] + at, chroma[1] + at);
      for (int c = 0; c < 2; ++c) HorizontalSums<L>(chroma[c] + at, f.w, sumRow(c, summed));
    }
    for (int c = 0; c < 2; ++c) {
      const int16_t* r[5];
      for (int dy = -2; dy <= 2; ++dy) r[dy + 2] = sumRow(c, Reflect(y + dy, f.h));
      VerticalMean<L>(r, width, means + c * width);
    }
    const size_t at = y * width;
    FromLumaChroma<L>(f.rgb + 3 * at, width, f.green + at, means, means + width);
  }
}

void SuppressRowsBaseline(FilterFrame& f, int16_t* sums, uint8_t* means) {
  SuppressRows<lanes::Lanes8>(f, sums, means);
}

#ifdef __clang__  // clang takes the target per function only
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#endif
__attribute__((target("avx2"))) void SuppressRowsAvx2(FilterFrame& f, int16_t* sums, uint8_t* means) {
  SuppressRows<lanes::Lanes16>(f, sums, means);
}
#ifdef __clang__
#pragma clang attribute pop
#endif

constexpr int32_t kRowFormWidth = 20;

#pragma GCC diagnostic pop

}  // namespace

void SuppressFalseColour(IPContext& ctx, FilterForm form) {
  FilterFrame f(ctx, false);
  // The mirrored 5 x 5 window needs three samples an axis.
  if (f.w < 3 || f.h < 3) return;
  const bool rows = form != FilterForm::kReference && f.w >= kRowFormWidth;
  if (rows) {
    // Rows of sums and means are all the working memory the row form takes.
    thread_local ReusedBuffer<int16_t> sumsBuffer;
    thread_local ReusedBuffer<uint8_t> meansBuffer;
    int16_t* const sums = sumsBuffer.Get(2 * kSumRows * static_cast<size_t>(f.w));
    uint8_t* const means = meansBuffer.Get(2 * static_cast<size_t>(f.w));
    if (!sums || !means) return;
    (form == FilterForm::kAvx2 && HasAvx2() ? SuppressRowsAvx2 : SuppressRowsBaseline)(f, sums, means);
    return;
  }
  std::vector<uint8_t> means;
  try {
    means.resize(2 * f.n);
  } catch (const std::bad_alloc&) {
    return;
  }
  RGBToLumaChroma(f.w, f.h, f.rgb, f.green, f.red, f.blue);
  ChromaMean5x5(f.w, f.h, f.red, means.data());
  ChromaMean5x5(f.w, f.h, f.blue, means.data() + f.n);
  LumaChromaToRGB(f.w, f.h, f.rgb, f.green, means.data(), means.data() + f.n);
}

void SuppressFalseColour(IPContext& ctx) { SuppressFalseColour(ctx, FilterForm::kAvx2); }

int32_t FalseColourRowProduct(int32_t which, int32_t i) {
  using L = lanes::Lanes8;
  const L::Words v = L::Splat(i), d = L::Splat(i - 128);
  switch (which) {
    case kRed: return Times<L, kRed>(v)[0];
    case kGreen: return Times<L, kGreen>(v)[0];
    case kBlue: return Times<L, kBlue>(v)[0];
    case kRedChroma: return Times<L, kRedChroma>(v)[0];
    case kBlueChroma: return Times<L, kBlueChroma>(v)[0];
    case kRedFromChroma: return TimesSigned<L, kRedFromChroma>(d)[0];
    case kBlueFromChroma: return TimesSigned<L, kBlueFromChroma>(d)[0];
    case kLumaGain: return Times<L, kLumaGain>(v)[0];
    case kBlueInGreen: return Times<L, kBlueInGreen>(v)[0];
    case kRedInGreen: return Times<L, kRedInGreen>(v)[0];
    default: return TwentyFifth<L>(v)[0];
  }
}
