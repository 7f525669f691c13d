// Edge-weighted demosaics: every missing colour is a mean of the nearest samples of that colour
// whose weights fall with the gradient across the site and through each sample. Method 5 takes
// the means as they are; method 6 chooses between two green candidates the one closer to the
// site's other colours; method 7 takes one candidate per site kind and, for phase 0, adds a
// thresholded high-pass of the other candidate. All taps are mirrored; frames from 4 x 4 on.
#pragma once
#include "engine/ip/demosaic/DemosaicSiteWalk.h"

// Weighted mean of the near samples a (-1) and b (+1) of one axis, given the far samples
// aFar (-3) and bFar (+3); 0..16383.
int32_t EdgeWeightedMean2(int32_t a, int32_t b, int32_t aFar, int32_t bFar);

// The same over the four diagonal near samples and their far samples three steps out.
int32_t EdgeWeightedMean4(int32_t nw, int32_t ne, int32_t sw, int32_t se, int32_t nwFar, int32_t neFar,
                          int32_t swFar, int32_t seFar);

QN_DECLARE_DEMOSAIC_PHASES(DemosaicM5)
QN_DECLARE_DEMOSAIC_PHASES(DemosaicM6)
QN_DECLARE_DEMOSAIC_PHASES(DemosaicM7)
