#include "engine/ip/demosaic/HomogeneityRows.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "engine/ip/demosaic/CandidateLabAvx512.h"
#include "engine/ip/demosaic/DemosaicVngHomogeneity.h"
#include "engine/ip/demosaic/HomogeneityChoiceAvx512.h"
#include "engine/ip/demosaic/InterpolatedLabAvx512.h"

namespace homogeneity {

namespace {

using fourchannel::kChannels;
using fourchannel::LaneBuild;
using Lane = int32_t;  // the working rows' values: one width for every loop, so none widens past the rows
using LabValue = int16_t;  // but the Lab rows, which keep to 16 bits: half the bytes in the caches

// The interpolated image's companded value: the table interpolated between the entries around the
// sum, both read at once as one 64-bit value. The index is held inside the table before the lookup,
// whose results the two ends replace.
LAB_INLINE float InterpolatedCompanded(const float* table, float v) {
  const int32_t i = static_cast<int32_t>(v);
  const int32_t j = i < 1 ? 1 : (i > kTableEntries - 2 ? kTableEntries - 2 : i);
  uint64_t pair;
  std::memcpy(&pair, table + j, sizeof pair);
  const float lo = __builtin_bit_cast(float, static_cast<uint32_t>(pair));
  const float hi = __builtin_bit_cast(float, static_cast<uint32_t>(pair >> 32));
  const float between = lo + (hi - lo) * (v - static_cast<float>(j));
  // Selected by arithmetic, which the vectoriser takes where it refuses the select: the finite
  // finite value times one or zero, plus one at the top end.
  const float inside = static_cast<float>((i > 0) & (i < kTableEntries - 1));
  return between * inside + static_cast<float>(i >= kTableEntries - 1);
}

// Green along the row at lanes t0 .. t1 - 1; x is the plane at the tile's first column of the row.
LAB_INLINE void HorizontalGreenLanes(const uint16_t* x, int32_t t0, int32_t t1, Lane* __restrict out) {
  for (int32_t t = t0; t < t1; ++t) out[t] = Clamp14(((x[t - 1] + x[t] + x[t + 1]) * 2 - x[t - 2] - x[t + 2]) >> 2);
}

// Rows r - 2 .. r + 2 of the plane at the tile's first column.
struct FiveRows {
  const uint16_t* x[5];
};

LAB_INLINE void VerticalGreenLanes(const FiveRows& rows, int32_t t0, int32_t t1, Lane* __restrict out) {
  const FiveRows s = rows;
  for (int32_t t = t0; t < t1; ++t)
    out[t] = Clamp14(((s.x[1][t] + s.x[2][t] + s.x[3][t]) * 2 - s.x[0][t] - s.x[4][t]) >> 2);
}

// A direction's colour candidates of row r: the plane's and the green candidates' rows r - 1 .. r + 1
// (tile column 0 at index 0), and the parity of the green lanes.
struct CandidateRows {
  const uint16_t* x[3];
  const Lane* g[3];
  int32_t greenParity;
  const float* table;
};

// RedRow: the row's other colour is red (blue in the rows above and below). Into the colour rows
// from `colours` and the Lab rows from `lab` on, each set kRowLanes apart.
template <bool RedRow>
LAB_INLINE void CandidateLanes(const CandidateRows& rows, int32_t t0, int32_t t1, Lane* __restrict colours,
                               LabValue* __restrict lab) {
  const CandidateRows s = rows;
  Lane *const red = colours, *const green = colours + kRowLanes, *const blue = colours + 2 * kRowLanes;
  LabValue *const l = lab, *const a = lab + kRowLanes, *const b = lab + 2 * kRowLanes;
  for (int32_t t = t0; t < t1; ++t) {
    const int32_t x = s.x[1][t], g = s.g[1][t];
    const int32_t along = Clamp14((s.x[1][t - 1] + s.x[1][t + 1] + 2 * x - s.g[1][t - 1] - s.g[1][t + 1]) >> 1);
    const int32_t across = Clamp14((s.x[0][t] + s.x[2][t] + 2 * x - s.g[0][t] - s.g[2][t]) >> 1);
    const int32_t diagonal = Clamp14((s.x[0][t - 1] + s.x[0][t + 1] + s.x[2][t - 1] + s.x[2][t + 1] + 4 * g -
                                    s.g[0][t - 1] - s.g[0][t + 1] - s.g[2][t - 1] - s.g[2][t + 1]) >>
                                   2);
    const bool greenSite = (t & 1) == s.greenParity;
    const int32_t rowColour = greenSite ? along : x, otherColour = greenSite ? across : diagonal;
    const int32_t r = RedRow ? rowColour : otherColour, gg = greenSite ? x : g, bb = RedRow ? otherColour : rowColour;
    red[t] = r;
    green[t] = gg;
    blue[t] = bb;
    const float cx = CandidateCompanded(s.table, XyzSum(0, r, gg, bb));
    const float cy = CandidateCompanded(s.table, XyzSum(1, r, gg, bb));
    const float cz = CandidateCompanded(s.table, XyzSum(2, r, gg, bb));
    l[t] = LabL(cy);
    a[t] = LabA(cx, cy);
    b[t] = LabB(cy, cz);
  }
}

// Lab of the interpolated image's row; px is the image at the tile's first column of the row.
LAB_INLINE void InterpolatedLanes(const uint16_t* px, const float* table, int32_t t0, int32_t t1,
                                  LabValue* __restrict l, LabValue* __restrict a, LabValue* __restrict b) {
  for (int32_t t = t0; t < t1; ++t) {
    const int32_t r = px[t * kChannels], g = px[t * kChannels + 1], bb = px[t * kChannels + 2];
    const float cx = InterpolatedCompanded(table, XyzSum(0, r, g, bb));
    const float cy = InterpolatedCompanded(table, XyzSum(1, r, g, bb));
    const float cz = InterpolatedCompanded(table, XyzSum(2, r, g, bb));
    l[t] = LabL(cy);
    a[t] = LabA(cx, cy);
    b[t] = LabB(cy, cz);
  }
}

// The Lab rows r - 1 .. r + 1 of the three candidates: lab[candidate][component][row].
// The nine Lab rows of one image row (candidate by candidate, L, a and b) lie kRowLanes apart
// from the first, so that a loop over three image rows holds three pointers, not 27.
// The AVX-512 counts take the distances up from the last row's distances down where that row was
// counted just before (`up`, null otherwise), and leave their own in `down`.
struct LabRows {
  const LabValue* row[3];
  const Lane* up;
  Lane* down;
};
LAB_INLINE const LabValue* LabOf(const LabValue* row, int d, int component) {
  return row + (d * 3 + component) * kRowLanes;
}

// The distances to one neighbour: lightness, and the squared colour distance. Squares of 16-bit
// differences fit 32 bits; their sum saturates. The horizontal and vertical candidates' colour
// distances stay below 2^32 (their Lab comes from table entries between 16 / 116 and 1), so a
// saturated distance of the third candidate compares as its exact value would.
LAB_INLINE void Distances(int32_t l, int32_t a, int32_t b, int32_t ql, int32_t qa, int32_t qb, int32_t& ld,
                          uint32_t& ab) {
  ld = l > ql ? l - ql : ql - l;
  const uint32_t da = static_cast<uint32_t>(a - qa), db = static_cast<uint32_t>(b - qb);
  const uint32_t aa = da * da, sum = aa + db * db;
  ab = sum < aa ? 0xFFFFFFFFu : sum;
}

// The three candidates' counts of a pixel (each at most 4) in one lane, a byte each: sums of nine
// such lanes keep to their bytes.
constexpr int kCountBits = 8;

LAB_INLINE void CounterLanes(const LabRows& rows, int32_t t0, int32_t t1, Lane* __restrict counts) {
  const LabRows s = rows;
  for (int32_t t = t0; t < t1; ++t) {
    int32_t ld[3][4];
    uint32_t ab[3][4];
    for (int d = 0; d < 3; ++d) {
      const LabValue* const L[3] = {LabOf(s.row[0], d, 0), LabOf(s.row[1], d, 0), LabOf(s.row[2], d, 0)};
      const LabValue* const A[3] = {LabOf(s.row[0], d, 1), LabOf(s.row[1], d, 1), LabOf(s.row[2], d, 1)};
      const LabValue* const B[3] = {LabOf(s.row[0], d, 2), LabOf(s.row[1], d, 2), LabOf(s.row[2], d, 2)};
      const int32_t l = L[1][t], a = A[1][t], b = B[1][t];
      // left, right, up, down
      Distances(l, a, b, L[1][t - 1], A[1][t - 1], B[1][t - 1], ld[d][0], ab[d][0]);
      Distances(l, a, b, L[1][t + 1], A[1][t + 1], B[1][t + 1], ld[d][1], ab[d][1]);
      Distances(l, a, b, L[0][t], A[0][t], B[0][t], ld[d][2], ab[d][2]);
      Distances(l, a, b, L[2][t], A[2][t], B[2][t], ld[d][3], ab[d][3]);
    }
    const int32_t leps = std::min(std::max(ld[0][0], ld[0][1]), std::max(ld[1][2], ld[1][3]));
    const uint32_t abeps = std::min(std::max(ab[0][0], ab[0][1]), std::max(ab[1][2], ab[1][3]));
    int32_t count[3];
    for (int d = 0; d < 3; ++d) {
      count[d] = 0;
      for (int i = 0; i < 4; ++i) count[d] += (ld[d][i] <= leps) & (ab[d][i] <= abeps);
    }
    counts[t] = count[0] | count[1] << kCountBits | count[2] << 2 * kCountBits;
  }
}

// The counts of rows r - 1 .. r + 1 and the two candidates' colours of row r.
// The colours are the six rows of image row r, candidate by candidate, kRowLanes apart (ColourOf).
struct ChoiceRows {
  const Lane* count[3];
  const Lane* colours;
};
LAB_INLINE const Lane* ColourOf(const Lane* colours, int d, int ch) { return colours + (d * 3 + ch) * kRowLanes; }

// Each pixel the mean of the candidates of the most homogeneous neighbourhood, into `chosen`. The
// sums of at most three 16-bit values divide exactly in single precision: a fraction of a third
// lies farther from the next integer than the quotient's error (below 2^18 x 2^-24).
LAB_INLINE int32_t Mean(int32_t a, int32_t b, int32_t c, float n) {
  return static_cast<int32_t>(static_cast<float>(a + b + c) / n);
}

// Into the three rows from `chosen` on, kRowLanes apart.
LAB_INLINE void ChoiceLanes(const ChoiceRows& rows, int32_t t0, int32_t t1, const uint16_t* __restrict px,
                            Lane* __restrict chosen) {
  const ChoiceRows s = rows;
  const Lane *const r0 = ColourOf(s.colours, 0, 0), *const g0 = ColourOf(s.colours, 0, 1),
                    *const b0 = ColourOf(s.colours, 0, 2);
  const Lane *const r1 = ColourOf(s.colours, 1, 0), *const g1 = ColourOf(s.colours, 1, 1),
                    *const b1 = ColourOf(s.colours, 1, 2);
  for (int32_t t = t0; t < t1; ++t) {
    int32_t sums = 0;
    for (int y = 0; y < 3; ++y) sums += s.count[y][t - 1] + s.count[y][t] + s.count[y][t + 1];
    constexpr int32_t kByte = (1 << kCountBits) - 1;
    const int32_t hom[3] = {sums & kByte, (sums >> kCountBits) & kByte, sums >> 2 * kCountBits};
    const int32_t best = std::max(hom[0], std::max(hom[1], hom[2]));
    const int32_t m0 = hom[0] == best ? -1 : 0, m1 = hom[1] == best ? -1 : 0, m2 = hom[2] == best ? -1 : 0;
    const float n = static_cast<float>(-(m0 + m1 + m2));
    chosen[t] = Mean(r0[t] & m0, r1[t] & m1, px[t * kChannels] & m2, n);
    chosen[kRowLanes + t] = Mean(g0[t] & m0, g1[t] & m1, px[t * kChannels + 1] & m2, n);
    chosen[2 * kRowLanes + t] = Mean(b0[t] & m0, b1[t] & m1, px[t * kChannels + 2] & m2, n);
  }
}

LAB_INLINE void PutLanes(const Lane* __restrict chosen, int32_t t0, int32_t t1, uint16_t* __restrict px) {
  for (int32_t t = t0; t < t1; ++t) {
    px[t * kChannels] = static_cast<uint16_t>(chosen[t]);
    px[t * kChannels + 1] = static_cast<uint16_t>(chosen[kRowLanes + t]);
    px[t * kChannels + 2] = static_cast<uint16_t>(chosen[2 * kRowLanes + t]);
  }
}

struct Kernels {
  void (*horizontalGreen)(const uint16_t*, int32_t, int32_t, Lane*);
  void (*verticalGreen)(const FiveRows&, int32_t, int32_t, Lane*);
  void (*candidates[2])(const CandidateRows&, int32_t, int32_t, Lane*, LabValue*);  // [red row]
  void (*interpolated)(const uint16_t*, const float*, int32_t, int32_t, LabValue*, LabValue*, LabValue*);
  void (*counters)(const LabRows&, int32_t, int32_t, Lane*);
  void (*choice)(const ChoiceRows&, int32_t, int32_t, const uint16_t*, Lane*);
  void (*put)(const Lane*, int32_t, int32_t, uint16_t*);
  // Both directions' candidates in one, in place of candidates; null where they run.
  void (*bothCandidates)(const CandidateRows (&)[2], bool, int32_t, int32_t, Lane* const[2], LabValue* const[2]);
  // The choice written straight into the image row, in place of choice and put; null where they run.
  void (*chooseInPlace)(const ChoiceRows&, int32_t, int32_t, uint16_t*);
};

// One build of every row loop.
#define HOMOGENEITY_BUILD(Name, Target, LabTarget)                                                                    \
  Target void HorizontalGreen##Name(const uint16_t* x, int32_t t0, int32_t t1, Lane* out) {                           \
    HorizontalGreenLanes(x, t0, t1, out);                                                                             \
  }                                                                                                                   \
  Target void VerticalGreen##Name(const FiveRows& s, int32_t t0, int32_t t1, Lane* out) {                             \
    VerticalGreenLanes(s, t0, t1, out);                                                                               \
  }                                                                                                                   \
  template <bool RedRow>                                                                                              \
  LabTarget void Candidates##Name(const CandidateRows& s, int32_t t0, int32_t t1, Lane* colours, LabValue* lab) {    \
    CandidateLanes<RedRow>(s, t0, t1, colours, lab);                                                                  \
  }                                                                                                                   \
  LabTarget void Interpolated##Name(const uint16_t* px, const float* table, int32_t t0, int32_t t1, LabValue* l,      \
                                    LabValue* a, LabValue* b) {                                                       \
    InterpolatedLanes(px, table, t0, t1, l, a, b);                                                                    \
  }                                                                                                                   \
  Target void Counters##Name(const LabRows& s, int32_t t0, int32_t t1, Lane* counts) {                                \
    CounterLanes(s, t0, t1, counts);                                                                                  \
  }                                                                                                                   \
  Target void Choice##Name(const ChoiceRows& s, int32_t t0, int32_t t1, const uint16_t* px, Lane* chosen) {         \
    ChoiceLanes(s, t0, t1, px, chosen);                                                                               \
  }                                                                                                                   \
  Target void Put##Name(const Lane* chosen, int32_t t0, int32_t t1, uint16_t* px) { PutLanes(chosen, t0, t1, px); }   \
  const Kernels k##Name = {                                                                                           \
      HorizontalGreen##Name, VerticalGreen##Name, {Candidates##Name<false>, Candidates##Name<true>},                  \
      Interpolated##Name,    Counters##Name,      Choice##Name,                                                       \
      Put##Name,             nullptr,             nullptr};

