// The row steps the edge types share, in the form the processor runs best (AVX2 where it has it,
// else the baseline's) or in the pixel form they are held to byte for byte.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/ip/filters/FilterPlanes.h"

// The combined Laplacian of `planes` planes (1 to 3), sum over the planes of 8 P(x) minus its
// eight neighbours, for columns x0 .. x1 - 1 (1 <= x0, x1 <= width - 1) of the rows above, at and
// below (each given per plane), into out[x]. |out| <= 3 x 8 x 255.
void CombinedLaplacianRow(int planes, const uint8_t* const above[], const uint8_t* const centre[],
                          const uint8_t* const below[], int32_t x0, int32_t x1, int16_t* out, bool reference);

// out[x] = clamp(gain lap[x] + 128) in doubles for x0 <= x < x1: a Laplacian row mapped with no
// curve, the lanes through the pixel form's operations.
void MapLaplacianRow(const int16_t* lap, int32_t x0, int32_t x1, double gain, uint8_t* out);

// rgb[3 i + c] = clamp(orig[3 i + c] + max(lo, min(edge[i stride], hi)) - 128) for i < n: the map
// added back about 128, limited to lo .. hi. edge may be rgb + 1 with a stride of 3.
void AddEdgesBack(const uint8_t* orig, const uint8_t* edge, size_t stride, size_t n, int64_t lo, int64_t hi,
                  uint8_t* rgb, bool reference);

// out[i] = clamp(plane[i] + rgb[3 i + 1] - 128) for i < n: a map in the G bytes of an image added
// to a plane about 128.
void AddGreenEdges(const uint8_t* plane, const uint8_t* rgb, size_t n, uint8_t* out, bool reference);

// Type 3's 3 x 3 kernel k (row by row), divided by sum and limited to a byte, on the inner pixels
// of a plane of w x h into every third byte from out (pixel i at out[3 i]).
void DifferenceOfGaussiansPlane(const uint8_t* plane, int32_t w, int32_t h, const double k[9], double sum, uint8_t* out,
                                bool reference);

// Types 1 and 4's sharpening of the frame's inner pixels: centre + gain (9 centre - its 3 x 3 sum),
// limited to a byte, in every channel (or the green alone), from the frame's planes, which it
// splits from the image first (the row forms a row ahead of their use; all of them either way).
void DirectSharpenFrame(FilterFrame& f, double gain, bool greenOnly, bool reference);

// SplitLumaColourDiff and MergeLumaColourDiff (FilterPlanes.h) by blocks of pixels where the
// processor has AVX2: the same bytes.
void SplitLumaColourDiffRows(int32_t w, int32_t h, const uint8_t* src, uint8_t* luma, int16_t* dr, int16_t* db);
void MergeLumaColourDiffRows(int32_t w, int32_t h, uint8_t* dst, const uint8_t* luma, const int16_t* dr,
                             const int16_t* db);
