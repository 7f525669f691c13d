// Defect correction of the raw frame: samples that stand out from their same-colour neighbours
// (stuck or hot pixels) take the extreme value of those neighbours.
#pragma once
#include <cstdint>
#include "engine/ip/IPContext.h"

// PH_DefectClass 0, 1 or 2 with PH_BadPixel_Thresold nonzero; anything else leaves the frame.
void CorrectDefects(IPContext& ctx);
void CorrectDefectsClass0(IPContext& ctx);
void CorrectDefectsClass1(IPContext& ctx);
void CorrectDefectsClass2(IPContext& ctx);
// The per-pixel form the row loops above are held to, byte for byte.
void CorrectDefectsReference(IPContext& ctx);

uint8_t Max8(const uint8_t v[8]);
uint8_t Min8(const uint8_t v[8]);
uint8_t Max4(const uint8_t v[4]);
uint8_t Min4(const uint8_t v[4]);
