// Stages not built yet. Each passes its plane through unchanged until it is built.
#include "engine/isp/IspStages.h"

// Stage 43: not built yet, passes the image through.
void AutoLevelsRec709(ISPContext&) {}
// Stage 49: not built yet, passes the image through.
void AutoAdjust(ISPContext&) {}
