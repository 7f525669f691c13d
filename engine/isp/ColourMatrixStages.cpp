// Colour matrices of the RGB image: the saturation matrix of C0_A alone (stage 8), the colour
// matrix of C1_A..C1_I followed by it (stages 14, 67), and the same on square-law values (56).
#include <immintrin.h>

#include <cmath>

#include "engine/common/DemosaicRows.h"
#include "engine/common/Load4Bytes.h"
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

#if defined(__x86_64__) || defined(__i386__)
// Sixteen pixels at a time while they fit, four doubles a lane set, with the same products and
// sums as the pixel loop; returns the first pixel left.
__attribute__((target("avx2"))) size_t MatrixAvx2(uint8_t* px, size_t n, const double (*m)[3]) {
  size_t i = 0;
  __m256d rows[3][3];
  for (int row = 0; row < 3; ++row)
    for (int c = 0; c < 3; ++c) rows[row][c] = _mm256_set1_pd(m[row][c]);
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
      const __m256d bd = _mm256_cvtepi32_pd(Load4Bytes(bytes[0] + 4 * k));
      const __m256d gd = _mm256_cvtepi32_pd(Load4Bytes(bytes[1] + 4 * k));
      const __m256d rd = _mm256_cvtepi32_pd(Load4Bytes(bytes[2] + 4 * k));
      for (int row = 0; row < 3; ++row) {
        const __m256d sum = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(rows[row][0], rd), _mm256_mul_pd(rows[row][1], gd)),
                                          _mm256_mul_pd(rows[row][2], bd));
        // max(NaN, 0) is 0, as QuantiseByte gives.
        quarters[row][k] = _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(sum, zero), top));
      }
    }
    __m128i result[3];
    for (int row = 0; row < 3; ++row)
      result[row] = _mm_packus_epi16(_mm_packs_epi32(quarters[row][0], quarters[row][1]),
                                     _mm_packs_epi32(quarters[row][2], quarters[row][3]));
    StoreBgr16(q, result[2], result[1], result[0]);
  }
  return i;
}
#endif

void ApplyMatrix(ISPContext& ctx, const Matrix3& p) {
  if (ctx.Rgb == nullptr) return;
  const size_t n = PixelCount(ctx);
  size_t i = 0;
#if defined(__x86_64__) || defined(__i386__)
  if (HasAvx2()) i = MatrixAvx2(ctx.Rgb, n, p.m);
#endif
  MatrixPixels(ctx.Rgb, i, n, p.m);
}

}  // namespace

void SaturationMatrix(ISPContext& ctx) {
  const double c = ReadStageReal("C0_A", 1.0);
  const double f = (1 - c) / 2;
  if (ctx.Rgb == nullptr) return;
  uint8_t* px = ctx.Rgb;
  const size_t n = PixelCount(ctx);
  for (size_t i = 0; i < n; ++i, px += 3) {
    const double r = px[2], g = px[1], b = px[0];
    px[2] = QuantiseByte(c * r + f * g + f * b);
    px[1] = QuantiseByte(c * g + f * r + f * b);
    px[0] = QuantiseByte(c * b + f * r + f * g);
  }
}

void ColourMatrix(ISPContext& ctx) { ApplyMatrix(ctx, CombinedMatrix(false)); }

void ColourMatrixCommon(ISPContext& ctx) { ApplyMatrix(ctx, CombinedMatrix(true)); }

void ColourMatrixAuto(ISPContext& ctx) { ColourMatrix(ctx); }

void ColourMatrixSquareLaw(ISPContext& ctx) {
  const Matrix3 p = CombinedMatrix(false);
  if (ctx.Rgb == nullptr) return;
  // The square law and its root on whole codes, once per code.
  double linear[256];
  uint8_t root[256];
  for (int v = 0; v < 256; ++v) {
    const double x = v / 255.0;
    const double l = 255 * (x * x);
    linear[v] = l <= 0 ? 0.0 : (l >= 255 ? 255.0 : l);
    root[v] = QuantiseByte(255 * std::pow(v / 255.0, 0.5));
  }
  const double (*m)[3] = p.m;
  uint8_t* px = ctx.Rgb;
  const size_t n = PixelCount(ctx);
  for (size_t i = 0; i < n; ++i, px += 3) {
    const double r = linear[px[2]], g = linear[px[1]], b = linear[px[0]];
    px[2] = root[QuantiseByte(m[0][0] * r + m[0][1] * g + m[0][2] * b)];
    px[1] = root[QuantiseByte(m[1][0] * r + m[1][1] * g + m[1][2] * b)];
    px[0] = root[QuantiseByte(m[2][0] * r + m[2][1] * g + m[2][2] * b)];
  }
}
