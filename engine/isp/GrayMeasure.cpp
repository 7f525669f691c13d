// Gray statistics of the RGB image under each illuminant class, of its bytes or of a linear domain:
// the per-pixel references and a form that tests 64 pixels at a time under every class with
// AVX-512 byte permutes; without it, the raw cells in AVX2: green and gate tests sixteen cells at
// a time, then every class of a passing cell at once from tables of a code under all classes.
#include <immintrin.h>

#include <cstdlib>
#include <memory>

#include "engine/isp/BgrBytesAvx512.h"
#include "engine/isp/RawCells.h"
#include "engine/isp/PixelOps.h"
#include "engine/isp/WhiteBalance.h"
#include "platform/cpu/CpuLimit.h"

namespace {

struct GrayRule {
  const ClassTables& tables;
  int64_t gateLow, gateHigh;
  const int64_t* limits;
  bool squared;
  const LinearTerms* linear;  // null: the byte domain
};

// Pixels i .. n - 1 of a linear domain into `stats`.
void MeasureLinearPixels(const uint8_t* p, size_t i, size_t n, const GrayRule& rule, ClassStats& stats) {
  const ClassTables& t = rule.tables;
  const LinearTerms& d = *rule.linear;
  for (p += 3 * i; i < n; ++i, p += 3) {
    const int b = p[0], r = p[2], g = d.lin[p[1]];
    const int gate = 3 * g;
    if (!(rule.gateLow < gate && gate < rule.gateHigh)) continue;
    for (int k = 0; k < t.classes; ++k)
      if (GrayDistance(t.red[k][r], t.blue[k][b], g, false) < rule.limits[k]) stats.Add(k, g, d.backRed[k][r], d.backBlue[k][b]);
  }
}

// Pixels i .. n - 1 into `m`.
void MeasureGrayPixels(const uint8_t* p, size_t i, size_t n, const GrayRule& rule, GrayMeasure& m) {
  const ClassTables& t = rule.tables;
  for (p += 3 * i; i < n; ++i, p += 3) {
    const int b = p[0], g = p[1], r = p[2];
    const int sum = b + g + r;
    m.greenTotal += g;
    m.total += sum;
    if (!(rule.gateLow < sum && sum < rule.gateHigh)) continue;
    for (int k = 0; k < t.classes; ++k)
      if (GrayDistance(t.red[k][r], t.blue[k][b], g, rule.squared) < rule.limits[k]) m.stats.Add(k, g, r, b);
  }
}

#if defined(__x86_64__) || defined(__i386__)
// GCC 12 takes the undefined start values inside the AVX-512 intrinsics for uninitialised reads.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#define GRAY_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi,popcnt")))
#define GRAY_AVX512_INLINE __attribute__((target("avx512f,avx512bw,avx512vbmi,popcnt"), always_inline)) inline
#define GRAY_AVX512_INLINE_LAMBDA __attribute__((target("avx512f,avx512bw,avx512vbmi,popcnt"), always_inline))

constexpr int64_t kMostSquares = 3 * 255 * 255;

int64_t Clamp(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

GRAY_AVX512_INLINE int64_t LaneSum(__m512i v) {
  alignas(64) int64_t lanes[8];
  _mm512_store_si512(lanes, v);
  int64_t sum = 0;
  for (int64_t lane : lanes) sum += lane;
  return sum;
}

// Lanes whose byte sum lies strictly between the gate's bounds, compared as words. The words of
// each 128-bit lane's low and high bytes pack back into byte order.
GRAY_AVX512_INLINE __mmask64 InGate(__m512i b, __m512i g, __m512i r, __m512i low, __m512i high) {
  const __m512i zero = _mm512_setzero_si512();
  const __m512i sumLow = _mm512_add_epi16(_mm512_add_epi16(_mm512_unpacklo_epi8(b, zero), _mm512_unpacklo_epi8(g, zero)),
                                          _mm512_unpacklo_epi8(r, zero));
  const __m512i sumHigh = _mm512_add_epi16(_mm512_add_epi16(_mm512_unpackhi_epi8(b, zero), _mm512_unpackhi_epi8(g, zero)),
                                           _mm512_unpackhi_epi8(r, zero));
  const __m512i inLow = _mm512_movm_epi16(_mm512_cmpgt_epi16_mask(sumLow, low) & _mm512_cmplt_epi16_mask(sumLow, high));
  const __m512i inHigh = _mm512_movm_epi16(_mm512_cmpgt_epi16_mask(sumHigh, low) & _mm512_cmplt_epi16_mask(sumHigh, high));
  return _mm512_movepi8_mask(_mm512_packs_epi16(inLow, inHigh));
}

// (a - c)^2 + (c - g)^2 + (a - g)^2 < limit as all-ones 32-bit lanes, for the four bytes of each
// 128-bit lane that `Take` widens.
template <typename Take>
GRAY_AVX512_INLINE __m512i SquaresBelowLanes(__m512i a, __m512i c, __m512i g, __m512i limit, Take take) {
  const __m512i a32 = take(a), c32 = take(c), g32 = take(g);
  const __m512i ac = _mm512_sub_epi32(a32, c32), cg = _mm512_sub_epi32(c32, g32), ag = _mm512_sub_epi32(a32, g32);
  const __m512i sum = _mm512_add_epi32(_mm512_add_epi32(_mm512_mullo_epi32(ac, ac), _mm512_mullo_epi32(cg, cg)),
                                       _mm512_mullo_epi32(ag, ag));
  return _mm512_maskz_set1_epi32(_mm512_cmplt_epi32_mask(sum, limit), -1);
}

GRAY_AVX512_INLINE __mmask64 SquaresBelow(__m512i a, __m512i c, __m512i g, __m512i limit) {
  const __m512i zero = _mm512_setzero_si512();
  const auto q0 = [zero](__m512i v) GRAY_AVX512_INLINE_LAMBDA { return _mm512_unpacklo_epi16(_mm512_unpacklo_epi8(v, zero), zero); };
  const auto q1 = [zero](__m512i v) GRAY_AVX512_INLINE_LAMBDA { return _mm512_unpackhi_epi16(_mm512_unpacklo_epi8(v, zero), zero); };
  const auto q2 = [zero](__m512i v) GRAY_AVX512_INLINE_LAMBDA { return _mm512_unpacklo_epi16(_mm512_unpackhi_epi8(v, zero), zero); };
  const auto q3 = [zero](__m512i v) GRAY_AVX512_INLINE_LAMBDA { return _mm512_unpackhi_epi16(_mm512_unpackhi_epi8(v, zero), zero); };
  const __m512i low = _mm512_packs_epi32(SquaresBelowLanes(a, c, g, limit, q0), SquaresBelowLanes(a, c, g, limit, q1));
  const __m512i high = _mm512_packs_epi32(SquaresBelowLanes(a, c, g, limit, q2), SquaresBelowLanes(a, c, g, limit, q3));
  return _mm512_movepi8_mask(_mm512_packs_epi16(low, high));
}

// The linear values taken back as a low and a high byte table each, when they all fit 16 bits.
struct BackBytes {
  uint8_t redLow[kMaxLightClasses][256], redHigh[kMaxLightClasses][256];
  uint8_t blueLow[kMaxLightClasses][256], blueHigh[kMaxLightClasses][256];
  bool Split(const LinearTerms& d, int classes) {
    for (int k = 0; k < classes; ++k)
      for (int v = 0; v < 256; ++v) {
        const int64_t red = d.backRed[k][v], blue = d.backBlue[k][v];
        if (red < 0 || red > 0xFFFF || blue < 0 || blue > 0xFFFF) return false;
        redLow[k][v] = static_cast<uint8_t>(red);
        redHigh[k][v] = static_cast<uint8_t>(red >> 8);
        blueLow[k][v] = static_cast<uint8_t>(blue);
        blueHigh[k][v] = static_cast<uint8_t>(blue >> 8);
      }
    return true;
  }
};

GRAY_AVX512_INLINE __m512i SumOf(__mmask64 lanes, __m512i bytes) {
  return _mm512_sad_epu8(_mm512_maskz_mov_epi8(lanes, bytes), _mm512_setzero_si512());
}

// 64 pixels B, G, R of the RGB image from pixel i on; every lane counts.
struct PixelLoader {
  const uint8_t* p;
  GRAY_AVX512_INLINE __mmask64 operator()(size_t i, __m512i& b, __m512i& g, __m512i& r) const {
    LoadBgr64(p + 3 * i, b, g, r);
    return ~__mmask64{0};
  }
};

// Cells i to i + 63 of a pair of raw rows, green the mean of the two rounded down; the cells
// whose greens differ by `mismatch` or more do not count.
struct CellLoader {
  const uint8_t* top;
  const uint8_t* bottom;
  const CellSites& sites;
  int mismatch;  // 1 to 255
  GRAY_AVX512_INLINE __mmask64 operator()(size_t i, __m512i& b, __m512i& g, __m512i& r) const {
    alignas(64) static constexpr struct Halves {
      uint8_t even[64], odd[64];
      constexpr Halves() : even(), odd() {
        for (int k = 0; k < 64; ++k) even[k] = static_cast<uint8_t>(2 * k), odd[k] = static_cast<uint8_t>(2 * k + 1);
      }
    } kHalves{};
    const __m512i even = _mm512_load_si512(kHalves.even), odd = _mm512_load_si512(kHalves.odd);
    __m512i site[4];
    for (int row = 0; row < 2; ++row) {
      const uint8_t* at = (row ? bottom : top) + 2 * i;
      const __m512i v0 = _mm512_loadu_si512(at), v1 = _mm512_loadu_si512(at + 64);
      site[2 * row] = _mm512_permutex2var_epi8(v0, even, v1);
      site[2 * row + 1] = _mm512_permutex2var_epi8(v0, odd, v1);
    }
    const __m512i g1 = site[sites.green1], g2 = site[sites.green2];
    r = site[sites.red];
    b = site[sites.blue];
    g = _mm512_add_epi8(_mm512_and_si512(g1, g2), _mm512_and_si512(_mm512_srli_epi16(_mm512_xor_si512(g1, g2), 1),
                                                                   _mm512_set1_epi8(0x7F)));
    const __m512i apart = _mm512_sub_epi8(_mm512_max_epu8(g1, g2), _mm512_min_epu8(g1, g2));
    return _mm512_cmplt_epu8_mask(apart, _mm512_set1_epi8(static_cast<char>(mismatch)));
  }
};

// Whole blocks of 64 pixels; returns the first pixel left. The absolute distance is twice the
// spread max - min of the three values, so `< limit` is `spread <= (limit - 1) / 2`. In a linear
// domain the test's green is lin[g], the gate 3 lin[g], and the sums the linear green and the
// values taken back (`back`).
template <bool Linear, typename Loader>
GRAY_AVX512 size_t MeasureGrayAvx512(const Loader& load, size_t n, const GrayRule& rule, const BackBytes* back,
                                     GrayMeasure& m) {
  const ClassTables& t = rule.tables;
  const int classes = t.classes;
  ByteTable512 lin{}, redLow[kMaxLightClasses], redHigh[kMaxLightClasses], blueLow[kMaxLightClasses],
      blueHigh[kMaxLightClasses];
  if (Linear) {
    lin = LoadByteTable512(rule.linear->lin);
    for (int k = 0; k < classes; ++k) {
      redLow[k] = LoadByteTable512(back->redLow[k]);
      redHigh[k] = LoadByteTable512(back->redHigh[k]);
      blueLow[k] = LoadByteTable512(back->blueLow[k]);
      blueHigh[k] = LoadByteTable512(back->blueHigh[k]);
    }
  }
  ByteTable512 red[kMaxLightClasses], blue[kMaxLightClasses];
  __m512i limit[kMaxLightClasses];
  bool never[kMaxLightClasses];
  for (int k = 0; k < classes; ++k) {
    red[k] = LoadByteTable512(t.red[k]);
    blue[k] = LoadByteTable512(t.blue[k]);
    const int64_t l = rule.limits[k];
    never[k] = l <= 0;
    limit[k] = rule.squared ? _mm512_set1_epi32(static_cast<int32_t>(Clamp(l, 0, kMostSquares + 1)))
                            : _mm512_set1_epi8(static_cast<char>(Clamp((l - 1) / 2, 0, 255)));
  }
  const __m512i low = _mm512_set1_epi16(static_cast<int16_t>(Clamp(rule.gateLow, -1, 765)));
  const __m512i high = _mm512_set1_epi16(static_cast<int16_t>(Clamp(rule.gateHigh, 0, 766)));
  const __m512i zero = _mm512_setzero_si512();
  __m512i greenTotal = zero, total = zero;
  __m512i sums[kMaxLightClasses][5];  // green, red, blue, then the high bytes of red and blue
  for (auto& s : sums)
    for (__m512i& v : s) v = zero;
  int64_t counts[kMaxLightClasses] = {};
  size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    __m512i b, g, r;
    const __mmask64 valid = load(i, b, g, r);
    __mmask64 gate;
    if (Linear) {
      g = LookUp512(lin, g);
      gate = InGate(g, g, g, low, high);
    } else {
      const __m512i greens = _mm512_sad_epu8(g, zero);
      greenTotal = _mm512_add_epi64(greenTotal, greens);
      total = _mm512_add_epi64(total, _mm512_add_epi64(greens, _mm512_add_epi64(_mm512_sad_epu8(b, zero),
                                                                                _mm512_sad_epu8(r, zero))));
      gate = InGate(b, g, r, low, high);
    }
    gate &= valid;
    if (gate == 0) continue;
    for (int k = 0; k < classes; ++k) {
      if (never[k]) continue;
      const __m512i a = LookUp512(red[k], r), c = LookUp512(blue[k], b);
      __mmask64 gray;
      if (rule.squared) {
        gray = gate & SquaresBelow(a, c, g, limit[k]);
      } else {
        const __m512i spread = _mm512_sub_epi8(_mm512_max_epu8(_mm512_max_epu8(a, c), g),
                                               _mm512_min_epu8(_mm512_min_epu8(a, c), g));
        gray = gate & _mm512_cmple_epu8_mask(spread, limit[k]);
      }
      counts[k] += __builtin_popcountll(gray);
      sums[k][0] = _mm512_add_epi64(sums[k][0], SumOf(gray, g));
      if (Linear) {
        sums[k][1] = _mm512_add_epi64(sums[k][1], SumOf(gray, LookUp512(redLow[k], r)));
        sums[k][2] = _mm512_add_epi64(sums[k][2], SumOf(gray, LookUp512(blueLow[k], b)));
        sums[k][3] = _mm512_add_epi64(sums[k][3], SumOf(gray, LookUp512(redHigh[k], r)));
        sums[k][4] = _mm512_add_epi64(sums[k][4], SumOf(gray, LookUp512(blueHigh[k], b)));
      } else {
        sums[k][1] = _mm512_add_epi64(sums[k][1], SumOf(gray, r));
        sums[k][2] = _mm512_add_epi64(sums[k][2], SumOf(gray, b));
      }
    }
  }
  m.greenTotal += static_cast<uint64_t>(LaneSum(greenTotal));
  m.total += static_cast<uint64_t>(LaneSum(total));
  for (int k = 0; k < classes; ++k) {
    m.stats.count[k] += counts[k];
    m.stats.green[k] += LaneSum(sums[k][0]);
    m.stats.red[k] += LaneSum(sums[k][1]) + 256 * LaneSum(sums[k][3]);
    m.stats.blue[k] += LaneSum(sums[k][2]) + 256 * LaneSum(sums[k][4]);
  }
  return i;
}
#pragma GCC diagnostic pop
#endif

#if defined(__x86_64__) || defined(__i386__)
#define GRAY_AVX2 __attribute__((target("avx2")))

// The cells of a row pair in steps of sixteen whose greens agree within `mismatch` and whose sum
// lies inside the gate go to `visit`, which tests them under every class; the rest never
// reach a branch of their own. Returns the first cell left.
template <typename Visit>
GRAY_AVX2 size_t GatedCellsAvx2(const uint8_t* top, const uint8_t* bottom, size_t cells, const CellSites& cell,
                                int mismatch, int64_t gateLow, int64_t gateHigh, Visit visit) {
  const __m256i byteMask = _mm256_set1_epi16(0xFF);
  const __m256i near = _mm256_set1_epi16(static_cast<int16_t>(Clamp(mismatch, 0, 256)));
  const __m256i low = _mm256_set1_epi16(static_cast<int16_t>(Clamp(gateLow, -1, 765)));
  const __m256i high = _mm256_set1_epi16(static_cast<int16_t>(Clamp(gateHigh, 0, 766)));
  size_t i = 0;
  for (; i + 16 <= cells; i += 16) {
    const __m256i rows[2] = {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + 2 * i)),
                             _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + 2 * i))};
    // Site (row << 1 | column) of sixteen cells as 16-bit lanes in cell order.
    const auto site = [&](int offset) __attribute__((target("avx2"), always_inline)) {
      const __m256i v = rows[offset >> 1];
      return (offset & 1) ? _mm256_srli_epi16(v, 8) : _mm256_and_si256(v, byteMask);
    };
    const __m256i g1 = site(cell.green1), g2 = site(cell.green2);
    const __m256i g = _mm256_srli_epi16(_mm256_add_epi16(g1, g2), 1);
    const __m256i sum = _mm256_add_epi16(_mm256_add_epi16(site(cell.red), site(cell.blue)), g);
    const __m256i pass = _mm256_and_si256(
        _mm256_cmpgt_epi16(near, _mm256_abs_epi16(_mm256_sub_epi16(g1, g2))),
        _mm256_and_si256(_mm256_cmpgt_epi16(sum, low), _mm256_cmpgt_epi16(high, sum)));
    // Two mask bits a cell.
    for (uint32_t bits = static_cast<uint32_t>(_mm256_movemask_epi8(pass)) & 0x55555555u; bits != 0; bits &= bits - 1)
      visit(i + static_cast<size_t>(__builtin_ctz(bits) >> 1));
  }
  return i;
}

