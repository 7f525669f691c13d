// Level operations of the colour group: fixed channel gains, the automatic black level and
// levels of the raw frame, the green-cast correction and the contrast stretch of the image.
#pragma once
#include <cstdint>
#include "engine/ip/IPContext.h"

void ApplyChannelGainsRaw(IPContext& ctx);
void AutoBlackLevelRaw(IPContext& ctx);
void AutoLevelsRaw(IPContext& ctx);
void GreenCastCorrection(IPContext& ctx);
void ContrastStretchRgb(IPContext& ctx);

struct BlockHistogram {
  uint32_t count[256];
};
struct ClipPoints {
  int32_t dark, bright;
};
struct ChannelMeans {  // by site: R, Gr, Gb, B
  int32_t dark[4], bright[4];
};
BlockHistogram BlockMeanHistogram(const IPContext& ctx);
ClipPoints HistogramClipPoints(const IPContext& ctx, const BlockHistogram& h, double darkFraction,
                               double brightFraction);
ChannelMeans DarkBrightChannelMeans(const IPContext& ctx, int32_t dark, int32_t bright);
