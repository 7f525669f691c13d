// Integer range-weighted means: ring weights from the sensor INI's exposure section times a Q10
// range table of the quarter luma's pair curvature (flat up to `rs`, then Gaussian).
#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "engine/common/ReusedBuffer.h"
#include "engine/ip/EngineState.h"
#include "engine/ip/NoiseFilterFrame.h"
#include "engine/ip/SettingsReaders.h"
#include "engine/ip/filters/FilterLanes.h"
#include "engine/ip/filters/FilterPlanes.h"
#include "engine/ip/filters/NoiseFilters.h"
#include "engine/ip/filters/SplitPlanesRows.h"
#include "platform/cpu/CpuLimit.h"

namespace {

// The tuning of one call: `rs` is the guide difference up to which the range table stays flat, and
// `ring[d]` is the weight of the pixels d steps from the centre, so `ring[0]` belongs to the
// centre itself.
struct RingKeys {
  int32_t rs, ring[4];
};

// Sensor 3 at exposure index 1 reads section "3.1", unless that section's `Ref` names another one
// to use instead. A `Ref` in the section it leads to isn't followed. `rings` is inclusive and may
// be 3 at most, the last index of the key and weight arrays.
RingKeys ReadRingKeys(const IPContext& ctx, const int32_t (&defaults)[4], int rings) {
  char name[32];
  std::snprintf(name, sizeof name, "%d.%d", ctx.Info->SensorId, ctx.Info->ExposureIndex);
  const std::string& file = Engine().SensorIniPath;
  std::string section = name;
  const std::string ref = ReadIniText(section, "Ref", "", file).substr(0, 7);
  if (!ref.empty()) section = ref;
  // Zeroed first, so the rings beyond `rings` keep weight 0.
  RingKeys k{};
  k.rs = static_cast<int32_t>(ReadIniInt(section, "rs", 0, file));
  const char* keys[4] = {"r0w", "r1w", "r2w", "r3w"};
  for (int r = 0; r <= rings; ++r) k.ring[r] = static_cast<int32_t>(ReadIniInt(section, keys[r], defaults[r], file));
  return k;
}

// T(k) for k = -511..511 at index k + 511.
std::vector<int64_t> RangeTable(int32_t rs, double sigma, bool integerHalving) {
  // Two guide bytes less twice a third lie in -510 .. 510, so adding 511 always lands inside the
  // 1023 entries.
  std::vector<int64_t> t(1023);
  for (int i = 0; i <= 511; ++i) {
    int64_t v = 1024;
    if (i > rs) {
      const int64_t over = static_cast<int64_t>(i) - rs;  // rs may be any 32-bit value
      // With rs 4 and i 7 the excess is 3: integer halving passes 1 to the Gaussian, the other
      // form 1.5.
      const double u = integerHalving ? static_cast<double>(over / 2) : over * 0.5;
      v = static_cast<int64_t>(1024 * GaussWeight(u, sigma));
    }
    // The table is symmetric, so callers may index it with the signed curvature.
    t[511 + i] = t[511 - i] = v;
  }
  return t;
}

// Divides toward zero, and `w` must not be 0. The limits matter because INI weights may be
// negative: weights 3 and -2 on values 200 and 50 give 500 / 1, stored as 255.
inline uint8_t IntegerMean(int64_t a, int64_t w) {
  const int64_t v = a / w;
  return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

struct PairOffset {
  ptrdiff_t offset;
  int ring;
};

// Lists the offsets that come before the centre in scan order. Negating one gives its mirror
// pixel, so 4 entries cover the 3x3 window, 12 the 5x5 and 24 the 7x7. The ring is the larger of
// |dx| and |dy|, which makes the rings square.
std::vector<PairOffset> HalfRing(int32_t r, int32_t w) {
  std::vector<PairOffset> half;
  for (int32_t dy = -r; dy <= r; ++dy)
    for (int32_t dx = -r; dx <= r; ++dx) {
      // Drops the centre and everything after it; the centre is added on its own and must not be
      // counted as a pair.
      if (dy > 0 || (dy == 0 && dx >= 0)) continue;
      half.push_back({static_cast<ptrdiff_t>(dy) * w + dx, std::max(std::abs(dx), std::abs(dy))});
    }
  return half;
}

// The quarter-weight luma guide, in storage the thread keeps for its next call; null when it
// cannot be had.
const uint8_t* QuarterGuide(const FilterFrame& f, bool gamma) {
  thread_local ReusedBuffer<uint8_t> buffer;
  uint8_t* const q = buffer.Get(f.n);
  if (!q) return nullptr;
  ComputeLumaApprox(f.rgb, static_cast<int32_t>(f.n), q);
  // The curve bends only the guide; the averaged colours stay as they are. It draws dark levels
  // together (128 becomes 84), so the same step in a shadow gives a smaller curvature and keeps
  // more weight.
  if (gamma) {
    uint8_t curve[256];
    curve[0] = 0;
    for (int v = 1; v < 256; ++v) {
      const double x = 255 * std::pow(v * (1.0 / 255), 1.6);
      curve[v] = x <= 0 ? 0 : (x >= 255 ? 255 : static_cast<uint8_t>(x));
    }
    for (size_t i = 0; i < f.n; ++i) q[i] = curve[q[i]];
  }
  return q;
}

// What the ring filters of one call share.
struct RingWork {
  // Nothing here is owned: the frame, guide, offsets, keys and table must all outlive the rows
  // that use them.
  FilterFrame& f;
  const uint8_t* Q;
  const std::vector<PairOffset>& half;
  const RingKeys& keys;
  const int64_t* table;  // T, or T8 for the dual filter
};

// The sums come in as red, green, blue, while the pixel is stored blue first.
inline void StoreMeans(FilterFrame& f, size_t c, int64_t W, int64_t ar, int64_t ag, int64_t ab) {
  if (W == 0) return;  // no weight at all (centre weight 0): the pixel keeps its value
  uint8_t* px = f.rgb + 3 * c;
  px[0] = IntegerMean(ab, W);
  px[1] = IntegerMean(ag, W);
  px[2] = IntegerMean(ar, W);
}

// Both pixels of a pair share one weight, taken from how far the guide bends across the centre. A
// straight ramp such as 90, 100, 110 has curvature 0 and is averaged like a flat area, while a
// centre that stands out from both sides gives a large index. The caller keeps c at least the
// window radius from each border.
void RingPairPixel(const RingWork& k, size_t c) {
  FilterFrame& f = k.f;
  const uint8_t* Q = k.Q;
  const int64_t r0 = k.keys.ring[0];
  // The centre enters with r0 alone, without the table's factor. With r0 and ring weight 1, a
  // centre of 100 and eight neighbours of 110 at table value 1024, the sum is 901220 and W is
  // 8193, which truncates to 109.
  int64_t W = r0, ar = r0 * f.red[c], ag = r0 * f.green[c], ab = r0 * f.blue[c];
  const int32_t q2 = 2 * Q[c];
  for (const PairOffset& p : k.half) {
    // The offsets are negative; the unsigned sum wraps around to the right index.
    const size_t a = c + p.offset, b = c - p.offset;
    const int64_t w = k.table[511 + Q[a] + Q[b] - q2] * k.keys.ring[p.ring];
    W += 2 * w;
    ar += w * (f.red[a] + f.red[b]);
    ag += w * (f.green[a] + f.green[b]);
    ab += w * (f.blue[a] + f.blue[b]);
  }
  StoreMeans(f, c, W, ar, ag, ab);
}

// Unlike the pair form, each side gets its own weight, from the curvature plus its own distance to
// the centre. With a guide of 100 at the centre, 100 at a and 160 at b, the curvature is 60, so a
// looks up entry 60 and b entry 120. The index reaches 765 at most: 510 for the curvature and 255
// for the difference.
void RingDualPixel(const RingWork& k, size_t c) {
  FilterFrame& f = k.f;
  const uint8_t* Q = k.Q;
  const int64_t r0 = k.keys.ring[0];
  int64_t W = r0, ar = r0 * f.red[c], ag = r0 * f.green[c], ab = r0 * f.blue[c];
  const int32_t qc = Q[c];
  for (const PairOffset& p : k.half) {
    const size_t a = c + p.offset, b = c - p.offset;
    const int32_t curvature = std::abs(Q[a] + Q[b] - 2 * qc);
    const int64_t ring = k.keys.ring[p.ring];
    const int64_t wa = k.table[curvature + std::abs(Q[a] - qc)] * ring;
    const int64_t wb = k.table[curvature + std::abs(Q[b] - qc)] * ring;
    W += wa + wb;
    ar += wa * f.red[a] + wb * f.red[b];
    ag += wa * f.green[a] + wb * f.green[b];
    ab += wa * f.blue[a] + wb * f.blue[b];
  }
  StoreMeans(f, c, W, ar, ag, ab);
}

// The lane forms hold every sum in 32 bits: they run where the weights are not negative and
// (r0 + 2 x 1024 x the ring weights of the half window) x 255 stays below 2^31, so no sum of
// any pixel can leave the range. Their quotient goes through doubles: a / W lies in 0 .. 255
// and is off by at most 2^-45 there, less than 1 / W from any other whole number, so it
// truncates to the integer quotient. Tables are within 0 .. 1024.
bool LanesHold(const RingKeys& keys, const std::vector<PairOffset>& half, const std::vector<int64_t>& table) {
  for (int64_t t : table)
    if (t < 0 || t > 1024) return false;
  // For the 5x5 defaults this comes to 16 + 2048 x (4 x 4 + 8 x 1) = 49168, and times 255 about
  // 12.5 million, far below the bound. Large INI weights are what can exceed it.
  int64_t total = keys.ring[0];
  if (total < 0) return false;
  for (const PairOffset& p : half) {
    if (keys.ring[p.ring] < 0) return false;
    total += 2 * 1024 * int64_t(keys.ring[p.ring]);
  }
  return total * 255 < (int64_t(1) << 31);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

template <int N>
FILTER_LANES_INLINE void StoreMeanLanes(FilterFrame& f, size_t c, const typename filterlanes::Types<N>::Ints& W,
                                        const typename filterlanes::Types<N>::Ints sums[3]) {  // B, G, R
  using D = typename filterlanes::Types<N>::Doubles;
  using I = typename filterlanes::Types<N>::Ints;
  // A lane whose W is 0 divides 0 by 0 here; the test on W before the store drops its result, so
  // that pixel keeps its value as in `StoreMeans`.
  const D wd = __builtin_convertvector(W, D);
  I bytes[3];
  for (int ch = 0; ch < 3; ++ch) {
    I q = __builtin_convertvector(__builtin_convertvector(sums[ch], D) / wd, I);
    const I zero = I{}, top = zero + 255;
    q = q < zero ? zero : q;
    bytes[ch] = q > top ? top : q;
  }
  uint8_t* px = f.rgb + 3 * c;
  for (int k = 0; k < N; ++k)
    if (W[k] != 0)
      for (int ch = 0; ch < 3; ++ch) px[3 * k + ch] = static_cast<uint8_t>(bytes[ch][k]);
}

// Does for N neighbouring centres, starting at c, what the pixel forms do for one. Each load takes
// N bytes at the pair's offset, so all N centres must lie at least the window radius inside the
// row. `table` is the 32-bit copy of `k.table`, and the sums fit only where `LanesHold` has
// agreed.
template <int N, bool dual>
FILTER_LANES_INLINE void RingLanes(const RingWork& k, size_t c, const int32_t* table) {
  using I = typename filterlanes::Types<N>::Ints;
  FilterFrame& f = k.f;
  const uint8_t* planes[3] = {f.blue, f.green, f.red};
  const int32_t r0 = k.keys.ring[0];
  I W = I{} + r0, sums[3], qc;
  for (int ch = 0; ch < 3; ++ch) {
    filterlanes::LoadBytesAsInts<N>(sums[ch], planes[ch] + c);
    sums[ch] *= r0;
  }
  filterlanes::LoadBytesAsInts<N>(qc, k.Q + c);
  for (const PairOffset& p : k.half) {
    const size_t a = c + p.offset, b = c - p.offset;
    I qa, qb;
    filterlanes::LoadBytesAsInts<N>(qa, k.Q + a);
    filterlanes::LoadBytesAsInts<N>(qb, k.Q + b);
    const int32_t ring = k.keys.ring[p.ring];
    if (!dual) {
      const I index = qa + qb - 2 * qc + 511;
      I w;
      // Looked up lane by lane, since the vector extension has no table gather.
      for (int l = 0; l < N; ++l) w[l] = table[index[l]];
      w *= ring;
      // The one weight counts for both pixels of the pair, hence twice.
      W += 2 * w;
      for (int ch = 0; ch < 3; ++ch) {
        I va, vb;
        filterlanes::LoadBytesAsInts<N>(va, planes[ch] + a);
        filterlanes::LoadBytesAsInts<N>(vb, planes[ch] + b);
        sums[ch] += w * (va + vb);
      }
    } else {
      I curvature = qa + qb - 2 * qc, da = qa - qc, db = qb - qc;
      const I zero = I{};
      curvature = curvature < zero ? -curvature : curvature;
      da = da < zero ? -da : da;
      db = db < zero ? -db : db;
      const I ia = curvature + da, ib = curvature + db;
      I wa, wb;
      for (int l = 0; l < N; ++l) {
        wa[l] = table[ia[l]];
        wb[l] = table[ib[l]];
      }
      wa *= ring;
      wb *= ring;
      W += wa + wb;
      for (int ch = 0; ch < 3; ++ch) {
        I va, vb;
        filterlanes::LoadBytesAsInts<N>(va, planes[ch] + a);
        filterlanes::LoadBytesAsInts<N>(vb, planes[ch] + b);
        sums[ch] += wa * va + wb * vb;
      }
    }
  }
  StoreMeanLanes<N>(f, c, W, sums);
}

// Covers x from r up to w - r. With w 21, r 2 and N 4 the steps start at 2, 6, 10 and 14, and x =
// 18 is left to the pixel form, which yields the same values.
template <int N, bool dual>
FILTER_LANES_INLINE void RingRow(const RingWork& k, int32_t r, int32_t y, const int32_t* table) {
  const int32_t w = k.f.w;
  const size_t row = static_cast<size_t>(y) * w;
  int32_t x = r;
  for (; x + N <= w - r; x += N) RingLanes<N, dual>(k, row + x, table);
  for (; x < w - r; ++x) dual ? RingDualPixel(k, row + x) : RingPairPixel(k, row + x);
}

#pragma GCC diagnostic pop

#if defined(__x86_64__) || defined(__i386__)
// Four pixels a step: the doubles of their quotients then fill one 256-bit register.
template <bool dual>
FILTER_LANES_AVX2 void RingRowAvx2(const RingWork& k, int32_t r, int32_t y, const int32_t* table) {
  RingRow<4, dual>(k, r, y, table);
}
#endif
}  // namespace

#if defined(__x86_64__) || defined(__i386__)
// What follows uses AVX-512 instructions, so it may run only after `HasAvx512Bw()` has said yes,
// as `RingRows` arranges.
VYN_AVX512_BEGIN

namespace {

// The lane form again with AVX-512's table gathers, sixteen pixels at a time.
inline __m512i Sixteen(const uint8_t* p) { return _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))); }

