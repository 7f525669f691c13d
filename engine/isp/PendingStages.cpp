// Stages not built yet. Each passes its plane through unchanged until it is built.
#include "engine/isp/IspStages.h"

// Stage 3: not built yet, passes the image through.
void StretchRawLevels(ISPContext&) {}
// Stage 4: not built yet, passes the image through.
void WhiteBalanceRaw(ISPContext&) {}
// Stage 5: not built yet, passes the image through.
void ApplyRec709GammaRaw(ISPContext&) {}
// Stage 44: not built yet, passes the image through.
void SubtractRawBlack(ISPContext&) {}
// Stage 66: not built yet, passes the image through.
void ColourShadingPolynomial(ISPContext&) {}
// Stage 68: not built yet, passes the image through.
void ShadeLensQuadratic(ISPContext&) {}
// Stage 71: not built yet, passes the image through.
void ColourShadingPolynomialLinear(ISPContext&) {}
// Stage 72: not built yet, passes the image through.
void ShadeLensQuadraticLinear(ISPContext&) {}
// Stage 73: not built yet, passes the image through.
void ColourShadingGrid(ISPContext&) {}
// Stage 74: not built yet, passes the image through.
void ShadeLensGrid(ISPContext&) {}
// Stage 77: not built yet, passes the image through.
void ShadeColourGridLinear(ISPContext&) {}
// Stage 80: not built yet, passes the image through.
void ShadeColourGrid(ISPContext&) {}
// Stage 7: not built yet, passes the image through.
void SaturationCurveS0(ISPContext&) {}
// Stage 8: not built yet, passes the image through.
void SaturationMatrix(ISPContext&) {}
// Stage 9: not built yet, passes the image through.
void WhiteBalanceClasses(ISPContext&) {}
// Stage 10: not built yet, passes the image through.
void ApplyRec709Gamma(ISPContext&) {}
// Stage 12: not built yet, passes the image through.
void ChromaSmooth5x5(ISPContext&) {}
// Stage 13: not built yet, passes the image through.
void AutoLevels(ISPContext&) {}
// Stage 14: not built yet, passes the image through.
void ColourMatrix(ISPContext&) {}
// Stage 15: not built yet, passes the image through.
void DynamicRangeExposure(ISPContext&) {}
// Stage 17: not built yet, passes the image through.
void BlackLevelStretch(ISPContext&) {}
// Stage 28: not built yet, passes the image through.
void WhiteBalanceSquared(ISPContext&) {}
// Stage 29: not built yet, passes the image through.
void BlackLevelOffset(ISPContext&) {}
// Stage 42: not built yet, passes the image through.
void BlackLevelMean(ISPContext&) {}
// Stage 43: not built yet, passes the image through.
void AutoLevelsRec709(ISPContext&) {}
// Stage 45: not built yet, passes the image through.
void DynamicRangeZones(ISPContext&) {}
// Stage 46: not built yet, passes the image through.
void WhiteBalanceTracked(ISPContext&) {}
// Stage 49: not built yet, passes the image through.
void AutoAdjust(ISPContext&) {}
// Stage 50: not built yet, passes the image through.
void DynamicRangeLinear(ISPContext&) {}
// Stage 51: not built yet, passes the image through.
void WhiteBalanceWeighted(ISPContext&) {}
// Stage 53: not built yet, passes the image through.
void WhiteBalanceSquareLaw(ISPContext&) {}
// Stage 54: not built yet, passes the image through.
void BlackLevelSquared(ISPContext&) {}
// Stage 55: not built yet, passes the image through.
void DynamicRangeSquared(ISPContext&) {}
// Stage 56: not built yet, passes the image through.
void ColourMatrixSquareLaw(ISPContext&) {}
// Stage 60: not built yet, passes the image through.
void WhiteBalanceCurve(ISPContext&) {}
// Stage 61: not built yet, passes the image through.
void BlackLevelCurve(ISPContext&) {}
// Stage 62: not built yet, passes the image through.
void DynamicRangeCurve(ISPContext&) {}
// Stage 63: not built yet, passes the image through.
void DynamicRangeSquaredMapped(ISPContext&) {}
// Stage 64: not built yet, passes the image through.
void BlackLevelSquaredSubtract(ISPContext&) {}
// Stage 65: not built yet, passes the image through.
void DynamicRangeBlack(ISPContext&) {}
// Stage 67: not built yet, passes the image through.
void ColourMatrixCommon(ISPContext&) {}