// GCC's generic tuning loads a vector's table entries one by one; the tuning of processors with
// these instructions gathers them (and is slower for the other loops).
#define HOMOGENEITY_AVX2 "avx2"
#define HOMOGENEITY_AVX512 "avx2,avx512f,avx512bw,avx512vl"
#if defined(__clang__)
#define HOMOGENEITY_GATHER_AVX2 HOMOGENEITY_AVX2
#define HOMOGENEITY_GATHER_AVX512 HOMOGENEITY_AVX512
#else
#define HOMOGENEITY_GATHER_AVX2 "avx2,tune=skylake"
#define HOMOGENEITY_GATHER_AVX512 "avx2,avx512f,avx512bw,avx512vl,tune=icelake-server,prefer-vector-width=512"
#endif
HOMOGENEITY_BUILD(Baseline, , )
HOMOGENEITY_BUILD(Avx2, __attribute__((target(HOMOGENEITY_AVX2))), __attribute__((target(HOMOGENEITY_GATHER_AVX2))))
HOMOGENEITY_BUILD(Avx512, __attribute__((target(HOMOGENEITY_AVX512))),
                  __attribute__((target(HOMOGENEITY_GATHER_AVX512))))
#undef HOMOGENEITY_GATHER_AVX2
#undef HOMOGENEITY_GATHER_AVX512
#undef HOMOGENEITY_AVX2
#undef HOMOGENEITY_AVX512
#undef HOMOGENEITY_BUILD

