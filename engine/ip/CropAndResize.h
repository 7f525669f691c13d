// Geometric and final steps on the 24-bit image: the configured crop scaled back to the frame,
// the caller's brightness offset, and the resize to the output size.
#pragma once
#include <cstdint>
#include "engine/ip/IPContext.h"

void CropAndRescale(IPContext& ctx);
void AddBrightnessOffset(IPContext& ctx);
void FinalResize(IPContext& ctx);

// Rows y1..y2 - 1, columns x1..x2 - 1 of a packed 24-bit plane of width srcWidth into dst as a
// packed (x2 - x1) x (y2 - y1) plane; nothing when the rectangle is empty.
void CopyRgbRect(const uint8_t* src, int32_t srcWidth, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t* dst);
