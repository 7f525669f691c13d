// Local filters of the raw colour chain, each on a copy of the frame written back into it.
#pragma once
#include <cstdint>
#include "engine/ip/IPContext.h"

int32_t CountGreenImbalanceRows(const IPContext& ctx);
void MedianOnGreenImbalance(IPContext& ctx);
void BalanceGreenSites(IPContext& ctx);
void PairWeightedSmoothRaw(IPContext& ctx);
// The same by the definition, neighbour by neighbour: what the fast forms are held to.
void PairWeightedSmoothRawReference(IPContext& ctx);
void SmoothRedBlueSites(IPContext& ctx);
void GreenContrastFilter(IPContext& ctx);
// The same on a copy of the whole frame, pixel by pixel: what the fast form is held to.
void GreenContrastFilterReference(IPContext& ctx);
void SmoothAllSites(IPContext& ctx);
// The same on a copy of the whole frame, pixel by pixel: what the fast forms are held to.
void SmoothAllSitesReference(IPContext& ctx);