// Every class's red and blue table value of a code in one eight-byte row, and the largest spread
// a gray cell may have: the sum of the three distances is twice the spread, under the limit.
struct ClassColumns {
  alignas(8) uint8_t red[256][8] = {}, blue[256][8] = {};
  uint8_t classMask[8] = {};  // 0xFF for the classes taking part
  uint8_t spread = 0;
  ClassColumns(const ClassTables& t, int64_t limit) {
    for (int k = 0; k < t.classes; ++k) {
      classMask[k] = limit > 0 ? 0xFF : 0;
      for (int v = 0; v < 256; ++v) {
        red[v][k] = t.red[k][v];
        blue[v][k] = t.blue[k][v];
      }
    }
    spread = static_cast<uint8_t>(Clamp((limit - 1) / 2, 0, 255));
  }
};

// A row pair's gray cells under every class at once, added to `stats`. Two sums share each 64-bit
// lane, the second in the top half: over a row pair of fewer than 2^24 cells neither passes 2^32.
// Returns the first cell left.
GRAY_AVX2 size_t MeasureCellsAvx2(const uint8_t* top, const uint8_t* bottom, size_t cells, const CellSites& cell,
                                  int mismatch, int64_t gateLow, int64_t gateHigh, const ClassColumns& columns,
                                  ClassStats& stats) {
  // Classes 0-3 and 4-7: green with the count above it, red with blue above it.
  __m256i greenCount[2], redBlue[2];
  for (int h = 0; h < 2; ++h) greenCount[h] = redBlue[h] = _mm256_setzero_si256();
  const __m128i classMask = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(columns.classMask));
  const __m128i spread = _mm_set1_epi8(static_cast<char>(columns.spread));
  const size_t w = static_cast<size_t>(bottom - top);
  const auto at = [&](size_t i, int offset) { return top[2 * i + (offset >> 1) * w + (offset & 1)]; };
  const size_t left = GatedCellsAvx2(
      top, bottom, cells, cell, mismatch, gateLow, gateHigh,
      [&](size_t i) __attribute__((target("avx2"), always_inline)) {
        const int r = at(i, cell.red), b = at(i, cell.blue), g = (at(i, cell.green1) + at(i, cell.green2)) / 2;
        const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(columns.red[r]));
        const __m128i c = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(columns.blue[b]));
        const __m128i gg = _mm_set1_epi8(static_cast<char>(g));
        const __m128i d = _mm_sub_epi8(_mm_max_epu8(_mm_max_epu8(a, c), gg), _mm_min_epu8(_mm_min_epu8(a, c), gg));
        const __m128i gray = _mm_and_si128(_mm_cmpeq_epi8(_mm_min_epu8(d, spread), d), classMask);
        const __m256i gc = _mm256_set1_epi64x(static_cast<int64_t>(g) | (int64_t{1} << 32));
        const __m256i rb = _mm256_set1_epi64x(static_cast<int64_t>(r) | (static_cast<int64_t>(b) << 32));
        for (int h = 0; h < 2; ++h) {
          const __m256i m = _mm256_cvtepi8_epi64(h ? _mm_srli_si128(gray, 4) : gray);
          greenCount[h] = _mm256_add_epi64(greenCount[h], _mm256_and_si256(m, gc));
          redBlue[h] = _mm256_add_epi64(redBlue[h], _mm256_and_si256(m, rb));
        }
      });
  uint64_t sums[2][8];
  for (int h = 0; h < 2; ++h) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums[0] + 4 * h), greenCount[h]);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums[1] + 4 * h), redBlue[h]);
  }
  for (int k = 0; k < kMaxLightClasses; ++k) {
    stats.green[k] += static_cast<int64_t>(sums[0][k] & 0xFFFFFFFFu);
    stats.count[k] += static_cast<int64_t>(sums[0][k] >> 32);
    stats.red[k] += static_cast<int64_t>(sums[1][k] & 0xFFFFFFFFu);
    stats.blue[k] += static_cast<int64_t>(sums[1][k] >> 32);
  }
  return left;
}

