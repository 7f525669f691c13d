// Colour matrices of the RGB image: the saturation matrix of C0_A alone (stage 8), the colour
// matrix of C1_A..C1_I followed by it (stages 14, 67), and the same on square-law values (56).
#include <cmath>

#include "engine/isp/ColourMatrixAuto.h"
#include "engine/isp/IspSettings.h"
#include "engine/isp/IspStages.h"
#include "engine/isp/PixelOps.h"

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

void ApplyMatrix(ISPContext& ctx, const Matrix3& p) {
  if (ctx.Rgb == nullptr) return;
  const double (*m)[3] = p.m;
  uint8_t* px = ctx.Rgb;
  const size_t n = PixelCount(ctx);
  for (size_t i = 0; i < n; ++i, px += 3) {
    const double r = px[2], g = px[1], b = px[0];
    px[2] = QuantiseByte(m[0][0] * r + m[0][1] * g + m[0][2] * b);
    px[1] = QuantiseByte(m[1][0] * r + m[1][1] * g + m[1][2] * b);
    px[0] = QuantiseByte(m[2][0] * r + m[2][1] * g + m[2][2] * b);
  }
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
