// Levels step: per-site histograms, level points, black point and gain, 14-bit channel curves
// applied from the raw frame into the work plane, and the NearGray / NarrowHistogram judgement.
#pragma once
#include <cstdint>
#include "engine/ip/IPContext.h"

using Histogram = uint32_t[256];
using ChannelCurve = uint16_t[256];

// The four site curves in the order R, Gr, Gb, B.
struct SiteCurves {
  ChannelCurve c[4];
};

void LevelsAndCurves(IPContext& ctx);
// The same without mapping the frame: the curves are left in `curves` for the caller to apply.
void LevelsAndCurves(IPContext& ctx, SiteCurves& curves);

// The S-shaped contrast curve of PH_SDegree on a 14-bit value, limited to 0..16383.
double SCurve(double r, int32_t degrees);

// Adds each site's samples to its histogram. The reference counts one sample at a time; the fast
// form gives the same counts.
void CountBayerHistograms(const IPContext& ctx, Histogram hR, Histogram hGr, Histogram hGb, Histogram hB);
void CountBayerHistogramsReference(const IPContext& ctx, Histogram hR, Histogram hGr, Histogram hGb, Histogram hB);
void FindLevelPoints(IPContext& ctx, const Histogram hR, const Histogram hGr, const Histogram hGb,
                     const Histogram hB, double shadowFraction, double highlightFraction);
// Both level-point searches of the frame: with 1% tails (low and high points left in `first`, its
// mid levels zero), then with the frame's ratios (points in ctx.LevelPoints). The reference counts
// whole histograms; the fast form counts buckets and only the levels the searches need, with the
// same points.
void FrameLevelPoints(IPContext& ctx, int32_t (&first)[kLevelPointCount]);
void FrameLevelPointsReference(IPContext& ctx, int32_t (&first)[kLevelPointCount]);
void BuildChannelCurves(const IPContext& ctx, ChannelCurve cR, ChannelCurve cGr, ChannelCurve cGb, ChannelCurve cB);
void BuildIdentityCurves(const IPContext& ctx, ChannelCurve cR, ChannelCurve cGr, ChannelCurve cGb, ChannelCurve cB);
// A curve's low and high bytes in sixteen pieces of sixteen (each twice, for both lanes of a
// shuffle), for a lookup by byte shuffles.
struct CurvePieces {
  alignas(32) uint8_t low[16][32];
  alignas(32) uint8_t high[16][32];
};

// Maps rows of the raw frame through their sites' curves into the work plane, or a row at a time
// wherever a later step wants it.
class CurveRowMapper {
 public:
  CurveRowMapper(IPContext& ctx, const ChannelCurve cR, const ChannelCurve cGr, const ChannelCurve cGb,
                 const ChannelCurve cB);
  void MapRows(int32_t y0, int32_t y1);  // rows y0 .. y1 - 1 of the work plane
  void MapRowsInto(int32_t y, int32_t n, uint16_t* rows);  // rows y .. y + n - 1 into `rows`

 private:
  void MapRow(int32_t y, uint16_t* row);  // row y into `row`
  const uint8_t* raw_;
  uint16_t* plane_;
  int32_t w_;
  int phase_;
  bool wide_, alike_, shuffled_, gathered_;
  uint16_t curves_[4][256];
  CurvePieces pieces_;
  alignas(64) uint8_t planes_[2][4 * 256];
  // Per row kind: the even site's curve, then the odd site's, as 32-bit entries for gathers.
  alignas(32) uint32_t entries_[2][2 * 256];
};

// Maps the raw frame through its site's curve into the work plane; the reference does it one
// sample at a time.
void ApplyChannelCurves(IPContext& ctx, const ChannelCurve cR, const ChannelCurve cGr, const ChannelCurve cGb,
                        const ChannelCurve cB);
void ApplyChannelCurvesReference(IPContext& ctx, const ChannelCurve cR, const ChannelCurve cGr,
                                 const ChannelCurve cGb, const ChannelCurve cB);
