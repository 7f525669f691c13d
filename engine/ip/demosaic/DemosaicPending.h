// Demosaic methods that are not built yet. Each routine keeps the common routine form and, so
// that every output byte is still written, fills the image by the bilinear method of its phase.
#pragma once
#include "engine/ip/demosaic/DemosaicSiteWalk.h"

QN_DECLARE_DEMOSAIC_PHASES(DemosaicVngHomogeneity)  // method 11, gradient pre-fill with homogeneity choice
