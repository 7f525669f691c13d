// Geometric steps some demosaic methods run last: the four leftmost columns (and, for the
// corner step, the four top rows too) dropped and the rest stretched back to the full size.
#pragma once
#include "engine/isp/IspContext.h"

// Every pixel of Rgb is rewritten; images of width 4 or less are left alone.
void CropStretchColumns(ISPContext& ctx);
// The same in both directions; images of width or height 4 or less are left alone.
void CropStretchCorner(ISPContext& ctx);
