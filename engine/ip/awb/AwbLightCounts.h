// The counting pass of the white balance by candidate lights (the five fixed ones or up to five of
// a light table): for each light, the pixels inside the light window whose gray distance, after
// that light's red and blue tables (and a green table where one is given), is below its limit.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/ip/awb/AwbBlocks.h"

constexpr int kFixedLights = 5;

struct FixedLightTables {
  int lights = kFixedLights;  // 1 to 5
  const GainTable* red[kFixedLights];
  const GainTable* blue[kFixedLights];
  int32_t limit[kFixedLights];
  bool absolute = false;             // absolute distance (else squared)
  const GainTable* green = nullptr;  // the green of the distances through this table
  const GainTable* window = nullptr;  // the window's sum of the channels through this table
};

// count[l] for the B, G, R pixels px[0..n) with lo < B + G + R < hi (each through t.window when
// it is given), l below t.lights.
void CountFixedLightMatches(const uint8_t* px, size_t n, const FixedLightTables& t, int32_t lo, int32_t hi,
                            int64_t count[kFixedLights]);
// The candidates of light 0 of t (the pixels it would count): their R, G, B (each through
// `summed` when it is given) added to sums.
void SumLightCandidates(const uint8_t* px, size_t n, const FixedLightTables& t, int32_t lo, int32_t hi,
                        const GainTable* summed, CandidateSums& sums);
// The same pixel by pixel: what the fast forms are held to.
void SumLightCandidatesReference(const uint8_t* px, size_t n, const FixedLightTables& t, int32_t lo, int32_t hi,
                                 const GainTable* summed, CandidateSums& sums);
void CountFixedLightMatchesReference(const uint8_t* px, size_t n, const FixedLightTables& t, int32_t lo, int32_t hi,
                                     int64_t count[kFixedLights]);