void BothCandidatesAvx512(const CandidateRows (&s)[2], bool redRow, int32_t t0, int32_t t1, Lane* const colours[2],
                          LabValue* const lab[2]) {
  const Lane* const green[2][3] = {{s[0].g[0], s[0].g[1], s[0].g[2]}, {s[1].g[0], s[1].g[1], s[1].g[2]}};
  CandidateLabAvx512(s[0].x, green, s[0].greenParity, redRow, s[0].table, kRowLanes, t0, t1, colours, lab);
}

void CountsAvx512(const LabRows& s, int32_t t0, int32_t t1, Lane* counts) {
  HomogeneityCountsAvx512(s.row, kRowLanes, t0, t1, counts, s.up, s.down);
}

void ChooseInPlaceAvx512(const ChoiceRows& s, int32_t t0, int32_t t1, uint16_t* px) {
  HomogeneityChoiceAvx512(s.count, s.colours, kRowLanes, t0, t1, px);
}

// The AVX-512 build with its candidates, Lab, counts and choice written out in registers.
const Kernels kAvx512Registers = [] {
  Kernels k = kAvx512;
  k.bothCandidates = BothCandidatesAvx512;
  k.interpolated = InterpolatedLabAvx512;
  k.counters = CountsAvx512;
  k.chooseInPlace = ChooseInPlaceAvx512;
  return k;
}();

