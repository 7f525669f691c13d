// Colour matrices of the RGB image: the saturation matrix of C0_A alone (stage 8), the colour
// matrix of C1_A..C1_I followed by it (stages 14, 67), and the same on square-law values (56).
#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/common/DemosaicRows.h"
#include "engine/common/Load4Bytes.h"
#include "engine/isp/BgrBytesAvx512.h"
#include "engine/isp/ColourMatrixAuto.h"
#include "engine/isp/IspSettings.h"
#include "engine/isp/IspStages.h"
#include "engine/isp/PixelOps.h"
#include "platform/cpu/CpuLimit.h"

namespace {

// Rows red, green, blue; columns red, green, blue.
struct Matrix3 {
  double m[3][3];
};

const char* const kColourKeys[9] = {"C1_A", "C1_B", "C1_C", "C1_D", "C1_E", "C1_F", "C1_G", "C1_H", "C1_I"};
const double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

Matrix3 SaturationOf(double c) {
  const double f = (1 - c) / 2;
  Matrix3 s;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) s.m[i][j] = i == j ? c : f;
  return s;
}

// P = S x C: the colour matrix first, then the saturation.
Matrix3 CombinedMatrix(bool fromCommon) {
  const Matrix3 s = SaturationOf(ReadStageReal("C0_A", 1.0));
  Matrix3 c;
  for (int i = 0; i < 9; ++i)
    c.m[i / 3][i % 3] = fromCommon ? ReadCommonReal(kColourKeys[i], kIdentity[i]) : ReadStageReal(kColourKeys[i], kIdentity[i]);
  Matrix3 p;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) p.m[i][j] = s.m[i][0] * c.m[0][j] + s.m[i][1] * c.m[1][j] + s.m[i][2] * c.m[2][j];
  return p;
}

// Pixels i .. n - 1 through the matrix, each row's sum from left to right.
void MatrixPixels(uint8_t* px, size_t i, size_t n, const double (*m)[3]) {
  for (px += 3 * i; i < n; ++i, px += 3) {
    const double r = px[2], g = px[1], b = px[0];
    px[2] = QuantiseByte(m[0][0] * r + m[0][1] * g + m[0][2] * b);
    px[1] = QuantiseByte(m[1][0] * r + m[1][1] * g + m[1][2] * b);
    px[0] = QuantiseByte(m[2][0] * r + m[2][1] * g + m[2][2] * b);
  }
}

// The exact byte of output row `row` (0 red, 1 green, 2 blue) of a pixel, as each stage's pixel
// loop makes it: the fast form below falls back on these wherever its float sum cannot decide.
#define MATRIX_AVX512_INLINE __attribute__((target("avx512f,avx512bw,avx512dq,avx512vbmi"), always_inline)) inline
#define MATRIX_AVX512_MEMBER __attribute__((target("avx512f,avx512bw,avx512dq,avx512vbmi"), always_inline))
#define MATRIX_AVX2_MEMBER __attribute__((target("avx2"), always_inline))

// Each has the same sum in eight and in four double lanes (`Sum8`, `Sum4`) for the fast forms;
// `Input8` and `Input4` make the lanes' inputs from their bytes.
struct MatrixRows {
  const double (*m)[3];
  uint8_t operator()(int row, double r, double g, double b) const {
    return QuantiseByte(m[row][0] * r + m[row][1] * g + m[row][2] * b);
  }
#if defined(__x86_64__) || defined(__i386__)
  MATRIX_AVX512_MEMBER __m512d Input8(__m512d v) const { return v; }
  MATRIX_AVX512_MEMBER __m512d Sum8(int row, __m512d r, __m512d g, __m512d b) const {
    return _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(_mm512_set1_pd(m[row][0]), r), _mm512_mul_pd(_mm512_set1_pd(m[row][1]), g)),
                         _mm512_mul_pd(_mm512_set1_pd(m[row][2]), b));
  }
  MATRIX_AVX2_MEMBER __m256d Input4(const uint8_t* four) const { return _mm256_cvtepi32_pd(Load4Bytes(four)); }
  MATRIX_AVX2_MEMBER __m256d Sum4(int row, __m256d r, __m256d g, __m256d b) const {
    const __m256d red = _mm256_mul_pd(_mm256_set1_pd(m[row][0]), r);
    const __m256d green = _mm256_mul_pd(_mm256_set1_pd(m[row][1]), g);
    return _mm256_add_pd(_mm256_add_pd(red, green), _mm256_mul_pd(_mm256_set1_pd(m[row][2]), b));
  }
