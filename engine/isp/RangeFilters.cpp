/*
 * Smooths the colour plane by replacing each interior pixel with a weighted mean of its window,
 * where weights fall as luma differences grow. The stage entry points at the end turn a stage code
 * into settings, and the RunD1, RunD2 and RunD1D2 helpers turn those into a kernel of offsets and
 * weight tables. Run then takes a copy of the plane with its luma, picks the narrowest arithmetic
 * the kernel's weights allow, and hands over to RunKernel, which reads the copy and writes the
 * image. An AVX2 row form does 16 pixels at a time when the weights are bytes, and the scalar loop
 * finishes each row with the same results.
 */
#include "engine/isp/RangeFilters.h"

#include <immintrin.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/common/DemosaicRows.h"
#include "engine/isp/IspSettings.h"
#include "engine/isp/IspStages.h"
#include "engine/isp/NoiseFilterFrame.h"
#include "engine/isp/PixelOps.h"
#include "platform/cpu/CpuLimit.h"

namespace {

constexpr int kMaxFirstDifference = 255;
// The largest second difference is |2 x 255 - 0 - 0| = 510, or the same with black and white
// swapped. Both maxima set table lengths, so an index taken from byte lumas stays inside its
// table.
constexpr int kMaxSecondDifference = 510;

struct Offset {
  int dy, dx;
};

const Offset kInnerRing[8] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};
// One member of each pair; the other is its mirror through the centre.
const Offset kRing1Pairs[4] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}};
// With their mirrors these eight cover the 16 outer cells of the 5 x 5 window, each once.
const Offset kRing2Pairs[8] = {{-2, -2}, {-2, -1}, {-2, 0}, {-2, 1}, {-2, 2}, {-1, 2}, {0, 2}, {1, 2}};

// A filter run: the centre weight, neighbours weighted by first difference and two rings of
// pairs weighted by second difference, each through a table of weights by difference (zero from
// the range table's end on, so the per-neighbour work has no branch).
struct RangeKernel {
  // Must be at least the furthest offset in either direction, as the row loops read neighbours
  // without bounds checks.
  int border = 1;
  int64_t centreWeight = 1;
  std::vector<Offset> singles;
  std::vector<int64_t> singleWeight;  // by first difference 0..255
  // Each offset stands for two pixels, itself and its mirror, so a ring adds twice its weight to
  // the total.
  std::vector<Offset> ring1, ring2;
  std::vector<int64_t> ring1Weight, ring2Weight;  // by second difference 0..510
};

// The maximum must be at least kRangeTableSize - 1 for the loop to stay inside the vector. The
// factor may be zero, negative or large, which is why the products are 64-bit.
std::vector<int64_t> WeightsByDifference(const uint8_t range[kRangeTableSize], int64_t factor, int maxDifference) {
  std::vector<int64_t> weights(static_cast<size_t>(maxDifference) + 1, 0);
  for (int d = 0; d < kRangeTableSize; ++d) weights[d] = range[d] * factor;
  return weights;
}

int64_t MaxAbs(const std::vector<int64_t>& v) {
  int64_t m = 0;
  for (int64_t x : v) m = std::max(m, x < 0 ? -x : x);
  return m;
}

// 32-bit sums whenever no window can overflow them; wider ones for extreme factors.
bool FitsInt32(const RangeKernel& k) {
  // The bound is the largest total of absolute weights, pairs counted twice. Samples reach 255, so
  // 255 times the bound must fit in 31 bits: the limit is 8421504. A 3 x 3 run of eight singles
  // with factor 1000 has 1 + 8 x 255000 = 2040001 and fits, while factor 5000 gives 10200001 and
  // needs 64 bits.
  const int64_t bound = std::llabs(k.centreWeight) + int64_t(k.singles.size()) * MaxAbs(k.singleWeight) +
                        2 * int64_t(k.ring1.size()) * MaxAbs(k.ring1Weight) +
                        2 * int64_t(k.ring2.size()) * MaxAbs(k.ring2Weight);
  return bound <= (int64_t(0x7FFFFFFF) / 255);
}

