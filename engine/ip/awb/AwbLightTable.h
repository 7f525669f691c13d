// The light-table white balance (PH_AM 7 to 15): sections, the light table and the colour stages
// that six of its methods run once the gains are known.
#pragma once
#include <string>

#include "engine/ip/IPContext.h"
#include "engine/ip/awb/AwbBlocks.h"

struct AwbSections {
  std::string sensor, whiteBalance, lightTable;
};
// "%d" of SensorId; "%d.%d" with ExposureIndex or its "Ref" (7 characters, one step); that
// section's "AWB_Session" (default "AWB", 7 characters).
AwbSections ReadAwbSections(const IPContext& ctx);

// Colour stages (gains as the method passes them).
void IntensityAndRedBlueFactors(IPContext& ctx, double r, double b);           // method 9
void ExposureSwitchedLuminance(IPContext& ctx, double r, double b);            // methods 10, 12
void MatrixWithCoringAndIntensity(IPContext& ctx, const ChannelGains& g);      // method 13
void LinearMatrixRec709Stretch(IPContext& ctx, const ChannelGains& g, double pg);  // method 14
void GreenOffsetCoringThenMatrix(IPContext& ctx, const ChannelGains& g);       // method 15