#endif

}  // namespace

GrayMeasure MeasureGrayBytes(const ISPContext& ctx, const ClassTables& t, int64_t gateLow, int64_t gateHigh,
                             const int64_t* limits, bool squared) {
  GrayMeasure m;
  if (ctx.Rgb == nullptr) return m;
  const GrayRule rule{t, gateLow, gateHigh, limits, squared, nullptr};
  const size_t n = PixelCount(ctx);
  size_t i = 0;
#if defined(__x86_64__) || defined(__i386__)
  if (HasAvx512Vbmi()) i = MeasureGrayAvx512<false>(PixelLoader{ctx.Rgb}, n, rule, nullptr, m);
#endif
  MeasureGrayPixels(ctx.Rgb, i, n, rule, m);
  return m;
}

ClassStats MeasureGrayLinear(const ISPContext& ctx, const ClassTables& t, const LinearTerms& terms, int64_t gateLow,
                             int64_t gateHigh, const int64_t* limits) {
  GrayMeasure m;
  if (ctx.Rgb == nullptr) return m.stats;
  const GrayRule rule{t, gateLow, gateHigh, limits, false, &terms};
  const size_t n = PixelCount(ctx);
  size_t i = 0;
#if defined(__x86_64__) || defined(__i386__)
  BackBytes back;
  if (HasAvx512Vbmi() && back.Split(terms, t.classes)) i = MeasureGrayAvx512<true>(PixelLoader{ctx.Rgb}, n, rule, &back, m);
#endif
  MeasureLinearPixels(ctx.Rgb, i, n, rule, m.stats);
  return m.stats;
}