const Kernels& BestKernels() {
  switch (fourchannel::BestLaneBuild()) {
    case LaneBuild::kAvx512:
      return kAvx512Registers;
    case LaneBuild::kAvx2:
      return kAvx2;
    default:
      return kBaseline;
  }
}

// The rings of one tile's rows, each row kTile values from the tile's first column.
class TileRows {
 public:
  explicit TileRows(uint8_t* scratch) {
    auto* p = reinterpret_cast<Lane*>(scratch);
    for (auto& d : green_)
      for (auto& r : d) r = p, p += kRowLanes;
    for (int slot = 0; slot < kRing; ++slot)
      for (auto& d : colour_)
        for (auto& ch : d) ch[slot] = p, p += kRowLanes;
    for (auto& r : count_) r = p, p += kRowLanes;
    chosen_ = p, p += 3 * kRowLanes;
    down_ = p, p += 3 * 2 * kRowLanes;
    auto* q = reinterpret_cast<LabValue*>(p);
    for (int slot = 0; slot < kRing; ++slot)
      for (auto& d : lab_)
        for (auto& ch : d) ch[slot] = q, q += kRowLanes;
  }
  Lane* Green(int d, int32_t r) const { return green_[d][r & (kRing - 1)]; }
  Lane* Colour(int d, int ch, int32_t r) const { return colour_[d][ch][r & (kRing - 1)]; }
  LabValue* Lab(int d, int component, int32_t r) const { return lab_[d][component][r & (kRing - 1)]; }
  // Where the Lab rows of image row r begin (LabOf finds each).
  const LabValue* LabRow(int32_t r) const { return Lab(0, 0, r); }
  Lane* Count(int32_t r) const { return count_[r & (kRing - 1)]; }
  // Where the colour rows of image row r begin (ColourOf finds each).
  const Lane* Colours(int32_t r) const { return Colour(0, 0, r); }
  Lane* Chosen() const { return chosen_; }
  // The candidates' distances from the row counted last to the row below (lightness and colour,
  // candidate by candidate, kRowLanes apart): the next row's distances up, each lane of which the
  // counts read before they write the lane's distances down.
  Lane* Down() const { return down_; }

