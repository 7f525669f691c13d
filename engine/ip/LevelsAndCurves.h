// Levels step: per-site histograms, level points, black point and gain, 14-bit channel curves
// applied from the raw frame into the work plane, and the NearGray / NarrowHistogram judgement.
#pragma once
#include <cstdint>
#include "engine/ip/IPContext.h"

using Histogram = uint32_t[256];
using ChannelCurve = uint16_t[256];

void LevelsAndCurves(IPContext& ctx);

// The S-shaped contrast curve of PH_SDegree on a 14-bit value, limited to 0..16383.
double SCurve(double r, int32_t degrees);

// Adds each site's samples to its histogram. The reference counts one sample at a time; the fast
// form gives the same counts.
void CountBayerHistograms(const IPContext& ctx, Histogram hR, Histogram hGr, Histogram hGb, Histogram hB);
void CountBayerHistogramsReference(const IPContext& ctx, Histogram hR, Histogram hGr, Histogram hGb, Histogram hB);
void FindLevelPoints(IPContext& ctx, const Histogram hR, const Histogram hGr, const Histogram hGb,
                     const Histogram hB, double shadowFraction, double highlightFraction);
void BuildChannelCurves(const IPContext& ctx, ChannelCurve cR, ChannelCurve cGr, ChannelCurve cGb, ChannelCurve cB);
void BuildIdentityCurves(const IPContext& ctx, ChannelCurve cR, ChannelCurve cGr, ChannelCurve cGb, ChannelCurve cB);
// Maps the raw frame through its site's curve into the work plane; the reference does it one
// sample at a time.
void ApplyChannelCurves(IPContext& ctx, const ChannelCurve cR, const ChannelCurve cGr, const ChannelCurve cGb,
                        const ChannelCurve cB);
void ApplyChannelCurvesReference(IPContext& ctx, const ChannelCurve cR, const ChannelCurve cGr,
                                 const ChannelCurve cGb, const ChannelCurve cB);
