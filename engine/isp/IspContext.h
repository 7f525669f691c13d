// The per-image working record of the second-generation engine, built on the export's stack and
// handed to every stage of the script.
#pragma once
#include <cstdint>

#include "engine/common/IPImageInfo.h"

struct ISPContext {
  IPImageInfo* Info = nullptr;  // the caller's record
  uint8_t* Raw = nullptr;       // Width x Height Bayer samples, top row first; raw stages change it
  int32_t Width = 0;
  int32_t Height = 0;
  uint8_t* Rgb = nullptr;       // Width x Height pixels B, G, R, rows of 3 x Width bytes, top row first
  int32_t Spare = 0;            // kept for the record's layout; nothing reads it
  int32_t Brightness = 0;
  double Contrast = 1.0;
  double EdgeGain = 0.1;
};

// The record of one image: its sizes from the caller's description.
inline ISPContext MakeIspContext(IPImageInfo* info, uint8_t* raw, uint8_t* rgb) {
  ISPContext ctx;
  ctx.Info = info;
  ctx.Raw = raw;
  ctx.Width = info->Width;
  ctx.Height = info->Height;
  ctx.Rgb = rgb;
  return ctx;
}
