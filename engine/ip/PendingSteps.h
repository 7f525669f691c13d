// Pipeline steps that are not built yet. Each takes the context and leaves the image as it is.
#pragma once
#include "engine/ip/IPContext.h"

void NoiseReductionPass0(IPContext& ctx);     // first filter pass
void NoiseReductionPass(IPContext& ctx);      // main filter pass
void NoiseReductionPass1(IPContext& ctx);     // last filter pass
void SuppressFalseColour(IPContext& ctx);     // false-colour suppression
void EnhanceEdges(IPContext& ctx);            // edge enhancement
