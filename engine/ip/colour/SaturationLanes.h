// The saturation step's HSV and HSL forms in vector lanes, byte for byte the per-pixel forms.
#pragma once
#include "engine/ip/IPContext.h"

// Scale every pixel's saturation by `factor` in the space; false (nothing done) when no lane form
// runs here or for this factor.
bool ScaleSaturationHsvLanes(IPContext& ctx, double factor);
bool ScaleSaturationHslLanes(IPContext& ctx, double factor);
