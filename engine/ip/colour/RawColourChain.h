// The raw colour chain: the corrections that PH_SensorCorrection switches on for the raw frame
// before the levels step, and the shading steps on the raw frame, the work plane and the image.
#pragma once
#include "engine/ip/IPContext.h"
#include "engine/ip/PositionPolynomial.h"

void RawColourChain(IPContext& ctx);

// Coefficient sets by site: R, Gr, Gb, B.
struct ShadingSets {
  PositionPolynomial site[4];
};
PositionPolynomial ReadLensPolynomial(const IPContext& ctx);
ShadingSets ReadChannelShadingPolynomials(const IPContext& ctx);
ShadingSets ReadTuningShadingPolynomials(const IPContext& ctx);
// The section ReadTuningShadingPolynomials reads.
std::string ShadingTuningSection(const IPContext& ctx);

void ReplaceTopRows(IPContext& ctx);
void LensShadingRaw(IPContext& ctx);
void ChannelShadingRaw(IPContext& ctx);
void ChannelShadingRawPeak(IPContext& ctx);
void ChannelShadingRawNormalised(IPContext& ctx);
void ExposureShading(IPContext& ctx);
bool ExposureShadingChangesPlane(const IPContext& ctx);
void ExposureShadingWorkPlane(IPContext& ctx);
void ColourShadingRgb(IPContext& ctx);