// Weights that are bytes, a centre weight of 1..255 and sums below 2^24 let a row go 16 pixels at a
// time in 16-bit weights and 32-bit sums: integer sums in any order are the reference's, and a
// float quotient of such sums truncates to the integer one (it is never within 1 / total of the
// next integer, far more than its rounding).
bool FitsByteWeights(const RangeKernel& k) {
  auto bytes = [](const std::vector<int64_t>& v) {
    for (int64_t x : v)
      if (x < 0 || x > 255) return false;
    return true;
  };
  // A centre weight of at least 1, with no negative weight elsewhere, also keeps every total above
  // zero, so the vector division needs no counterpart to the zero test in WeightedMeanByte.
  if (k.centreWeight < 1 || k.centreWeight > 255) return false;
  // The range table starts at 255, so a factor of 2 already makes an entry of 510 and sends the
  // run to the scalar loop.
  if (!bytes(k.singleWeight) || !bytes(k.ring1Weight) || !bytes(k.ring2Weight)) return false;
  // Only the first kRangeTableSize differences may weigh: the byte table lookup holds no more.
  auto tail = [](const std::vector<int64_t>& v) {
    for (size_t d = kRangeTableSize; d < v.size(); ++d)
      if (v[d] != 0) return false;
    return true;
  };
  if (!tail(k.singleWeight) || !tail(k.ring1Weight) || !tail(k.ring2Weight)) return false;
  // The worst case gives every pixel of the window weight 255. The 7 x 7 window has 49 x 255 =
  // 12495, within a signed 16-bit word, and 12495 x 255 = 3186225, below 2^24, where a float still
  // holds every integer exactly.
  const int64_t total = 255 * (1 + int64_t(k.singles.size()) + 2 * int64_t(k.ring1.size() + k.ring2.size()));
  return total <= 32767 && total * 255 < (int64_t(1) << 24);
}

#if defined(__x86_64__) || defined(__i386__)
// Forced inlining puts the helpers inside Row, which is compiled for the same target, so the
// vectors are not passed through real calls.
#define RANGE_AVX2 __attribute__((target("avx2"), always_inline)) inline

// 32-bit sums of 16 pixels in the order of _mm256_unpack{lo,hi}_epi16 (pixels 0-3 and 8-11, then
// 4-7 and 12-15), which _mm256_packus_epi32 undoes.
struct Sums16 {
  RANGE_AVX2 Sums16() : lo(_mm256_setzero_si256()), hi(_mm256_setzero_si256()) {}
  __m256i lo, hi;
  // w1 v1 + w2 v2 per pixel, each of the four a word 0..32767 (sums of two bytes included).
  RANGE_AVX2 void Add(__m256i w1, __m256i v1, __m256i w2, __m256i v2) {
    // Interleaving puts w1 beside w2 and v1 beside v2, so one multiply-add yields w1 v1 + w2 v2 in
    // a 32-bit lane. The multiply takes signed words, hence the limit of 32767.
    lo = _mm256_add_epi32(lo, _mm256_madd_epi16(_mm256_unpacklo_epi16(w1, w2), _mm256_unpacklo_epi16(v1, v2)));
    hi = _mm256_add_epi32(hi, _mm256_madd_epi16(_mm256_unpackhi_epi16(w1, w2), _mm256_unpackhi_epi16(v1, v2)));
  }
};

RANGE_AVX2 __m256i Words16(const uint8_t* p) {
  return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// The weights of differences 0..510 (words): the table's byte below 16, 0 from there on.
RANGE_AVX2 __m256i TableWeights(__m128i table, __m256i d) {
  // The byte shuffle gives 0 where an index has its top bit set. A difference of 20 becomes 0x94
  // and gives 0. One of 300 becomes 428, which the pack saturates to 255, and that has the top bit
  // set too. A difference of 7 passes through and picks entry 7.
  const __m256i index = _mm256_or_si256(d, _mm256_and_si256(_mm256_cmpgt_epi16(d, _mm256_set1_epi16(15)),
                                                             _mm256_set1_epi16(0x80)));
  const __m128i bytes = _mm_packus_epi16(_mm256_castsi256_si128(index), _mm256_extracti128_si256(index, 1));
  return _mm256_cvtepu8_epi16(_mm_shuffle_epi8(table, bytes));
}

// The totals must be unpacked in the same lane order as the sums, or pixels would be divided by
// one another's weights.
RANGE_AVX2 __m128i QuotientBytes(const Sums16& s, __m256i totalLo, __m256i totalHi) {
  const __m256i lo = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(s.lo), _mm256_cvtepi32_ps(totalLo)));
  const __m256i hi = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(s.hi), _mm256_cvtepi32_ps(totalHi)));
  const __m256i words = _mm256_packus_epi32(lo, hi);
  // Packing works within each 128-bit half, leaving pixels 0-7 in the first quarter and 8-15 in
  // the third. The permute brings those two quarters together in the low half.
  const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(words, words), 0x08);
  return _mm256_castsi256_si128(bytes);
}

