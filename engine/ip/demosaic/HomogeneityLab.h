// The CIELab scale of method 11's homogeneity choice, shared by its per-pixel and row forms: the
// linear colour to XYZ sums, the companded lookups and the scaled L, a and b.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/ip/demosaic/DemosaicSiteWalk.h"

// Inlined into every build of the row loops, so that each widens its whole loop.
#define LAB_INLINE __attribute__((always_inline)) inline

namespace homogeneity {

constexpr int kTile = 256;    // tile side
constexpr int kStride = 250;  // tiles overlap by 6; each finishes its inner 250 x 250
constexpr int32_t kTableEntries = 65536;

// RGB to XYZ (rows X, Y, Z; columns R, G, B), each row summing to 1.
constexpr float kToXyz[3][3] = {
    {0.672334f, 0.186469f, 0.141197f},
    {0.283559f, 0.886510f, -0.170069f},
    {0.079938f, -0.263107f, 1.183169f},
};

// Row m of the conversion plus the rounding half, in this order of operations.
LAB_INLINE float XyzSum(int m, int32_t r, int32_t g, int32_t b) {
  return 0.5f + kToXyz[m][0] * r + kToXyz[m][1] * g + kToXyz[m][2] * b;
}

LAB_INLINE int16_t Int16(float v) {
  const int32_t i = v >= 32767.0f ? 32767 : (v <= -32768.0f ? -32768 : static_cast<int32_t>(v));
  return static_cast<int16_t>(i);
}

// L, a and b from the companded X, Y and Z.
LAB_INLINE int16_t LabL(float y) { return Int16(7424.0f * y - 1024.0f + 0.5f); }
LAB_INLINE int16_t LabA(float x, float y) { return Int16(32000.0f * (x - y) + 0.5f); }
LAB_INLINE int16_t LabB(float y, float z) { return Int16(12800.0f * (y - z) + 0.5f); }

// A candidate's companded value: the sum truncated, clamped to the 14-bit range and looked up.
LAB_INLINE float CandidateCompanded(const float* table, float v) {
  int32_t i = static_cast<int32_t>(v);
  i = i < 0 ? 0 : (i > kMaxSample ? kMaxSample : i);
  return table[i];
}

}  // namespace homogeneity
