// The counting pass of the fixed-light white balance: for each of five candidate lights, the
// pixels inside the light window whose gray distance, after that light's red and blue tables, is
// below its limit.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/ip/awb/AwbBlocks.h"

constexpr int kFixedLights = 5;

struct FixedLightTables {
  const GainTable* red[kFixedLights];
  const GainTable* blue[kFixedLights];
  int32_t limit[kFixedLights];
  bool absolute;  // absolute distance (else squared)
};

// count[l] for the B, G, R pixels px[0..n) with lo < B + G + R < hi.
void CountFixedLightMatches(const uint8_t* px, size_t n, const FixedLightTables& t, int32_t lo, int32_t hi,
                            int64_t count[kFixedLights]);
// The same pixel by pixel: what the fast form is held to.
void CountFixedLightMatchesReference(const uint8_t* px, size_t n, const FixedLightTables& t, int32_t lo, int32_t hi,
                                     int64_t count[kFixedLights]);
