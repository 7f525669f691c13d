// One image through the second-generation engine: settings choice, brightness, contrast and
// edge gain, the stage script and the final row reversal, into a B, G, R plane of the caller.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/common/IPImageInfo.h"

// Largest pixel area the engine accepts: its size must fit the bitmap header's 32-bit fields.
constexpr size_t kMaxIspImageBytes = 0x7FFFFFFFu - 40u;

// 3 x Width x Height, or 0 when the record is missing or its size is unusable (not above 0, or
// too large for a bitmap).
size_t IspImageBytes(const IPImageInfo* info);

// False, with nothing written, when the record, the frame or the output is missing or the size
// is unusable. The raw frame is changed in place by raw-plane stages.
bool ProcessIspImage(IPImageInfo* info, uint8_t* raw, uint8_t* rgb, int quality);

// The brightness offset an adjust factor gives: factor x 128 - 128 truncated toward zero,
// limited to the 32-bit range (NaN gives 0).
int32_t BrightnessFromFactor(double factor);