 private:
  Lane* green_[2][kRing];
  Lane* colour_[2][3][kRing];
  LabValue* lab_[3][3][kRing];
  Lane* count_[kRing];
  Lane* chosen_;  // three rows, kRowLanes apart
  Lane* down_;
};
static_assert(kChoiceScratchBytes == (size_t(kRing) * (2 + 6 + 1) + 3 + 6) * kRowLanes * sizeof(Lane) +
                                         size_t(kRing) * 9 * kRowLanes * sizeof(LabValue),
              "working rows of the row form");

class TileWalk {
 public:
  // Row r of the image is row r % imageRows of `image`.
  TileWalk(const uint16_t* plane, uint16_t* image, int32_t imageRows, int32_t width, int32_t height, uint32_t word,
           uint8_t* scratch, const Kernels& k)
      : x_(plane), img_(image), imageRows_(imageRows), w_(width), h_(height), word_(word), rows_(scratch), k_(k),
        table_(CompandingTable()) {}

  void Run(int32_t top, int32_t left) {
    left_ = left;
    for (int32_t s = top; s <= LastRow(top); ++s) Step(top, s);
  }

  void SetLeft(int32_t left) { left_ = left; }
  int32_t LastRow(int32_t top) const { return std::min(top + kTile - 1, h_ - 1); }