// a / W of sixteen lanes, truncated and limited, through two sets of eight doubles.
inline __m512i Means16(__m512i a, __m512i W) {
  // Sixteen 32-bit lanes need two registers of doubles, so the lower and upper halves are divided
  // apart and joined again.
  const __m512d w0 = _mm512_cvtepi32_pd(_mm512_castsi512_si256(W)), w1 = _mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(W, 1));
  const __m256i q0 = _mm512_cvttpd_epi32(_mm512_div_pd(_mm512_cvtepi32_pd(_mm512_castsi512_si256(a)), w0));
  const __m256i q1 = _mm512_cvttpd_epi32(_mm512_div_pd(_mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(a, 1)), w1));
  const __m512i q = _mm512_inserti64x4(_mm512_castsi256_si512(q0), q1, 1);
  return _mm512_min_epi32(_mm512_max_epi32(q, _mm512_setzero_si512()), _mm512_set1_epi32(255));
}

// Keeps the sums of `RingLanes`, with `dual` as a run-time argument. The multiplications keep only
// the low 32 bits, so the bound of `LanesHold` is needed here too.
void RingLanes16(const RingWork& k, size_t c, const int32_t* table, bool dual) {
  FilterFrame& f = k.f;
  const uint8_t* planes[3] = {f.blue, f.green, f.red};
  const __m512i r0 = _mm512_set1_epi32(k.keys.ring[0]);
  __m512i W = r0, sums[3];
  for (int ch = 0; ch < 3; ++ch) sums[ch] = _mm512_mullo_epi32(r0, Sixteen(planes[ch] + c));
  const __m512i qc = Sixteen(k.Q + c), qc2 = _mm512_slli_epi32(qc, 1);
  for (const PairOffset& p : k.half) {
    const size_t a = c + p.offset, b = c - p.offset;
    const __m512i qa = Sixteen(k.Q + a), qb = Sixteen(k.Q + b);
    const __m512i ring = _mm512_set1_epi32(k.keys.ring[p.ring]);
    const __m512i curvature = _mm512_sub_epi32(_mm512_add_epi32(qa, qb), qc2);
    if (!dual) {
      const __m512i index = _mm512_add_epi32(curvature, _mm512_set1_epi32(511));
      // The scale of 4 is the size in bytes of a table entry.
      const __m512i w = _mm512_mullo_epi32(_mm512_i32gather_epi32(index, table, 4), ring);
      W = _mm512_add_epi32(W, _mm512_slli_epi32(w, 1));
      for (int ch = 0; ch < 3; ++ch) {
        const __m512i pair = _mm512_add_epi32(Sixteen(planes[ch] + a), Sixteen(planes[ch] + b));
        sums[ch] = _mm512_add_epi32(sums[ch], _mm512_mullo_epi32(w, pair));
      }
    } else {
      const __m512i bend = _mm512_abs_epi32(curvature);
      const __m512i ia = _mm512_add_epi32(bend, _mm512_abs_epi32(_mm512_sub_epi32(qa, qc)));
      const __m512i ib = _mm512_add_epi32(bend, _mm512_abs_epi32(_mm512_sub_epi32(qb, qc)));
      const __m512i wa = _mm512_mullo_epi32(_mm512_i32gather_epi32(ia, table, 4), ring);
      const __m512i wb = _mm512_mullo_epi32(_mm512_i32gather_epi32(ib, table, 4), ring);
      W = _mm512_add_epi32(W, _mm512_add_epi32(wa, wb));
      for (int ch = 0; ch < 3; ++ch)
        sums[ch] = _mm512_add_epi32(sums[ch], _mm512_add_epi32(_mm512_mullo_epi32(wa, Sixteen(planes[ch] + a)),
                                                               _mm512_mullo_epi32(wb, Sixteen(planes[ch] + b))));
    }
  }
  alignas(64) int32_t bytes[3][16];
  for (int ch = 0; ch < 3; ++ch) _mm512_store_si512(bytes[ch], Means16(sums[ch], W));
  // Pixels without any weight are left out of the store, as in `StoreMeans`.
  const unsigned weighed = _mm512_cmpneq_epi32_mask(W, _mm512_setzero_si512());
  uint8_t* px = f.rgb + 3 * c;
  for (int l = 0; l < 16; ++l)
    if (weighed & (1u << l))
      for (int ch = 0; ch < 3; ++ch) px[3 * l + ch] = static_cast<uint8_t>(bytes[ch][l]);
}

