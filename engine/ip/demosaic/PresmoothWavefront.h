// Method 10's pre-smoothing: each interior sample, in row order and in place, becomes the mean of
// its own-colour terms along the selected directions. A site reads its left neighbours and the two
// rows above as already rewritten, so the sites of one row form a chain; but a site needs nothing
// from a later site of the row above that lies more than two columns to its right, so the sites
// (x, y) with x + 3y equal do not depend on each other. The fast form runs those anti-diagonals as
// lanes over a band of rows held sheared (column x + 3y) and transposed, so that every sample of
// the 5 x 5 window is one contiguous load for all lanes.
#pragma once
#include <cstdint>

#include "engine/ip/demosaic/DemosaicParams.h"

// Rows and columns 2 .. size - 3 of a frame wider and taller than 4, for its phase; the own-colour
// modes 1 to 4 rewrite them (any other leaves the plane as it is). Gives the reference's bytes.
void PresmoothPlane(uint16_t* plane, int32_t width, int32_t height, int phase, const DemosaicParams& prm);

// The same site by site in row order: the reference.
void PresmoothPlaneReference(uint16_t* plane, int32_t width, int32_t height, int phase, const DemosaicParams& prm);
