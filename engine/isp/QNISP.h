// The exports of libQNISP.so, the second-generation raw-image engine, for its callers.
// Pixels are B, G, R, rows of 3 x Width bytes without padding, bottom row first. The raw frame
// (Width x Height bytes, top row first) is changed in place.
#pragma once
#include <cstdint>

#include "engine/common/IPImageInfo.h"
#include "platform/win/GlobalMemory.h"

extern "C" {
// Nonzero selects the fast mode for all later images; returns the value stored.
typedef int32_t (*IP_SetProcessingMode_t)(int32_t mode);
// A movable block: a 40-byte BITMAPINFOHEADER and the pixels, returned with one lock held; the
// caller frees it with GlobalFree. Null when the record or frame is unusable or memory runs out.
typedef HGLOBAL (*IP_hDIB_Ex_t)(const char* key, IPImageInfo* info, uint8_t* raw, int32_t quality);
// Fills the caller's buffer of 3 x Width x Height bytes; 1 on success, 0 when refused.
typedef int32_t (*IP_pRGB24_Ex_t)(const char* key, IPImageInfo* info, uint8_t* raw, uint8_t* rgb,
                                  int32_t quality);
// Resamples a packed 24-bit image (rows top first) into a separate destination.
typedef void (*IP_ImageResample_t)(const uint8_t* src, int32_t srcWidth, int32_t srcHeight,
                                   uint8_t* dst, int32_t dstWidth, int32_t dstHeight);
}
