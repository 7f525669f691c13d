// What the colour-plane smoothing stages share: the range-weight table, the luma byte plane their
// windows compare, the work copy they read from, and the clamped integer mean they write.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/isp/IspContext.h"

// A luma difference of this much or more gives a neighbour or pair no weight at all.
constexpr int kRangeTableSize = 16;

// Entry 0 is 255; entry i is 255 e^(-i^2 / (k V)) truncated, 0 once the exponent reaches 10.
// A spread of 0 (or NaN) leaves only entry 0; a negative spread saturates the entries at 255.
void RangeWeightTable(double spread, int k, uint8_t table[kRangeTableSize]);

enum class LumaForm {
  Standard,     // (R + 2 G + B) >> 2
  Keyed,        // (A R + B G + C B) / (A + B + C), truncated
  RedWeighted,  // (B + G + 2 R) >> 2
};

struct LumaKeys {
  int r = 1, g = 2, b = 1;
};

// One luma byte per pixel of a B, G, R plane. Keys summing to 0 give the standard form, and a
// keyed value outside 0..255 (negative keys) is clamped into the byte.
void ComputeLumaPlane(const uint8_t* rgb, size_t pixels, LumaForm form, const LumaKeys& keys,
                      uint8_t* luma);

// The plane as it was when a stage began, and its luma bytes; every window reads these.
struct FilterPlanes {
  std::vector<uint8_t> copy;
  std::vector<uint8_t> luma;
};
void PrepareFilterPlanes(const ISPContext& ctx, LumaForm form, const LumaKeys& keys, FilterPlanes& planes);

// True when the plane has a pixel at least `border` from every edge.
inline bool HasInterior(const ISPContext& ctx, int border) {
  return ctx.Rgb != nullptr && ctx.Width > 2 * border && ctx.Height > 2 * border;
}

// sum / total truncated toward zero and limited to a byte; a total of 0 (zero or cancelling
// weights) keeps the centre sample.
template <typename Acc>
inline uint8_t WeightedMeanByte(Acc sum, Acc total, uint8_t centre) {
  if (total == 0) return centre;
  const Acc q = sum / total;
  return static_cast<uint8_t>(q <= 0 ? 0 : (q >= 255 ? 255 : q));
}
