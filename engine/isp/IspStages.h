// The stage functions the script runs by code, other than the demosaic (DemosaicStage.h).
// Functions that serve several codes with different settings take the code that runs them.
#pragma once
#include <cstdint>

#include "engine/isp/IspContext.h"

// Raw plane
void BadPixelClamp8(ISPContext& ctx);                 // 1
void FilterRawChoice(ISPContext& ctx);                // 2
void StretchRawLevels(ISPContext& ctx);               // 3
void WhiteBalanceRaw(ISPContext& ctx);                // 4
void ApplyRec709GammaRaw(ISPContext& ctx);            // 5
void SubtractRawBlack(ISPContext& ctx);               // 44
void FilterRawSites(ISPContext& ctx);                 // 47
void BadPixelClamp4(ISPContext& ctx);                 // 52
void ColourShadingPolynomial(ISPContext& ctx);        // 66
// The gain is the surface value at the vertex over the value at the cell, both quantised to bytes
// first. Its square root is used instead when the exposure index exceeds L4_A.
void ShadeLensQuadratic(ISPContext& ctx);             // 68
void ColourShadingPolynomialLinear(ISPContext& ctx);  // 71
// Same surface and gain as stage 68, but the row pass also gets a square table and a square-root
// table, and the exposure threshold is LS_0, default 62.
void ShadeLensQuadraticLinear(ISPContext& ctx);       // 72
void ColourShadingGrid(ISPContext& ctx);              // 73
// Unlike the quadratic stages, an image with fewer columns or rows than the grid is left
// untouched.
void ShadeLensGrid(ISPContext& ctx);                  // 74
void BadPixelMedian(ISPContext& ctx);                 // 75
void ShadeColourGridLinear(ISPContext& ctx);          // 77
// Adds the signed NB0_A through a table, clamping to 0..255: with -16, 10 becomes 0 and 200
// becomes 184. The plane size comes from ctx.Info, so without that record nothing changes.
void OffsetRawLevels(ISPContext& ctx);                // 78
// Shares NB0_A with stage 78, but dark samples move further: an offset of 10 takes 0 to 50 and 200
// only to 206.
void OffsetRawLevelsSquared(ISPContext& ctx);         // 79
void ShadeColourGrid(ISPContext& ctx);                // 80

// Between the planes
void RemosaicRgb(ISPContext& ctx);                    // 16

// Colour plane
void SaturationCurveS0(ISPContext& ctx);              // 7
void SaturationMatrix(ISPContext& ctx);               // 8
void WhiteBalanceClasses(ISPContext& ctx);            // 9
// Reads no settings; one table serves all three channels.
void ApplyRec709Gamma(ISPContext& ctx);               // 10
void EnhanceEdgesE0(ISPContext& ctx);                 // 11
void ChromaSmooth5x5(ISPContext& ctx);                // 12
// D0_A and D0_B are the shares of pixels passed over at the dark and bright ends. With levels 20
// and 220, byte 120 gives 100 x 255 / 200 = 127 in integers, then 127 x 1.1 + 0.5 = 140.2 before
// quantising.
void AutoLevels(ISPContext& ctx);                     // 13
void ColourMatrix(ISPContext& ctx);                   // 14
void DynamicRangeExposure(ISPContext& ctx);           // 15
void BlackLevelStretch(ISPContext& ctx);              // 17
void RangeFilterD1(ISPContext& ctx, int code);        // 18, 19, 20, 30, 31, 32
void RangeFilterD2(ISPContext& ctx, int code);        // 21, 22, 33, 34, 35, 36
// Reads from a copy, so filtered rows never feed the next one; the outermost pixels keep their
// values. A lone 255 on black becomes 4 x 255 >> 4 = 63.
void SmoothBinomial3x3(ISPContext& ctx);              // 23
void PatchFilterD2(ISPContext& ctx, int code);        // 24, 25
void PatchFilterD1(ISPContext& ctx, int code);        // 26, 27
void WhiteBalanceSquared(ISPContext& ctx);            // 28
void BlackLevelOffset(ISPContext& ctx);               // 29
void RangeFilterD1D2(ISPContext& ctx, int code);      // 37-41, 48
void BlackLevelMean(ISPContext& ctx);                 // 42
void AutoLevelsRec709(ISPContext& ctx);               // 43
void DynamicRangeZones(ISPContext& ctx);              // 45
void WhiteBalanceTracked(ISPContext& ctx);            // 46
void AutoAdjust(ISPContext& ctx);                     // 49
void DynamicRangeLinear(ISPContext& ctx);             // 50
void WhiteBalanceWeighted(ISPContext& ctx);           // 51
void WhiteBalanceSquareLaw(ISPContext& ctx);          // 53
void BlackLevelSquared(ISPContext& ctx);              // 54
void DynamicRangeSquared(ISPContext& ctx);            // 55
void ColourMatrixSquareLaw(ISPContext& ctx);          // 56
void EnhanceEdgesE0Q(ISPContext& ctx, int quality);   // 57
void DirectionalSmoothH0(ISPContext& ctx, int quality);  // 58
void DirectionalSmoothWide(ISPContext& ctx);          // 59
void WhiteBalanceCurve(ISPContext& ctx);              // 60
void BlackLevelCurve(ISPContext& ctx);                // 61
void DynamicRangeCurve(ISPContext& ctx);              // 62
void DynamicRangeSquaredMapped(ISPContext& ctx);      // 63
void BlackLevelSquaredSubtract(ISPContext& ctx);      // 64
void DynamicRangeBlack(ISPContext& ctx);              // 65
void ColourMatrixCommon(ISPContext& ctx);             // 67
void RepairBorder4(ISPContext& ctx);                  // 69
void RepairBorder2(ISPContext& ctx);                  // 70
void DirectionalSmoothH1(ISPContext& ctx, int quality);  // 76
