// Luma histograms of the RGB24 image in the domains the tone and black-level stages work in,
// their means, and the share-based level searches. Luma is (b + 2g + r) >> 2 of the bytes after
// a domain's mapping table.
#pragma once
#include <cstdint>

#include "engine/isp/IspContext.h"

using LumaCounts = uint32_t[256];

// Histogram of the luma of (map[b], map[g], map[r]) over every pixel; clears `counts` first.
void MappedLumaHistogram(const ISPContext& ctx, const uint8_t map[256], LumaCounts counts);
// The sum of those lumas over every pixel.
uint64_t MappedLumaSum(const ISPContext& ctx, const uint8_t map[256]);

void LumaHistogram(const ISPContext& ctx, LumaCounts counts);
// Bytes through the square table first.
void SquaredLumaHistogram(const ISPContext& ctx, LumaCounts counts);
// Bytes through the decoding curve: g[i] = round(B[round(i x 1023/255)] x 255/1023).
void CurveLumaHistogram(const ISPContext& ctx, const int32_t* curveBLow, const int32_t* curveBHigh,
                        LumaCounts counts);
// Bytes through the square table, then the BT.709 table.
void Rec709SquaredLumaHistogram(const ISPContext& ctx, LumaCounts counts);

// sum(level x count) / sum(count), truncating, in 64 bits; 0 for an empty histogram.
int32_t HistogramMean(const LumaCounts counts);
int32_t LumaMean(const ISPContext& ctx);
int32_t SquaredLumaMean(const ISPContext& ctx);

// The byte mapping CurveLumaHistogram applies.
void CurveByteTable(const int32_t* curveBLow, const int32_t* curveBHigh, uint8_t table[256]);

// Level searches over a histogram with threshold N = trunc(pixels x share): the first level
// walking up (dark) or down (bright) at which the running count exceeds N. False, with
// `level` untouched, when no level does (a share of 1 or more).
bool DarkLevel(const LumaCounts counts, double threshold, int& level);
bool BrightLevel(const LumaCounts counts, double threshold, int& level);
// trunc(pixels x share), kept real so that any share is safe.
double LevelThreshold(const ISPContext& ctx, double share);