  // Row s of the tile at `top`: the per-pixel form's ranges are green candidates on rows top .. top +
  // 255, colour candidates and Lab one row and column inside, counts two, the choice three; none on
  // the frame's outer rings. It reads image row s - 1 and writes row s - 3.
  void Step(int32_t top, int32_t s) {
    GreenRows(s);
    if (s - 1 >= top + 1 && s - 1 <= std::min(top + kTile - 2, h_ - 2)) CandidateRow(s - 1);
    if (s - 2 >= top + 2 && s - 2 <= std::min(top + kTile - 3, h_ - 3)) CounterRow(s - 2);
    if (s - 3 >= top + 3 && s - 3 <= std::min(top + kTile - 4, h_ - 4)) ChoiceRow(s - 3);
  }

 private:
  const uint16_t* X(int32_t r) const { return x_ + static_cast<size_t>(r) * w_ + left_; }
  uint16_t* I(int32_t r) const {
    return img_ + (static_cast<size_t>(r % imageRows_) * w_ + left_) * kChannels;
  }
  // Lanes t0 .. t1 - 1 of the tile's columns within frame columns first .. w - 1 - fromRight.
  int32_t Begin(int32_t t, int32_t first) const { return std::max(t, first - left_); }
  int32_t End(int32_t t, int32_t fromRight) const { return std::min(t, w_ - fromRight - left_); }
  // The end of a run from t0 over whole blocks past t1, where its reads stay within the plane up to
  // row `planeRow` and the image row `imageRow`: the lanes past t1 give values no valid lane reads.
  // Elsewhere the run ends at t1.
  int32_t RunEnd(int32_t t0, int32_t t1, int32_t planeRow, int32_t imageRow) const {
    const int32_t end = t0 + ((t1 - t0 + kRunBlock - 1) & ~(kRunBlock - 1));
    const int64_t planeLimit = int64_t(w_) * (h_ - planeRow) - left_ - 1;
    const int64_t imageLimit = int64_t(w_) * (imageRows_ - imageRow % imageRows_) - left_;
    return end <= planeLimit && end <= imageLimit ? end : t1;
  }

