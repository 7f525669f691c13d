// Eight-direction demosaics with a two-site bilinear border band: method 8 selects the
// directions whose gradient does not exceed that opposite the smoothest one and averages their
// estimates; method 9 selects by 1.8 x smallest + 0.2 x spread and adds colour differences to a
// smoothed own colour; method 13 weights all eight directions by the inverse of their gradient.
#pragma once
#include "engine/ip/demosaic/DemosaicSiteWalk.h"

QN_DECLARE_DEMOSAIC_PHASES(DemosaicM8)
QN_DECLARE_DEMOSAIC_PHASES(DemosaicM9)
QN_DECLARE_DEMOSAIC_PHASES(DemosaicM13)

// Method 8, 9 or 13 (any other: 9) site by site: the reference of its row form (the routine).
void EightDirectionPerSite(int method, uint16_t* plane, int32_t width, int32_t height, int32_t topDown, int phase,
                           uint8_t* out);
