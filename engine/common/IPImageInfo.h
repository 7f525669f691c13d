// The record that describes one raw Bayer frame to the raw-image engines and the decoder.
// Thirteen 32-bit words, then the optional pointer; on LP64 the pointer sits at offset 56.
#pragma once
#include <cstddef>
#include <cstdint>

// Per-image adjustments the caller may pass; 1.0 in each field means no change.
typedef struct IPAdjustFactors {
  double BrightnessFactor;  // brightness offset becomes factor * 128 - 128
  double ContrastFactor;    // multiplies the engine's contrast setting
  double EdgeFactor;        // multiplies the engine's edge setting
} IPAdjustFactors;

typedef struct IPImageInfo {
  int32_t Reserved0;        // word 0, not read
  int32_t Width;            // word 1
  int32_t Height;           // word 2
  int32_t BayerPhase;       // word 3: 0 RG/GB, 1 GR/BG, 2 BG/GR, 3 GB/RG
  int32_t ContinueAwb;      // word 4: white-balance state mode
  int32_t SensorId;         // word 5
  int32_t ExposureIndex;    // word 6: the first generation may rewrite it
  int32_t SceneVariant;     // word 7
  int32_t WidthCompressed;  // word 8
  int32_t DoubleHeight;     // word 9
  int32_t Reserved10[3];    // words 10-12, not read
  IPAdjustFactors* AdjustFactors;  // may be null
} IPImageInfo;

#ifdef __cplusplus
static_assert(sizeof(IPAdjustFactors) == 24, "IPAdjustFactors layout");
static_assert(offsetof(IPImageInfo, Width) == 4, "IPImageInfo layout");
static_assert(offsetof(IPImageInfo, Height) == 8, "IPImageInfo layout");
static_assert(offsetof(IPImageInfo, BayerPhase) == 12, "IPImageInfo layout");
static_assert(offsetof(IPImageInfo, ContinueAwb) == 16, "IPImageInfo layout");
static_assert(offsetof(IPImageInfo, SensorId) == 20, "IPImageInfo layout");
static_assert(offsetof(IPImageInfo, ExposureIndex) == 24, "IPImageInfo layout");
static_assert(offsetof(IPImageInfo, SceneVariant) == 28, "IPImageInfo layout");
static_assert(offsetof(IPImageInfo, WidthCompressed) == 32, "IPImageInfo layout");
static_assert(offsetof(IPImageInfo, DoubleHeight) == 36, "IPImageInfo layout");
static_assert(offsetof(IPImageInfo, Reserved10) == 40, "IPImageInfo layout");
static_assert(sizeof(void*) != 8 || offsetof(IPImageInfo, AdjustFactors) == 56, "IPImageInfo layout");
static_assert(sizeof(void*) != 8 || sizeof(IPImageInfo) == 64, "IPImageInfo layout");
#endif
