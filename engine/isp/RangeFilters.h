// The edge-keeping range filters of the colour plane: each pixel becomes the integer weighted
// mean of its window, a neighbour weighted by its luma difference to the centre (first
// difference) and a pair opposite through the centre by its second difference. The stage codes
// reach them through IspStages.h; the automatic pipeline calls the four runs below.
#pragma once
#include "engine/isp/IspContext.h"

// 3 x 3 first- and second-difference runs: the keyed-luma runs of stages 37 and 38, and the
// same spreads over the red-weighted luma (B + G + 2 R) / 4 without luma keys.
void NoiseFilterRgb1(ISPContext& ctx);
void NoiseFilterRgb2(ISPContext& ctx);
void NoiseFilterRgb1Fixed(ISPContext& ctx);
void NoiseFilterRgb2Fixed(ISPContext& ctx);