#endif

// The copy as three planes and the kernel's offsets and byte tables, for the AVX2 row form.
class ByteKernelAvx2 {
 public:
  // Must run before Row for each kernel and plane set. It splits the copy into its own planes but
  // only borrows the luma pointer, so the planes passed in must outlive the rows. The weights are
  // narrowed without a check, relying on FitsByteWeights having accepted the kernel.
  void Prepare(const RangeKernel& k, const FilterPlanes& planes, int w, int h) {
    const size_t n = static_cast<size_t>(w) * h;
    for (auto& p : plane_) p.resize(n);
    uint8_t* const split[3] = {plane_[0].data(), plane_[1].data(), plane_[2].data()};
    SplitPlanes(planes.copy.data(), n, split);
    luma_ = planes.luma.data();
    stride_ = w;
    centreWeight_ = static_cast<int16_t>(k.centreWeight);
    auto offsets = [&](const std::vector<Offset>& v) {
      std::vector<ptrdiff_t> o;
      for (const Offset& x : v) o.push_back(static_cast<ptrdiff_t>(x.dy) * w + x.dx);
      return o;
    };
    singles_ = offsets(k.singles);
    pairs_ = offsets(k.ring1);
    pairTable_.assign(pairs_.size(), 0);
    // Ring 2 is appended to ring 1 so that Row walks all pairs in one loop, with pairTable_ in
    // step to say which weight table each uses.
    for (ptrdiff_t o : offsets(k.ring2)) {
      pairs_.push_back(o);
      pairTable_.push_back(1);
    }
    auto table = [](const std::vector<int64_t>& v, uint8_t t[16]) {
      // A kernel part that is not used has an empty weight vector, which becomes a table of zeros.
      for (int d = 0; d < 16; ++d) t[d] = static_cast<uint8_t>(d < static_cast<int>(v.size()) ? v[d] : 0);
    };
    table(k.singleWeight, singleTable_);
    table(k.ring1Weight, ringTables_[0]);
    table(k.ring2Weight, ringTables_[1]);
  }

#if defined(__x86_64__) || defined(__i386__)
  // Pixels from column c of row r while 16 fit before c1; returns the first column left.
  __attribute__((target("avx2"))) int Row(int r, int c, int c1, uint8_t* out) const {
    const __m128i singleTable = _mm_loadu_si128(reinterpret_cast<const __m128i*>(singleTable_));
    const __m128i ringTables[2] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(ringTables_[0])),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(ringTables_[1]))};
    const __m256i zero = _mm256_setzero_si256();
    for (; c + 16 <= c1; c += 16) {
      const ptrdiff_t i = static_cast<ptrdiff_t>(r) * stride_ + c;
      const __m128i yc8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(luma_ + i));
      // Twice the centre luma reaches 510, so the second differences are worked out in words, not
      // bytes.
      const __m256i twice = _mm256_slli_epi16(_mm256_cvtepu8_epi16(yc8), 1);
      const __m256i centreWeight = _mm256_set1_epi16(centreWeight_);
      __m256i total = centreWeight;
      Sums16 s[3];
      for (int ch = 0; ch < 3; ++ch) s[ch].Add(centreWeight, Words16(&plane_[ch][i]), zero, zero);
      // Singles two at a time (the last alone with a zero weight).
      for (size_t t = 0; t < singles_.size(); t += 2) {
        __m256i wt[2] = {zero, zero};
        for (size_t u = 0; u < 2 && t + u < singles_.size(); ++u) {
          const __m128i yn = _mm_loadu_si128(reinterpret_cast<const __m128i*>(luma_ + i + singles_[t + u]));
          // One of the two saturating subtractions is 0 and the other is the difference, so their
          // OR is the absolute difference without leaving bytes.
          const __m128i d = _mm_or_si128(_mm_subs_epu8(yc8, yn), _mm_subs_epu8(yn, yc8));
          // Subtracting 15 with saturation leaves 0 exactly for differences up to 15. All others
          // get the top bit, which makes the shuffle return 0: a difference of 15 reads entry 15,
          // one of 40 weighs nothing.
          const __m128i high = _mm_andnot_si128(_mm_cmpeq_epi8(_mm_subs_epu8(d, _mm_set1_epi8(15)), _mm_setzero_si128()),
                                                _mm_set1_epi8(static_cast<char>(0x80)));
          wt[u] = _mm256_cvtepu8_epi16(_mm_shuffle_epi8(singleTable, _mm_or_si128(d, high)));
          total = _mm256_add_epi16(total, wt[u]);
        }
        // With an odd count the missing partner reads the centre pixel, a valid address, and its
        // zero weight cancels it.
        const ptrdiff_t o0 = singles_[t], o1 = t + 1 < singles_.size() ? singles_[t + 1] : 0;
        for (int ch = 0; ch < 3; ++ch)
          s[ch].Add(wt[0], Words16(&plane_[ch][i + o0]), wt[1], Words16(&plane_[ch][i + o1]));
      }
      for (size_t t = 0; t < pairs_.size(); ++t) {
        const ptrdiff_t o = pairs_[t];
        const __m256i a = Words16(luma_ + i + o), z = Words16(luma_ + i - o);
        // The signed result lies in -510..510, so neither the subtraction nor the absolute value
        // can overflow a word.
        const __m256i d = _mm256_abs_epi16(_mm256_sub_epi16(twice, _mm256_add_epi16(a, z)));
        const __m256i wt = TableWeights(ringTables[pairTable_[t]], d);
        total = _mm256_add_epi16(total, _mm256_add_epi16(wt, wt));
        for (int ch = 0; ch < 3; ++ch)
          s[ch].Add(wt, Words16(&plane_[ch][i + o]), wt, Words16(&plane_[ch][i - o]));
      }
      // Widens the totals with the same unpacking that Sums16 uses, so each one lines up with its
      // pixel's sums.
      const __m256i totalLo = _mm256_unpacklo_epi16(total, zero), totalHi = _mm256_unpackhi_epi16(total, zero);
      StoreBgr16(out + static_cast<size_t>(c) * 3, QuotientBytes(s[0], totalLo, totalHi),
                 QuotientBytes(s[1], totalLo, totalHi), QuotientBytes(s[2], totalLo, totalHi));
    }
    return c;
  }
