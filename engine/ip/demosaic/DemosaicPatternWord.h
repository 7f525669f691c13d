// Demosaic method 1: variable-number-of-gradients interpolation driven by a 64-term gradient
// table and a 32-bit word describing the colour filter layout, over a four-channel working image
// that a bilinear pass fills first. The outermost ring repeats its inner neighbour. Frames from
// 6 x 6 on; smaller frames, and frames whose working memory cannot be had, get the bilinear result.
#pragma once
#include "engine/ip/demosaic/DemosaicSiteWalk.h"

// Colour (0 red, 1 green, 2 blue) at row r, column c:
// (word >> ((((r x 2) & 14) + (c & 1)) x 2)) & 3. One word per Bayer phase.
constexpr uint32_t kPatternWords[4] = {0x94949494u, 0x61616161u, 0x16161616u, 0x49494949u};

QN_DECLARE_DEMOSAIC_PHASES(DemosaicM1)