#endif
};

// Stage 8 sums the pixel's own channel first.
struct SaturationRows {
  double c, f;
  uint8_t operator()(int row, double r, double g, double b) const {
    if (row == 0) return QuantiseByte(c * r + f * g + f * b);
    if (row == 1) return QuantiseByte(c * g + f * r + f * b);
    return QuantiseByte(c * b + f * r + f * g);
  }
#if defined(__x86_64__) || defined(__i386__)
  MATRIX_AVX512_MEMBER __m512d Input8(__m512d v) const { return v; }
  MATRIX_AVX512_MEMBER __m512d Sum8(int row, __m512d r, __m512d g, __m512d b) const {
    const __m512d own = row == 0 ? r : (row == 1 ? g : b);
    const __m512d first = row == 0 ? g : r, second = row == 2 ? g : b;
    const __m512d cv = _mm512_set1_pd(c), fv = _mm512_set1_pd(f);
    return _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(cv, own), _mm512_mul_pd(fv, first)), _mm512_mul_pd(fv, second));
  }
  MATRIX_AVX2_MEMBER __m256d Input4(const uint8_t* four) const { return _mm256_cvtepi32_pd(Load4Bytes(four)); }
  MATRIX_AVX2_MEMBER __m256d Sum4(int row, __m256d r, __m256d g, __m256d b) const {
    const __m256d own = row == 0 ? r : (row == 1 ? g : b);
    const __m256d first = row == 0 ? g : r, second = row == 2 ? g : b;
    const __m256d cv = _mm256_set1_pd(c), fv = _mm256_set1_pd(f);
    return _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(cv, own), _mm256_mul_pd(fv, first)), _mm256_mul_pd(fv, second));
  }
#endif
};

// The square law and its root on whole codes, once per code.
struct SquareLawTables {
  double linear[256];
  uint8_t root[256];
  SquareLawTables() {
    for (int v = 0; v < 256; ++v) {
      const double x = v / 255.0;
      const double l = 255 * (x * x);
      linear[v] = l <= 0 ? 0.0 : (l >= 255 ? 255.0 : l);
      root[v] = QuantiseByte(255 * std::pow(v / 255.0, 0.5));
    }
  }
};

// Its byte is the root's; the fast form looks the root up itself and takes QuantiseByte's value.
struct SquareLawRows {
  const double (*m)[3];
  const SquareLawTables& t;
  uint8_t operator()(int row, double r, double g, double b) const {
    const double lr = t.linear[static_cast<int>(r)], lg = t.linear[static_cast<int>(g)], lb = t.linear[static_cast<int>(b)];
    return t.root[QuantiseByte(m[row][0] * lr + m[row][1] * lg + m[row][2] * lb)];
  }
#if defined(__x86_64__) || defined(__i386__)
  // The table's value: 255 (v / 255)^2, already within 0-255.
  MATRIX_AVX512_MEMBER __m512d Input8(__m512d v) const {
    const __m512d x = _mm512_div_pd(v, _mm512_set1_pd(255.0));
    return _mm512_mul_pd(_mm512_set1_pd(255.0), _mm512_mul_pd(x, x));
  }
  MATRIX_AVX512_MEMBER __m512d Sum8(int row, __m512d r, __m512d g, __m512d b) const {
    return MatrixRows{m}.Sum8(row, r, g, b);
  }
  // The table's values by plain loads, cheaper here than four divisions or a gather.
  MATRIX_AVX2_MEMBER __m256d Input4(const uint8_t* four) const {
    return _mm256_setr_pd(t.linear[four[0]], t.linear[four[1]], t.linear[four[2]], t.linear[four[3]]);
  }
  MATRIX_AVX2_MEMBER __m256d Sum4(int row, __m256d r, __m256d g, __m256d b) const {
    return MatrixRows{m}.Sum4(row, r, g, b);
  }
#endif
};