#endif

 private:
  std::vector<uint8_t> plane_[3];
  // Borrowed from the planes given to Prepare, not owned.
  const uint8_t* luma_ = nullptr;
  ptrdiff_t stride_ = 0;
  int16_t centreWeight_ = 1;
  std::vector<ptrdiff_t> singles_, pairs_;
  std::vector<int> pairTable_;  // 0: ring 1's table, 1: ring 2's
  uint8_t singleTable_[16] = {}, ringTables_[2][16] = {};
};

// Runs one kernel over the interior, with sums held in Acc. The caller must have shown that Acc
// cannot overflow, and may set fast only for a kernel that FitsByteWeights accepts on a CPU with
// AVX2. Border pixels are not written.
template <typename Acc>
void RunKernel(ISPContext& ctx, const RangeKernel& k, const FilterPlanes& planes, bool fast) {
  const int w = ctx.Width, h = ctx.Height, b = k.border;
  const ptrdiff_t stride = w;
  // These offsets count pixels: they index the luma directly and are multiplied by 3 for the
  // colour copy.
  auto linear = [&](const std::vector<Offset>& offsets) {
    std::vector<ptrdiff_t> v;
    for (const Offset& o : offsets) v.push_back(o.dy * stride + o.dx);
    return v;
  };
  const std::vector<ptrdiff_t> singles = linear(k.singles), ring1 = linear(k.ring1), ring2 = linear(k.ring2);
  auto narrow = [](const std::vector<int64_t>& v) { return std::vector<Acc>(v.begin(), v.end()); };
  const std::vector<Acc> singleW = narrow(k.singleWeight), ring1W = narrow(k.ring1Weight), ring2W = narrow(k.ring2Weight);
  const Acc centreWeight = static_cast<Acc>(k.centreWeight);
  const uint8_t* Y = planes.luma.data();
  const uint8_t* P = planes.copy.data();

  auto addPairs = [&](const std::vector<ptrdiff_t>& pairs, const std::vector<Acc>& weight, ptrdiff_t i, int twiceCentre,
                      Acc& total, Acc& s0, Acc& s1, Acc& s2) {
    for (ptrdiff_t o : pairs) {
      // Lumas 90 and 110 around a centre of 100 give |200 - 90 - 110| = 0 and full weight, so an
      // even slope counts as smooth. Lumas 104 and 98 give 2 and read entry 2.
      const int d = std::abs(twiceCentre - Y[i + o] - Y[i - o]);
      const Acc wt = weight[d];
      const uint8_t* a = P + (i + o) * 3;
      const uint8_t* z = P + (i - o) * 3;
      total += 2 * wt;
      s0 += wt * (a[0] + z[0]);
      s1 += wt * (a[1] + z[1]);
      s2 += wt * (a[2] + z[2]);
    }
  };

  // Kept from call to call, so that its planes are neither allocated nor cleared again.
  thread_local ByteKernelAvx2 avx2;
  if (fast) avx2.Prepare(k, planes, w, h);
  for (int r = b; r < h - b; ++r) {
    uint8_t* out = ctx.Rgb + static_cast<size_t>(r) * w * 3;
    int c = b;
#if defined(__x86_64__) || defined(__i386__)
    // For a width of 100 and a border of 1, the vector form does columns 1 to 96 and returns 97,
    // leaving 97 and 98 to the scalar loop.
    if (fast) c = avx2.Row(r, c, w - b, out);
#endif
    for (; c < w - b; ++c) {
      const ptrdiff_t i = static_cast<ptrdiff_t>(r) * w + c;
      const int yc = Y[i];
      const uint8_t* centre = P + i * 3;
      // The centre enters without a table lookup. If every neighbour differs too much to weigh,
      // the mean is the centre sample itself, so an isolated pixel stays as it was.
      Acc total = centreWeight;
      Acc s0 = centreWeight * centre[0], s1 = centreWeight * centre[1], s2 = centreWeight * centre[2];
      for (ptrdiff_t o : singles) {
        const Acc wt = singleW[std::abs(yc - Y[i + o])];
        const uint8_t* q = P + (i + o) * 3;
        total += wt;
        s0 += wt * q[0];
        s1 += wt * q[1];
        s2 += wt * q[2];
      }
      addPairs(ring1, ring1W, i, 2 * yc, total, s0, s1, s2);
      addPairs(ring2, ring2W, i, 2 * yc, total, s0, s1, s2);
      uint8_t* o = out + static_cast<size_t>(c) * 3;
      // Negative settings can make total zero or the quotient fall outside a byte, and
      // WeightedMeanByte settles both cases.
      o[0] = WeightedMeanByte(s0, total, centre[0]);
      o[1] = WeightedMeanByte(s1, total, centre[1]);
      o[2] = WeightedMeanByte(s2, total, centre[2]);
    }
  }
}

