// Threshold-based variable-number-of-gradients demosaics: methods 12 (gradients damped at a
// 16-pixel grid), 2 (no damping) and 10 (the plane pre-smoothed in place along the selected
// directions first). Each reads its own DemosaicParams block; a two-site border band is bilinear.
#pragma once
#include "engine/ip/demosaic/DemosaicSiteWalk.h"

QN_DECLARE_DEMOSAIC_PHASES(DemosaicM12)
QN_DECLARE_DEMOSAIC_PHASES(DemosaicM2)
QN_DECLARE_DEMOSAIC_PHASES(DemosaicM10)