// The same split as `RingRow`; up to 15 pixels at the end of a row go to the pixel form.
void RingRowAvx512(const RingWork& k, int32_t r, int32_t y, const int32_t* table, bool dual) {
  const int32_t w = k.f.w;
  const size_t row = static_cast<size_t>(y) * w;
  int32_t x = r;
  for (; x + 16 <= w - r; x += 16) RingLanes16(k, row + x, table, dual);
  for (; x < w - r; ++x) dual ? RingDualPixel(k, row + x) : RingPairPixel(k, row + x);
}

}  // namespace

VYN_AVX512_END
#endif

namespace {

// Chooses the row form once, then filters each row inside a border of r pixels, which is never
// written. Colours are read from the planes and the guide and results go to `f.rgb`, so no row
// depends on another's output.
template <bool dual>
void RingRows(const RingWork& k, int32_t r) {
  void (*row)(const RingWork&, int32_t, int32_t, const int32_t*) = nullptr;
  bool avx512 = false;
#if defined(__x86_64__) || defined(__i386__)
  avx512 = HasAvx512Bw();
  if (HasAvx2()) row = RingRowAvx2<dual>;
#endif
  // Must match the tables the callers build, 768 entries in `RingDualFilter5x5` and 1023 in
  // `RingPair`, or the copy reads past their end.
  const size_t size = dual ? 768 : 1023;
  std::vector<int64_t> wide(k.table, k.table + size);
  // Weights too large or negative for 32-bit sums fall back to the pixel forms, which sum in 64
  // bits.
  if (row && !LanesHold(k.keys, k.half, wide)) row = nullptr, avx512 = false;
  const std::vector<int32_t> table(wide.begin(), wide.end());
  for (int32_t y = r; y < k.f.h - r; ++y) {
#if defined(__x86_64__) || defined(__i386__)
    if (avx512) {
      RingRowAvx512(k, r, y, table.data(), dual);
      continue;
    }
#endif
    if (row) {
      row(k, r, y, table.data());
      continue;
    }
    const size_t at = static_cast<size_t>(y) * k.f.w;
    for (int32_t x = r; x < k.f.w - r; ++x) dual ? RingDualPixel(k, at + x) : RingPairPixel(k, at + x);
  }
}

// `r` is both the window radius and the last ring read from the INI. The guide is computed from
// `f.rgb`, so it has to be ready before `RingRows` starts to overwrite those pixels.
void RingPair(IPContext& ctx, int32_t r, const int32_t (&defaults)[4], bool integerHalving, bool gamma) {
  const RingKeys keys = ReadRingKeys(ctx, defaults, r);
  const std::vector<int64_t> T = RangeTable(keys.rs, ctx.PH_SmoothSigma, integerHalving);
  FilterFrame f(ctx, false);
  SplitRows(f);
  // A frame no wider or higher than 2r has no pixel with a full window.
  if (f.w <= 2 * r || f.h <= 2 * r) return;
  const uint8_t* const guide = QuarterGuide(f, gamma);
  if (!guide) return;
  const std::vector<PairOffset> half = HalfRing(r, f.w);
  RingRows<false>({f, guide, half, keys, T.data()}, r);
}

}  // namespace