// Leaves the image untouched when it has no interior for this border. The planes are prepared
// before any pixel is written, since the filter works in place and its windows need the original
// values.
void Run(ISPContext& ctx, const RangeKernel& k, LumaForm luma, const LumaKeys& keys) {
  if (!HasInterior(ctx, k.border)) return;
  thread_local FilterPlanes planes;  // kept from call to call, as the kernel's planes
  PrepareFilterPlanes(ctx, luma, keys, planes);
  // The byte form is considered only on the 32-bit path. Kernels with large factors go to 64-bit
  // sums, always in the scalar loop.
  if (FitsInt32(k))
    RunKernel<int32_t>(ctx, k, planes, HasAvx2() && FitsByteWeights(k));
  else
    RunKernel<int64_t>(ctx, k, planes, false);
}

// Gives 8, 24 or 48 offsets for windows of 3, 5 and 7. The centre is left out because it has a
// weight of its own.
std::vector<Offset> WindowNeighbours(int window) {
  std::vector<Offset> v;
  const int radius = window / 2;
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx)
      if (dy != 0 || dx != 0) v.push_back({dy, dx});
  return v;
}

// The suffixes A, B and C go to red, green and blue in that order. Keys of 1, 2 and 1 make the
// keyed luma equal to the standard one.
LumaKeys ReadLumaKeys(const std::string& prefix) {
  LumaKeys keys;
  keys.r = ReadStageInt((prefix + "_A").c_str(), 1);
  keys.g = ReadStageInt((prefix + "_B").c_str(), 2);
  keys.b = ReadStageInt((prefix + "_C").c_str(), 1);
  return keys;
}

