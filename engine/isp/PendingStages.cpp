// Stages not built yet. Each passes its plane through unchanged until it is built.
#include "engine/isp/IspStages.h"

// Stage 1: not built yet, passes the image through.
void BadPixelClamp8(ISPContext&) {}
// Stage 2: not built yet, passes the image through.
void FilterRawChoice(ISPContext&) {}
// Stage 47: not built yet, passes the image through.
void FilterRawSites(ISPContext&) {}
// Stage 52: not built yet, passes the image through.
void BadPixelClamp4(ISPContext&) {}
// Stage 75: not built yet, passes the image through.
void BadPixelMedian(ISPContext&) {}
// Stage 16: not built yet, passes the image through.
void RemosaicRgb(ISPContext&) {}
// Stage 11: not built yet, passes the image through.
void EnhanceEdgesE0(ISPContext&) {}
// Stage 24, 25: not built yet, passes the image through.
void PatchFilterD2(ISPContext&, int) {}
// Stage 26, 27: not built yet, passes the image through.
void PatchFilterD1(ISPContext&, int) {}
// Stage 43: not built yet, passes the image through.
void AutoLevelsRec709(ISPContext&) {}
// Stage 49: not built yet, passes the image through.
void AutoAdjust(ISPContext&) {}
// Stage 57: not built yet, passes the image through.
void EnhanceEdgesE0Q(ISPContext&, int) {}
// Stage 58: not built yet, passes the image through.
void DirectionalSmoothH0(ISPContext&, int) {}
// Stage 59: not built yet, passes the image through.
void DirectionalSmoothWide(ISPContext&) {}
// Stage 69: not built yet, passes the image through.
void RepairBorder4(ISPContext&) {}
// Stage 70: not built yet, passes the image through.
void RepairBorder2(ISPContext&) {}
// Stage 76: not built yet, passes the image through.
void DirectionalSmoothH1(ISPContext&, int) {}