void RingPairFilter3x3(IPContext& ctx) { RingPair(ctx, 1, {1, 1, 0, 0}, true, false); }
void RingPairFilter5x5(IPContext& ctx) { RingPair(ctx, 2, {16, 4, 1, 0}, false, false); }
void RingPairFilter5x5Gamma(IPContext& ctx) { RingPair(ctx, 2, {16, 4, 1, 0}, false, true); }
void RingPairFilter7x7(IPContext& ctx) { RingPair(ctx, 3, {64, 16, 4, 1}, false, false); }

// Its table peaks at 256 instead of 1024. As the centre's weight is not scaled, the same r0 counts
// four times as much against the neighbours as in the pair filters.
void RingDualFilter5x5(IPContext& ctx) {
  const RingKeys keys = ReadRingKeys(ctx, {16, 4, 1, 0}, 2);
  const double sigma = ctx.PH_SmoothSigma;
  std::vector<int64_t> T8(768);
  // The cut above 384 is tested first and so holds even for a larger rs. Between rs and 384 the
  // Gaussian takes the whole excess, without halving: rs 10 and m 30 give 20.
  for (int m = 0; m < 768; ++m)
    T8[m] = m > 384 ? 0 : (m <= keys.rs ? 256 : static_cast<int64_t>(256 * GaussWeight(double(m) - keys.rs, sigma)));
  FilterFrame f(ctx, false);
  SplitRows(f);
  if (f.w <= 4 || f.h <= 4) return;
  const uint8_t* const guide = QuarterGuide(f, false);
  if (!guide) return;
  const std::vector<PairOffset> half = HalfRing(2, f.w);
  RingRows<true>({f, guide, half, keys, T8.data()}, 2);
}
