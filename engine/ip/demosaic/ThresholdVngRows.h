// Demosaic method 2 with its interior in row passes (see SiteLaneRows.h): the routine that the
// method selects; DemosaicM2 (the per-site form) is its reference and gives the same bytes, and
// runs in its place below AVX2.
#pragma once
#include "engine/ip/demosaic/DemosaicSiteWalk.h"

QN_DECLARE_DEMOSAIC_PHASES(DemosaicM2Rows)
