// Colour steps of the image after demosaic: saturation in a colour space or through a matrix,
// the channel gains with the tone curve, and the highlight and shadow colour.
#pragma once
#include "engine/ip/IPContext.h"

void AdjustSaturation(IPContext& ctx);
// The same by the per-pixel forms alone: what the lane forms are held to.
void AdjustSaturationReference(IPContext& ctx);
void GainAndToneCurveRgb(IPContext& ctx);
void HighlightShadowColour(IPContext& ctx);

// A 3 x 3 matrix, rows = output R, G, B, columns = input R, G, B.
struct ColourMatrix {
  double m[3][3];
};
// C00..C22 of the sensor section, the diagonal defaulting to 1 and the rest to 0.
ColourMatrix ReadColourMatrix(const IPContext& ctx);
// The integer-table matrix of the saturation step; keepSum rescales each pixel to its old R + G + B.
void ApplyMatrixTables(IPContext& ctx, const ColourMatrix& matrix, bool keepSum);
// The same through the tables, pixel by pixel: what the fast forms are held to.
void ApplyMatrixTablesReference(IPContext& ctx, const ColourMatrix& matrix, bool keepSum);
