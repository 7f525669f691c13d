// Pipeline steps that are not built yet. Each takes the context and leaves the image as it is.
#pragma once
#include "engine/ip/IPContext.h"

void NoiseReductionPass0(IPContext& ctx);     // first filter pass
void NoiseReductionPass(IPContext& ctx);      // main filter pass
void NoiseReductionPass1(IPContext& ctx);     // last filter pass
void SuppressFalseColour(IPContext& ctx);     // false-colour suppression
void GainAndToneCurveRgb(IPContext& ctx);     // channel gains and tone curve
void AutoWhiteBalance(IPContext& ctx);        // automatic white balance
void HighlightShadowColour(IPContext& ctx);   // highlight and shadow colour
void AdjustSaturation(IPContext& ctx);        // saturation
void RgbToneCurve(IPContext& ctx);            // RGB tone curve
void EnhanceEdges(IPContext& ctx);            // edge enhancement