  static void ZeroLanes(Lane* row, int32_t t0, int32_t t1) {
    if (t1 > t0) std::memset(row + t0, 0, static_cast<size_t>(t1 - t0) * sizeof(Lane));
  }

  // Green candidates where the per-pixel form makes them, zero elsewhere (where it leaves them so):
  // each lane written once.
  void GreenRows(int32_t r) {
    Lane* along = rows_.Green(0, r);
    Lane* across = rows_.Green(1, r);
    const int32_t t0 = Begin(0, 2), t1 = End(kTile, 2);
    if (t1 > t0) {
      ZeroLanes(along, 0, t0);
      k_.horizontalGreen(X(r), t0, t1, along);
      ZeroLanes(along, t1, kTile);
    } else {
      ZeroLanes(along, 0, kTile);
    }
    const int32_t v1 = End(kTile, 0);
    if (r >= 2 && r <= h_ - 3 && v1 > 0) {
      const FiveRows s = {{X(r - 2), X(r - 1), X(r), X(r + 1), X(r + 2)}};
      k_.verticalGreen(s, 0, v1, across);
      ZeroLanes(across, v1, kTile);
    } else {
      ZeroLanes(across, 0, kTile);
    }
  }

  void CandidateRow(int32_t r) {
    const int32_t t0 = 1, t1 = RunEnd(t0, End(kTile - 1, 1), r + 1, r);
    if (t1 <= t0) return;
    const int greenColumn = fourchannel::ColourOf(word_, r, 0) == 1 ? 0 : 1;
    const bool redRow = fourchannel::ColourOf(word_, r, greenColumn ^ 1) == 0;
    CandidateRows s[2];
    Lane* colours[2];
    LabValue* lab[2];
    for (int d = 0; d < 2; ++d) {
      s[d] = {{X(r - 1), X(r), X(r + 1)},
              {rows_.Green(d, r - 1), rows_.Green(d, r), rows_.Green(d, r + 1)},
              (greenColumn ^ left_) & 1,
              table_};
      colours[d] = rows_.Colour(d, 0, r), lab[d] = rows_.Lab(d, 0, r);
    }
    if (k_.bothCandidates) {
      k_.bothCandidates(s, redRow, t0, t1, colours, lab);
    } else {
      for (int d = 0; d < 2; ++d) k_.candidates[redRow](s[d], t0, t1, colours[d], lab[d]);
    }
    k_.interpolated(I(r), table_, t0, t1, rows_.Lab(2, 0, r), rows_.Lab(2, 1, r), rows_.Lab(2, 2, r));
  }

  void CounterRow(int32_t r) {
    const int32_t t0 = 2, t1 = End(kTile - 2, 2);
    if (t1 <= t0) return;
    const int32_t end = t0 + ((t1 - t0 + kRunBlock - 1) & ~(kRunBlock - 1));
    // Each tile counts its rows in order from the top of its band.
    const Lane* up = countedRow_ == r - 1 ? rows_.Down() : nullptr;
    const LabRows s = {{rows_.LabRow(r - 1), rows_.LabRow(r), rows_.LabRow(r + 1)}, up, rows_.Down()};
    k_.counters(s, t0, end, rows_.Count(r));
    countedRow_ = r;
  }

  void ChoiceRow(int32_t r) {
    const int32_t t0 = 3, t1 = End(kTile - 3, 3);
    if (t1 <= t0) return;
    const ChoiceRows s = {{rows_.Count(r - 1), rows_.Count(r), rows_.Count(r + 1)}, rows_.Colours(r)};
    if (k_.chooseInPlace) return k_.chooseInPlace(s, t0, t1, I(r));
    k_.choice(s, t0, RunEnd(t0, t1, 0, r), I(r), rows_.Chosen());
    k_.put(rows_.Chosen(), t0, t1, I(r));
  }