// The rows over a copy of their matrix in `local`: the pixels' stores might change the matrix
// behind a pointer, as far as the compiler knows, and its coefficients would be loaded again.
MatrixRows OverLocalCopy(const MatrixRows& rows, double (*local)[3]) {
  std::memcpy(local, rows.m, sizeof(double[3][3]));
  return MatrixRows{local};
}
SaturationRows OverLocalCopy(const SaturationRows& rows, double (*)[3]) { return rows; }
SquareLawRows OverLocalCopy(const SquareLawRows& rows, double (*local)[3]) {
  std::memcpy(local, rows.m, sizeof(double[3][3]));
  return SquareLawRows{local, rows.t};
}

#if defined(__x86_64__) || defined(__i386__)
// Sixteen pixels at a time while they fit, four doubles a lane set, with the same products and
// sums as the pixel loop; the square law's root looked up byte by byte (`root`, or none).
// Returns the first pixel left.
template <typename Exact>
__attribute__((target("avx2"))) size_t MatrixAvx2(uint8_t* px, size_t n, const Exact& rows, const uint8_t* root) {
  double local[3][3];
  const Exact exact = OverLocalCopy(rows, local);
  size_t i = 0;
  const __m256d zero = _mm256_setzero_pd(), top = _mm256_set1_pd(255);
  for (; i + 16 <= n; i += 16) {
    uint8_t* q = px + 3 * i;
    alignas(16) uint8_t bytes[3][16];  // b, g, r
    __m128i b, g, r;
    LoadBgr16(q, b, g, r);
    _mm_store_si128(reinterpret_cast<__m128i*>(bytes[0]), b);
    _mm_store_si128(reinterpret_cast<__m128i*>(bytes[1]), g);
    _mm_store_si128(reinterpret_cast<__m128i*>(bytes[2]), r);
    __m128i quarters[3][4];
    for (int k = 0; k < 4; ++k) {
      const __m256d bd = exact.Input4(bytes[0] + 4 * k);
      const __m256d gd = exact.Input4(bytes[1] + 4 * k);
      const __m256d rd = exact.Input4(bytes[2] + 4 * k);
      // max(NaN, 0) is 0, as QuantiseByte gives.
      for (int row = 0; row < 3; ++row)
        quarters[row][k] = _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(exact.Sum4(row, rd, gd, bd), zero), top));
    }
    __m128i result[3];
    for (int row = 0; row < 3; ++row)
      result[row] = _mm_packus_epi16(_mm_packs_epi32(quarters[row][0], quarters[row][1]),
                                     _mm_packs_epi32(quarters[row][2], quarters[row][3]));
    if (root != nullptr) {
      // Through a local copy: looked up in place, each byte would wait on the store before it.
      alignas(16) uint8_t rows[3][16];
      for (int row = 0; row < 3; ++row) _mm_store_si128(reinterpret_cast<__m128i*>(rows[row]), result[row]);
      for (auto& row : rows)
        for (uint8_t& v : row) v = root[v];
      for (int row = 0; row < 3; ++row) result[row] = _mm_load_si128(reinterpret_cast<const __m128i*>(rows[row]));
    }
    StoreBgr16(q, result[2], result[1], result[0]);
  }
  return i;
}
#endif

// How far the float sums of the fast form may lie from the exact ones: a few float roundings of
// the largest row's absolute sum at full scale, with room to spare; 0 when a matrix is out of its
// reach (not finite, or so large that little could be decided).
double FloatSumReach(const double (*m)[3]) {
  double most = 0;
  for (int row = 0; row < 3; ++row) {
    const double sum = (std::fabs(m[row][0]) + std::fabs(m[row][1]) + std::fabs(m[row][2])) * 255;
    if (!(sum < 1e4)) return 0;
    most = sum > most ? sum : most;
  }
  return std::ldexp(most, -19) + 1e-6;
}

