// Demosaic method 0, adaptive colour plane interpolation: green along the smoother axis,
// corrected by the second difference of the site's own colour; red and blue from their
// neighbours plus a green correction, along the smoother diagonal where they lie diagonally.
// The edge ring takes plain means of its in-frame neighbours. Needs at least 4 rows and 2 columns.
#pragma once
#include "engine/ip/demosaic/DemosaicSiteWalk.h"

QN_DECLARE_DEMOSAIC_PHASES(DemosaicM0)