// Luma-difference runs: every neighbour of the window, no pairs.
void RunD1(ISPContext& ctx, int window, int64_t centreWeight, int64_t factor, double spread) {
  uint8_t range[kRangeTableSize];
  RangeWeightTable(spread, 2, range);
  RangeKernel k;
  // The window's radius is exactly as far as its offsets reach, so the border is 1, 2 or 3.
  k.border = window / 2;
  k.centreWeight = centreWeight;
  k.singles = WindowNeighbours(window);
  k.singleWeight = WeightsByDifference(range, factor, kMaxFirstDifference);
  Run(ctx, k, LumaForm::Standard, LumaKeys{});
}

// Second-difference runs: pairs only, ring 2 in the 5 x 5 window.
void RunD2(ISPContext& ctx, int window, int64_t centreWeight, int64_t innerFactor, int64_t outerFactor,
           double spread, LumaForm luma, const LumaKeys& keys) {
  uint8_t range[kRangeTableSize];
  RangeWeightTable(spread, 2, range);
  RangeKernel k;
  k.border = window / 2;
  k.centreWeight = centreWeight;
  k.ring1.assign(std::begin(kRing1Pairs), std::end(kRing1Pairs));
  k.ring1Weight = WeightsByDifference(range, innerFactor, kMaxSecondDifference);
  // In the 3 x 3 window ring 2 stays empty and the outer factor has no effect.
  if (window == 5) {
    k.ring2.assign(std::begin(kRing2Pairs), std::end(kRing2Pairs));
    k.ring2Weight = WeightsByDifference(range, outerFactor, kMaxSecondDifference);
  }
  Run(ctx, k, luma, keys);
}

// Combined runs: centre weight 1, the inner ring by first differences, the pairs of ring 1
// (3 x 3) or ring 2 (5 x 5) by second differences through a table of its own k.
void RunD1D2(ISPContext& ctx, int window, const char* spreadKey, LumaForm luma, int secondK) {
  const double spread = ReadStageReal(spreadKey, 5.0);
  // The spread's key doubles as the prefix of the luma keys, as in ND1D2_3V_1th_A. They are read
  // only for the keyed form.
  const LumaKeys keys = luma == LumaForm::Keyed ? ReadLumaKeys(spreadKey) : LumaKeys{};
  uint8_t first[kRangeTableSize], second[kRangeTableSize];
  RangeWeightTable(spread, 2, first);
  // A larger k widens the curve. With a spread of 5, a difference of 3 weighs 103 for k = 2 and
  // 162 for k = 4.
  RangeWeightTable(spread, secondK, second);
  RangeKernel k;
  k.border = window / 2;
  k.centreWeight = 1;
  k.singles.assign(std::begin(kInnerRing), std::end(kInnerRing));
  k.singleWeight = WeightsByDifference(first, 1, kMaxFirstDifference);
  // In the 3 x 3 window the eight neighbours count twice, once as singles and once as pairs. In
  // the 5 x 5 window the pairs are the outer 16 cells, and ring 1 stays empty.
  std::vector<Offset>& pairs = window == 5 ? k.ring2 : k.ring1;
  std::vector<int64_t>& pairWeight = window == 5 ? k.ring2Weight : k.ring1Weight;
  if (window == 5)
    pairs.assign(std::begin(kRing2Pairs), std::end(kRing2Pairs));
  else
    pairs.assign(std::begin(kRing1Pairs), std::end(kRing1Pairs));
  pairWeight = WeightsByDifference(second, 1, kMaxSecondDifference);
  Run(ctx, k, luma, keys);
}

}  // namespace

// Each code fixes a window size and the settings that feed it. A code not listed leaves the image
// unchanged.
void RangeFilterD1(ISPContext& ctx, int code) {
  switch (code) {
    case 18:
      RunD1(ctx, 3, ReadStageInt("ND1_A", 1), ReadStageInt("ND1_B", 1), ReadStageReal("ND1_V", 5.0));
      break;
    case 31:
      RunD1(ctx, 3, ReadStageInt("ND1_3A_1th", 1), ReadStageInt("ND1_3B_1th", 1), ReadStageReal("ND1_3V_1th", 5.0));
      break;
    case 30:
      RunD1(ctx, 3, ReadStageInt("ND1_3A_2th", 1), ReadStageInt("ND1_3B_2th", 1), ReadStageReal("ND1_3V_2th", 5.0));
      break;
    case 19:
      // Shares the centre weight and spread settings with code 18 but takes its neighbour factor
      // from ND1_C.
      RunD1(ctx, 5, ReadStageInt("ND1_A", 1), ReadStageInt("ND1_C", 1), ReadStageReal("ND1_V", 5.0));
      break;
    case 32:
      RunD1(ctx, 5, ReadStageInt("ND1_5A_1th", 1), ReadStageInt("ND1_5C_1th", 1), ReadStageReal("ND1_5V_1th", 5.0));
      break;
    case 20:
      // Only the spread is read here; the centre weight and the factor are fixed at 1.
      RunD1(ctx, 7, 1, 1, ReadStageReal("ND1_V", 5.0));
      break;
    default:
      break;
  }
}

