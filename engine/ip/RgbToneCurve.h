// Tone curve of the image: an automatic gamma from the middle luminance or the BT.709 curve,
// followed by a stretch between a shadow and a highlight point.
#pragma once
#include <cstdint>
#include "engine/ip/IPContext.h"

void RgbToneCurve(IPContext& ctx);

using LumaBins = uint32_t[256];
// Bins of (T[R] + 2 T[G] + T[B]) >> 2 over the image.
void LumaHistogram(const IPContext& ctx, LumaBins h, const uint8_t t[256]);
// First level from the bottom (top) at which the running count reaches trunc(n x fraction);
// 256 (0) when none does.
int32_t PercentileFromLow(const IPContext& ctx, const LumaBins h, double fraction);
int32_t PercentileFromHigh(const IPContext& ctx, const LumaBins h, double fraction);