#if defined(__x86_64__) || defined(__i386__)
// GCC 12 takes the undefined start values inside the AVX-512 intrinsics for uninitialised reads.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

// The exact sums' inputs: each byte zero-extended straight into a 64-bit lane by a byte
// permute and converted there, which runs at twice the rate of a widening conversion; the sums'
// floors come back without one either: rounded down onto 1.5 * 2^52, a sum's floor is the low
// half of its pattern. The floor and the truncation differ only below 0, where both end as 0.
constexpr double kFloorBias = 6755399441055744.0;  // 1.5 * 2^52

// Byte picks for eight 64-bit lanes: lane i of half h of quarter k, channel c, is a byte of the
// interleaved pixels themselves, picked from the 128 bytes that start at vector `window` of the
// block's three. In the double form's order lane i is pixel 16 (2 h + i / 4) + 4 k + i % 4 of the
// 64, so that the halves' floors make the quarters of WidenQuarters512's order, and half h comes
// from window h; in the float form's (LoadQuarters) it is pixel 16 k + 8 h + i, and quarters 0
// and 1 come from window 0, 2 and 3 from window 1.
struct HalfPicks {
  uint8_t index[4][2][3][64];
  constexpr explicit HalfPicks(bool inOrder) : index() {
    for (int k = 0; k < 4; ++k)
      for (int h = 0; h < 2; ++h)
        for (int c = 0; c < 3; ++c)
          for (int i = 0; i < 8; ++i) {
            const int pixel = inOrder ? 16 * k + 8 * h + i : 16 * (2 * h + i / 4) + 4 * k + i % 4;
            const int window = inOrder ? k / 2 : h;
            index[k][h][c][8 * i] = static_cast<uint8_t>(3 * pixel + c - 64 * window);
          }
  }
};
inline constexpr HalfPicks kHalfPicks{false}, kInOrderHalfPicks{true};