  const uint16_t* x_;
  uint16_t* img_;
  int32_t imageRows_;
  int32_t w_, h_;
  uint32_t word_;
  TileRows rows_;
  const Kernels& k_;
  const float* table_;
  int32_t left_ = 0;
  int32_t countedRow_ = -2;  // the row counted last
};

}  // namespace

const float* CompandingTable() {
  static float table[kTableEntries];
  static const bool built = (BuildCompandingTable(table), true);
  (void)built;
  return table;
}

void ChooseInRows(const uint16_t* plane, uint16_t* image, int32_t width, int32_t height, uint32_t word,
                  uint8_t* scratch) {
  TileWalk walk(plane, image, height, width, height, word, scratch, BestKernels());
  for (int32_t top = 0; top < height; top += kStride)
    for (int32_t left = 0; left < width; left += kStride) walk.Run(top, left);
}

// The tiles of a band run side by side, a row at a time, each two rows behind the one on its left:
// a tile's step s reads image row s - 1, which its left neighbour wrote at its step s + 2, and
// writes row s - 3 after the neighbour read it at its step s - 2. So every tile reads what the tiles
// before it chose and nothing of those after it, as in the tile order. Bands run one after the other.
struct BandedChoice::Walk {
  std::unique_ptr<uint8_t[]> scratch;
  std::vector<TileWalk> tiles;
  int32_t h = 0, top = 0, step = 0;
  int32_t Lag() const { return 2 * (static_cast<int32_t>(tiles.size()) - 1); }
};

namespace {
int32_t BandedTiles(int32_t width) { return (width + kStride - 1) / kStride; }
}  // namespace

int32_t BandedImageRows(int32_t width) { return 2 * (BandedTiles(width) - 1) + 16; }

BandedChoice::BandedChoice(const uint16_t* plane, uint16_t* image, int32_t width, int32_t height, uint32_t word)
    : walk_(new (std::nothrow) Walk) {
  if (!walk_) return;
  const int32_t tiles = BandedTiles(width);
  walk_->scratch.reset(new (std::nothrow) uint8_t[kChoiceScratchBytes * tiles]());
  if (!walk_->scratch) {
    walk_.reset();
    return;
  }
  walk_->h = height;
  walk_->tiles.reserve(tiles);
  const Kernels& kernels = BestKernels();
  for (int32_t j = 0; j < tiles; ++j) {
    walk_->tiles.emplace_back(plane, image, BandedImageRows(width), width, height, word,
                              walk_->scratch.get() + kChoiceScratchBytes * j, kernels);
    walk_->tiles.back().SetLeft(j * kStride);
  }
}

BandedChoice::~BandedChoice() = default;

int32_t BandedChoice::Advance(int32_t complete) {
  Walk& k = *walk_;
  const int32_t tiles = static_cast<int32_t>(k.tiles.size());
  for (; k.top < k.h; k.top += kStride, k.step = k.top) {
    const int32_t last = k.tiles[0].LastRow(k.top);
    for (; k.step <= last + k.Lag(); ++k.step) {
      if (std::min(k.step, last) >= complete) return Final(complete);
      for (int32_t j = 0; j < tiles; ++j) {
        const int32_t s = k.step - 2 * j;
        if (s >= k.top && s <= last) k.tiles[j].Step(k.top, s);
      }
    }
  }
  return Final(complete);
}

int32_t BandedChoice::Final(int32_t complete) const {
  const Walk& k = *walk_;
  if (k.top >= k.h) return complete;
  // Rows before the band's choice rows are final; its choice rows as every tile has passed them.
  const int32_t chosen = std::min(k.top + kStride + 3, k.step - 3 - k.Lag());
  return std::min(complete, std::max(k.top + 3, chosen));
}

}  // namespace homogeneity
