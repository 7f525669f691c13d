// Demosaic method 3: green at red and blue sites from the smoothest of four directions
// (vertical, horizontal, both diagonals), each proposing one green neighbour; red and blue from
// colour differences against the finished green. A two-site border band is bilinear.
#pragma once
#include "engine/ip/demosaic/DemosaicSiteWalk.h"

QN_DECLARE_DEMOSAIC_PHASES(DemosaicM3)