ClassStats MeasureRawCells(const uint8_t* raw, int width, int height, const CellSites& cell, const ClassTables& t,
                           int64_t gateLow, int64_t gateHigh, int64_t limit, int mismatch) {
  int64_t limits[kMaxLightClasses];
  for (int64_t& l : limits) l = limit;
  const GrayRule rule{t, gateLow, gateHigh, limits, false, nullptr};
  const size_t w = static_cast<size_t>(width);
  const auto at = [&](const uint8_t* top, int offset) { return top[(offset >> 1) * w + (offset & 1)]; };
  GrayMeasure m;
  const size_t cells = static_cast<size_t>(width / 2);
#if defined(__x86_64__) || defined(__i386__)
  std::unique_ptr<ClassColumns> columns;
  const bool wide = HasAvx512Vbmi() && mismatch >= 1 && mismatch <= 255;
  if (!wide && HasAvx2() && height >= 2 && cells >= 16 && cells < (size_t{1} << 24))
    columns = std::make_unique<ClassColumns>(t, limit);
#endif
  for (int row = 0; row + 1 < height; row += 2) {
    const uint8_t* line = raw + row * w;
    const auto measureCell = [&](size_t i) {
      const uint8_t* top = line + 2 * i;
      const int g1 = at(top, cell.green1), g2 = at(top, cell.green2);
      if (std::abs(g1 - g2) >= mismatch) return;
      const int r = at(top, cell.red), b = at(top, cell.blue), g = (g1 + g2) / 2;
      const int sum = r + b + g;
      if (!(gateLow < sum && sum < gateHigh)) return;
      for (int k = 0; k < t.classes; ++k)
        if (GrayDistance(t.red[k][r], t.blue[k][b], g, false) < limit) m.stats.Add(k, g, r, b);
    };
    size_t i = 0;
#if defined(__x86_64__) || defined(__i386__)
    if (wide)
      i = MeasureGrayAvx512<false>(CellLoader{line, line + w, cell, mismatch}, cells,
                                   rule, nullptr, m);
    else if (columns)
      i = MeasureCellsAvx2(line, line + w, cells, cell, mismatch, gateLow, gateHigh, *columns, m.stats);
#endif
    // Whole cells only: an odd last row or column takes part in no statistics.
    for (; i < cells; ++i) measureCell(i);
  }
  return m.stats;
}