// Eight bytes as doubles, picked by `pick` from the 128 bytes that start with in[window] (`in`
// holding the 192 bytes of the 64 pixels).
MATRIX_AVX512_INLINE __m512d ExactInput8(const __m512i in[3], int window, const uint8_t* pick) {
  constexpr __mmask64 kLowBytes = 0x0101010101010101ULL;
  const __m512i bytes = _mm512_maskz_permutex2var_epi8(kLowBytes, in[window], _mm512_loadu_si512(pick), in[window + 1]);
  return _mm512_cvtepi64_pd(bytes);
}
// Each lane's floor in the low half of its 64 bits.
MATRIX_AVX512_INLINE __m512d Floor8(__m512d sum) {
  return _mm512_add_round_pd(sum, _mm512_set1_pd(kFloorBias), _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
}
// The low halves of the 64-bit lanes of two floors' vectors: quarter k's 16 lanes.
MATRIX_AVX512_INLINE __m512i JoinFloors(__m512d low, __m512d high) {
  const __m512i lowHalves = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
  return _mm512_permutex2var_epi32(_mm512_castpd_si512(low), lowHalves, _mm512_castpd_si512(high));
}

// The doubtful lanes of `out` from the exact sums of the 64 pixels at q, eight double lanes at a
// time; the saturating packs after them give QuantiseByte's limits. Out of line, so that the
// float form's loop keeps its registers for the common blocks without doubt.
template <typename Exact>
__attribute__((target("avx512f,avx512bw,avx512dq,avx512vbmi"), noinline)) void ExactLanes(
    const uint8_t* q, const __mmask16 doubt[3][4], const Exact& exact, __m512i out[3][4]) {
  const __m512i in[3] = {_mm512_loadu_si512(q), _mm512_loadu_si512(q + 64), _mm512_loadu_si512(q + 128)};
  for (int k = 0; k < 4; ++k) {
    if ((doubt[0][k] | doubt[1][k] | doubt[2][k]) == 0) continue;
    __m512d v[3][2];  // b, g, r; halves 0 and 1
    for (int c = 0; c < 3; ++c)
      for (int h = 0; h < 2; ++h) v[c][h] = exact.Input8(ExactInput8(in, k / 2, kInOrderHalfPicks.index[k][h][c]));
    for (int row = 0; row < 3; ++row) {
      if (doubt[row][k] == 0) continue;
      const __m512i exactLanes = JoinFloors(Floor8(exact.Sum8(row, v[2][0], v[1][0], v[0][0])),
                                            Floor8(exact.Sum8(row, v[2][1], v[1][1], v[0][1])));
      out[row][k] = _mm512_mask_mov_epi32(out[row][k], doubt[row][k], exactLanes);
    }
  }
}

// Quarter k of the float form is pixels 16 k .. 16 k + 15 in order, each byte picked into its
// 32-bit lane straight from the interleaved pixels (quarters 0 and 1 from the first 128 bytes, 2
// and 3 from the last 128); `natural` puts the packed bytes of such quarters back in order.
struct QuarterPicks {
  uint8_t index[4][3][64], natural[64];
  constexpr QuarterPicks() : index(), natural() {
    for (int k = 0; k < 4; ++k)
      for (int c = 0; c < 3; ++c)
        for (int l = 0; l < 16; ++l)
          index[k][c][4 * l] = static_cast<uint8_t>(3 * (16 * k + l) + c - (k >= 2 ? 64 : 0));
    for (int p = 0; p < 64; ++p) natural[p] = static_cast<uint8_t>(16 * (p / 4 % 4) + 4 * (p / 16) + p % 4);
  }
};
inline constexpr QuarterPicks kQuarterPicks{};

// The B, G and R bytes of the 64 pixels at q in the quarters' 32-bit lanes.
MATRIX_AVX512_INLINE void LoadQuarters(const uint8_t* q, __m512i wide[3][4]) {
  const __m512i in[3] = {_mm512_loadu_si512(q), _mm512_loadu_si512(q + 64), _mm512_loadu_si512(q + 128)};
  constexpr __mmask64 kLowBytes = 0x1111111111111111ULL;
  for (int k = 0; k < 4; ++k)
    for (int c = 0; c < 3; ++c) {
      const __m512i pick = _mm512_loadu_si512(kQuarterPicks.index[k][c]);
      wide[c][k] = _mm512_maskz_permutex2var_epi8(kLowBytes, in[k / 2], pick, in[k / 2 + 1]);
    }
}

// 64 pixels at a time while they fit; returns the first pixel left. The rows are summed in float
// (from the square law's values in float when `SquareLaw`); a sum within `reach` of a whole
// number could truncate either way, and its lane is summed again as `exact` sums. Truncation to 32 bits and the
// saturating packs give QuantiseByte's limits (the sums stay far inside the 32-bit range). Lane l
// of quarter k holds pixel 16 k + l. With `Count`, counts the quarters of 16 pixels that were
// summed again in `doubtful`.
template <bool SquareLaw, bool Count, typename Exact>
__attribute__((target("avx512f,avx512bw,avx512dq,avx512vbmi"))) size_t MatrixAvx512(uint8_t* px, size_t n,
                                                                                    const double (*m)[3],
                                                                                    double reach, const uint8_t* root,
                                                                                    const Exact& exact,
                                                                                    size_t& doubtful) {
  // The square law's 1 / 255 goes into the coefficients: the squares of bytes are whole in float.
  __m512 coef[3][3];
  for (int row = 0; row < 3; ++row)
    for (int c = 0; c < 3; ++c)
      coef[row][c] = _mm512_set1_ps(static_cast<float>(SquareLaw ? m[row][c] / 255 : m[row][c]));
  const __m512 near = _mm512_set1_ps(static_cast<float>(reach));
  const __m512 twiceNear = _mm512_set1_ps(static_cast<float>(2 * reach));
  ByteTable512 roots{};
  if (SquareLaw) roots = LoadByteTable512(root);
  const __m512i natural = _mm512_loadu_si512(kQuarterPicks.natural);
  size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    uint8_t* q = px + 3 * i;
    __m512i wide[3][4];  // b, g, r
    LoadQuarters(q, wide);
    __m512i out[3][4];
    __mmask16 doubt[3][4];
    unsigned any = 0;
    for (int k = 0; k < 4; ++k) {
      __m512 v[3];
      for (int c = 0; c < 3; ++c) {
        v[c] = _mm512_cvtepi32_ps(wide[c][k]);
        if (SquareLaw) v[c] = _mm512_mul_ps(v[c], v[c]);
      }
      // The sum lifted by `reach`: it is in doubt where it lies less than twice that above a
      // whole number, and elsewhere truncates as the exact sum.
      for (int row = 0; row < 3; ++row) {
        const __m512 first = _mm512_fmadd_ps(coef[row][0], v[2], near);
        const __m512 sum = _mm512_fmadd_ps(coef[row][2], v[0], _mm512_fmadd_ps(coef[row][1], v[1], first));
        const __m512 above = _mm512_reduce_ps(sum, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
        doubt[row][k] = _mm512_cmp_ps_mask(above, twiceNear, _CMP_LT_OQ);
        any |= doubt[row][k];
        out[row][k] = _mm512_cvttps_epi32(sum);
      }
      if (Count) doubtful += (doubt[0][k] | doubt[1][k] | doubt[2][k]) != 0;
    }
    if (any) ExactLanes(q, doubt, exact, out);
    __m512i result[3];
    for (int row = 0; row < 3; ++row) {
      result[row] = _mm512_permutexvar_epi8(natural, NarrowQuarters512(out[row]));
      if (SquareLaw) result[row] = LookUp512(roots, result[row]);
    }
    StoreBgr64(q, result[2], result[1], result[0]);
  }
  return i;
}


// The exact sums themselves, eight double lanes at a time, 64 pixels a step while they fit;
// returns the first pixel left. Where the matrix puts many exact sums on whole numbers (few
// decimals) nearly every float block has a doubtful lane, and summing once in double is cheaper
// than summing in float and again in double. Same limits as MatrixAvx512.
template <typename Exact>
__attribute__((target("avx512f,avx512bw,avx512dq,avx512vbmi"))) size_t MatrixDoubleAvx512(uint8_t* px, size_t n,
                                                                                          const Exact& rows) {
  double local[3][3];
  const Exact exact = OverLocalCopy(rows, local);
  size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    uint8_t* q = px + 3 * i;
    const __m512i in[3] = {_mm512_loadu_si512(q), _mm512_loadu_si512(q + 64), _mm512_loadu_si512(q + 128)};
    __m512i out[3][4];
    for (int k = 0; k < 4; ++k) {
      __m512d floors[3][2];
      for (int h = 0; h < 2; ++h) {
        __m512d x[3];  // b, g, r
        for (int c = 0; c < 3; ++c) x[c] = ExactInput8(in, h, kHalfPicks.index[k][h][c]);
        for (int row = 0; row < 3; ++row) floors[row][h] = Floor8(exact.Sum8(row, x[2], x[1], x[0]));
      }
      for (int row = 0; row < 3; ++row) out[row][k] = JoinFloors(floors[row][0], floors[row][1]);
    }
    StoreBgr64(q, NarrowQuarters512(out[2]), NarrowQuarters512(out[1]), NarrowQuarters512(out[0]));
  }
  return i;
}
#pragma GCC diagnostic pop
#endif

