// Sharpening chosen by PH_EdgeEnhanceType: most types build an edge map (128 = no change) from
// Laplacians, shape it with a curve, clean it with a median or smoothing filter and add it back;
// bit 0x40 of the debug flags shows the map instead where the type supports it.
#pragma once
#include <cstdint>

#include "engine/ip/IPContext.h"

void EnhanceEdges(IPContext& ctx);
// The same by the pixel forms of its steps (the median filters aside): what the row forms are
// held to.
void EnhanceEdgesReference(IPContext& ctx);

// The 256-entry edge curve for an exponent gamma; variant B keeps t[127] = t[128] = 128. An
// exponent of 0 or below gives the straight curve.
void BuildEdgeCurve(double gamma, bool variantB, uint8_t t[256]);