// Codes 21 and 22 compare standard luma, while 33 to 36 build their setting names from a pass
// suffix and compare a luma with its own keys.
void RangeFilterD2(ISPContext& ctx, int code) {
  switch (code) {
    case 21:
      // The 0 fills the outer factor, which a 3 x 3 run does not use.
      RunD2(ctx, 3, ReadStageInt("ND2_A", 1), ReadStageInt("ND2_B", 1), 0, ReadStageReal("ND2_V", 5.0),
            LumaForm::Standard, LumaKeys{});
      break;
    case 22:
      RunD2(ctx, 5, ReadStageInt("ND2_A", 1), ReadStageInt("ND2_B", 1), ReadStageInt("ND2_C", 1),
            ReadStageReal("ND2_V", 5.0), LumaForm::Standard, LumaKeys{});
      break;
    case 33: case 35: {
      const std::string pass = code == 33 ? "1th" : "2th";
      const int64_t a = ReadStageInt(("ND2_3A_" + pass).c_str(), 1);
      const int64_t b = ReadStageInt(("ND2_3B_" + pass).c_str(), 1);
      const double v = ReadStageReal(("ND2_3V_" + pass).c_str(), 5.0);
      // The prefix gains the key suffix later, so code 33 reads ND2_3D_1th_A, _B and _C.
      RunD2(ctx, 3, a, b, 0, v, LumaForm::Keyed, ReadLumaKeys("ND2_3D_" + pass));
      break;
    }
    case 34: case 36: {
      const std::string pass = code == 34 ? "1th" : "2th";
      const int64_t a = ReadStageInt(("ND2_5A_" + pass).c_str(), 1);
      const int64_t b = ReadStageInt(("ND2_5B_" + pass).c_str(), 1);
      const int64_t c = ReadStageInt(("ND2_5C_" + pass).c_str(), 1);
      const double v = ReadStageReal(("ND2_5V_" + pass).c_str(), 5.0);
      RunD2(ctx, 5, a, b, c, v, LumaForm::Keyed, ReadLumaKeys("ND2_5D_" + pass));
      break;
    }
    default:
      break;
  }
}

void RangeFilterD1D2(ISPContext& ctx, int code) {
  switch (code) {
    case 37: RunD1D2(ctx, 3, "ND1D2_3V_1th", LumaForm::Keyed, 4); break;
    case 38: RunD1D2(ctx, 3, "ND1D2_3V_2th", LumaForm::Keyed, 4); break;
    case 39: RunD1D2(ctx, 3, "ND1D2_3V_3th", LumaForm::Keyed, 4); break;
    // The one code here with k = 2 for its pairs, so they lose weight as fast as the singles do.
    case 40: RunD1D2(ctx, 5, "ND1D2_5V_1th", LumaForm::Keyed, 2); break;
    case 41: RunD1D2(ctx, 5, "ND1D2_5V_2th", LumaForm::Keyed, 4); break;
    case 48: RunD1D2(ctx, 5, "ND1D2_5V_3th", LumaForm::Keyed, 4); break;
    default: break;
  }
}

void NoiseFilterRgb1(ISPContext& ctx) { RangeFilterD1D2(ctx, 37); }
void NoiseFilterRgb2(ISPContext& ctx) { RangeFilterD1D2(ctx, 38); }
// Uses the same spread setting and window as NoiseFilterRgb1, but with the red-weighted luma, so
// the A, B and C keys are not read.
void NoiseFilterRgb1Fixed(ISPContext& ctx) { RunD1D2(ctx, 3, "ND1D2_3V_1th", LumaForm::RedWeighted, 4); }
void NoiseFilterRgb2Fixed(ISPContext& ctx) { RunD1D2(ctx, 3, "ND1D2_3V_2th", LumaForm::RedWeighted, 4); }
