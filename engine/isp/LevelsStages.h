// Per-channel byte histograms of the RGB image.
#pragma once
#include <cstdint>

#include "engine/isp/IspContext.h"

// Clears and fills 256 counts each for byte 2 (red), byte 1 (green) and byte 0 (blue).
void ChannelHistograms(int32_t red[256], int32_t green[256], int32_t blue[256], const ISPContext& ctx);
