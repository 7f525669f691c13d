// The demosaic step: picks the routine of method PH_BAR_INTERPOLATE and the frame's Bayer phase,
// runs it from the work plane into Rgb and then lends the work plane and the raw frame to the
// later steps as three byte planes.
#pragma once
#include "engine/ip/IPContext.h"
#include "engine/ip/demosaic/DemosaicBilinear.h"
#include "engine/ip/demosaic/DemosaicRoutine.h"

void DemosaicBayer(IPContext& ctx);
// The same with the work plane's rows made on demand (see PlaneRows): the bilinear method makes
// them as it goes without the plane, the others make the whole plane first.
void DemosaicBayer(IPContext& ctx, PlaneRows rows);

// The routine DemosaicBayer runs for a method, phase and frame size.
DemosaicRoutine SelectDemosaicRoutine(int32_t method, int32_t phase, int32_t width, int32_t height);
