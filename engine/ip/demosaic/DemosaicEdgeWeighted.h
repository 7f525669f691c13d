// Edge-weighted demosaics: every missing colour is a mean of the nearest samples of that colour
// whose weights fall with the gradient across the site and through each sample. Method 5 takes
// the means as they are; method 6 chooses between two green candidates the one closer to the
// site's other colours; method 7 takes one candidate per site kind and, for phase 0, adds a
// thresholded high-pass of the other candidate. All taps are mirrored; frames from 4 x 4 on.
#pragma once
#include <cstddef>

#include "engine/ip/demosaic/DemosaicSiteWalk.h"

// Weighted mean of the near samples a (-1) and b (+1) of one axis, given the far samples
// aFar (-3) and bFar (+3); 0..16383.
int32_t EdgeWeightedMean2(int32_t a, int32_t b, int32_t aFar, int32_t bFar);

// The same over the four diagonal near samples and their far samples three steps out.
int32_t EdgeWeightedMean4(int32_t nw, int32_t ne, int32_t sw, int32_t se, int32_t nwFar, int32_t neFar,
                          int32_t swFar, int32_t seFar);

// hm, vm, dm[x] for x0 <= x < x1: the row, column and diagonal means of the sites of a row whose
// sites all lie three rows and columns inside the plane, and cm[x] the cross means where cm is
// given, in the widest lanes this processor runs.
void EdgeWeightedMeansRow(const uint16_t* row, ptrdiff_t stride, int32_t x0, int32_t x1, int32_t* hm, int32_t* vm,
                          int32_t* dm, int32_t* cm);

// Method 5, 6 or 7 with every mean taken a site at a time: what the row forms must give.
void DemosaicEdgeWeightedReference(int32_t method, int32_t phase, uint16_t* plane, int32_t width, int32_t height,
                                   int32_t topDown, uint8_t* out);

QN_DECLARE_DEMOSAIC_PHASES(DemosaicM5)
QN_DECLARE_DEMOSAIC_PHASES(DemosaicM6)
QN_DECLARE_DEMOSAIC_PHASES(DemosaicM7)
