// Demosaic method 11: bilinear pre-fill, variable-number-of-gradients interpolation and a copy of
// the outermost ring, then, in overlapping tiles, a homogeneity-directed choice in CIELab between
// a horizontal, a vertical and the interpolated candidate. Frames from 6 x 6 on; smaller frames,
// and frames whose working memory cannot be had, get the bilinear result.
#pragma once
#include "engine/ip/demosaic/DemosaicSiteWalk.h"

QN_DECLARE_DEMOSAIC_PHASES(DemosaicVngHomogeneity)

// The companding table of the CIELab conversion: entry i is f(i / 16383), with f the cube root
// above 0.008856 and 7.787 q + 16 / 116 below, in single precision. 65536 entries.
void BuildCompandingTable(float* table);

// (L, a, b) of a linear 14-bit colour as the homogeneity choice scales them: L 64 times the
// CIE lightness, looked up in the table without interpolation (the candidates' form).
void HomogeneityLab(const float* table, int32_t red, int32_t green, int32_t blue, int16_t lab[3]);
// The same for a pixel of the interpolated image: the table interpolated between its entries.
void InterpolatedHomogeneityLab(const float* table, int32_t red, int32_t green, int32_t blue, int16_t lab[3]);

// The homogeneity-directed choice over an interpolated four-channel image, tile by tile and pixel
// by pixel: the reference of the row form. False when its working memory cannot be had.
bool HomogeneityChoicePerPixel(const uint16_t* plane, uint16_t* image, int32_t width, int32_t height, uint32_t word);