// The rows' exact bytes for pixels i .. n - 1.
template <typename Exact>
void ExactPixels(uint8_t* px, size_t i, size_t n, const Exact& exact) {
  for (px += 3 * i; i < n; ++i, px += 3) {
    const double r = px[2], g = px[1], b = px[0];
    px[2] = exact(0, r, g, b);
    px[1] = exact(1, r, g, b);
    px[0] = exact(2, r, g, b);
  }
}

// Bytes spread over every code, for a trial of the float form on the matrix where an image is too
// small to lend its own.
constexpr size_t kTrialPixels = 1024, kTrialBlock = 64;
struct SpreadBytes {
  uint8_t bytes[3 * kTrialPixels];
  constexpr SpreadBytes() : bytes() {
    uint32_t x = 12345;
    for (uint8_t& b : bytes) {
      x = x * 1103515245u + 12345u;
      b = static_cast<uint8_t>(x >> 23);
    }
  }
};
inline constexpr SpreadBytes kSpreadBytes{};

// Pixels to try the float form on: blocks of 64 from all over the image, whose colours decide how
// often its sums fall near whole numbers.
void TrialOf(const uint8_t* px, size_t n, uint8_t trial[3 * kTrialPixels]) {
  if (n < kTrialPixels) {
    std::memcpy(trial, kSpreadBytes.bytes, sizeof kSpreadBytes.bytes);
    return;
  }
  constexpr size_t blocks = kTrialPixels / kTrialBlock;
  for (size_t j = 0; j < blocks; ++j) {
    const size_t from = std::min(n / blocks * j, n - kTrialBlock);
    std::memcpy(trial + 3 * kTrialBlock * j, px + 3 * from, 3 * kTrialBlock);
  }
}

// The first pixel the fast forms leave, 0 where none runs. Where the float form would sum
// more than an eighth of its blocks of 16 again (tried on the image's pixels), the double form
// runs instead; not for the square law, whose inputs would take divisions.
template <bool SquareLaw, typename Exact>
size_t MatrixFast(uint8_t* px, size_t n, const double (*m)[3], const uint8_t* root, const Exact& exact) {
#if defined(__x86_64__) || defined(__i386__)
  const double reach = FloatSumReach(m);
  if (reach > 0 && HasAvx512Vbmi() && __builtin_cpu_supports("avx512dq")) {
    size_t doubtful = 0;
    if constexpr (!SquareLaw) {
      uint8_t trial[3 * kTrialPixels];
      TrialOf(px, n, trial);
      const size_t tried = MatrixAvx512<false, true>(trial, kTrialPixels, m, reach, root, exact, doubtful);
      if (doubtful * 8 * 16 > tried) return MatrixDoubleAvx512(px, n, exact);
    }
    return MatrixAvx512<SquareLaw, false>(px, n, m, reach, root, exact, doubtful);
  }
  if (HasAvx2()) return MatrixAvx2(px, n, exact, SquareLaw ? root : nullptr);
#endif
  (void)px, (void)n, (void)m, (void)root, (void)exact;
  return 0;
}

void ApplyMatrix(ISPContext& ctx, const Matrix3& p) {
  if (ctx.Rgb == nullptr) return;
  const size_t n = PixelCount(ctx);
  size_t i = MatrixFast<false>(ctx.Rgb, n, p.m, nullptr, MatrixRows{p.m});
  MatrixPixels(ctx.Rgb, i, n, p.m);
}

}  // namespace

void SaturationMatrix(ISPContext& ctx) {
  const double c = ReadStageReal("C0_A", 1.0);
  const double f = (1 - c) / 2;
  if (ctx.Rgb == nullptr) return;
  const Matrix3 s = SaturationOf(c);
  const SaturationRows exact{c, f};
  const size_t n = PixelCount(ctx);
  ExactPixels(ctx.Rgb, MatrixFast<false>(ctx.Rgb, n, s.m, nullptr, exact), n, exact);
}

void ColourMatrix(ISPContext& ctx) { ApplyMatrix(ctx, CombinedMatrix(false)); }

void ColourMatrixCommon(ISPContext& ctx) { ApplyMatrix(ctx, CombinedMatrix(true)); }

void ColourMatrixAuto(ISPContext& ctx) { ColourMatrix(ctx); }

void ColourMatrixSquareLaw(ISPContext& ctx) {
  const Matrix3 p = CombinedMatrix(false);
  if (ctx.Rgb == nullptr) return;
  static const SquareLawTables tables;  // the same for every call
  const SquareLawRows exact{p.m, tables};
  const size_t n = PixelCount(ctx);
  ExactPixels(ctx.Rgb, MatrixFast<true>(ctx.Rgb, n, p.m, tables.root, exact), n, exact);
}
