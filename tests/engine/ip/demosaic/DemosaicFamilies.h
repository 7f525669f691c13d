// The demosaic families under test, with the smallest frame each one serves, and the helpers
// the method tests share.
#pragma once
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "engine/common/BayerSites.h"
#include "engine/ip/demosaic/DemosaicEdgeWeighted.h"
#include "engine/ip/demosaic/DemosaicEightDirection.h"
#include "engine/ip/demosaic/DemosaicGradientCorrected.h"
#include "engine/ip/demosaic/DemosaicMultiDirection.h"
#include "engine/ip/demosaic/DemosaicParams.h"
#include "engine/ip/demosaic/DemosaicPatternWord.h"
#include "engine/ip/demosaic/DemosaicRoutine.h"
#include "engine/ip/demosaic/DemosaicThresholdVng.h"
#include "engine/ip/demosaic/ThresholdVngRows.h"
#include "engine/ip/demosaic/DemosaicVngHomogeneity.h"

struct DemosaicFamily {
  int method;
  DemosaicRoutine routines[4];
  int32_t minWidth, minHeight;
};

#define QN_FAMILY_ROUTINES(name) {name##_RGGB, name##_GRBG, name##_BGGR, name##_GBRG}
inline const std::vector<DemosaicFamily>& NewFamilies() {
  static const std::vector<DemosaicFamily> families = {
      {0, QN_FAMILY_ROUTINES(DemosaicM0), 2, 4},   {1, QN_FAMILY_ROUTINES(DemosaicM1), 6, 6},
      {2, QN_FAMILY_ROUTINES(DemosaicM2), 2, 2},   {3, QN_FAMILY_ROUTINES(DemosaicM3), 2, 2},
      {5, QN_FAMILY_ROUTINES(DemosaicM5), 4, 4},   {6, QN_FAMILY_ROUTINES(DemosaicM6), 4, 4},
      {7, QN_FAMILY_ROUTINES(DemosaicM7), 4, 4},   {8, QN_FAMILY_ROUTINES(DemosaicM8), 2, 2},
      {9, QN_FAMILY_ROUTINES(DemosaicM9), 2, 2},   {10, QN_FAMILY_ROUTINES(DemosaicM10), 2, 2}, {11, QN_FAMILY_ROUTINES(DemosaicVngHomogeneity), 6, 6},
      {12, QN_FAMILY_ROUTINES(DemosaicM12), 2, 2}, {13, QN_FAMILY_ROUTINES(DemosaicM13), 2, 2},
  };
  return families;
}
#undef QN_FAMILY_ROUTINES

// The routine of a method and phase among the families above.
inline DemosaicRoutine Routine(int method, int phase) {
  for (const DemosaicFamily& f : NewFamilies())
    if (f.method == method) return f.routines[phase];
  return nullptr;
}

// The default parameter values in all three blocks, as the selector sets them for a frame.
inline void SetDefaultDemosaicParams(int32_t nr = 1, int32_t r = 0) {
  SetDemosaicParams2(1.8, 0.2, r, nr, 32767, 255, 0);
  SetDemosaicParams10(1.8, 0.2, r, nr, 32767, 255, 0);
  SetDemosaicParams12(1.8, 0.2, r, nr, 32767, 255, 0);
}

// Runs a routine on a copy of the plane (method 10 changes its input) into a buffer of `fill`.
inline std::vector<uint8_t> RunDemosaic(DemosaicRoutine routine, std::vector<uint16_t> plane, int32_t w, int32_t h,
                                int32_t topDown = 1, uint8_t fill = 0xA5) {
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * 3, fill);
  routine(plane.data(), w, h, topDown, 0, out.data());
  return out;
}

inline std::vector<uint16_t> RandomPlane(int32_t w, int32_t h, unsigned seed, uint16_t top = 16383) {
  std::mt19937 rng(seed);
  std::vector<uint16_t> p(static_cast<size_t>(w) * h);
  for (auto& v : p) v = static_cast<uint16_t>(rng() % (top + 1u));
  return p;
}

// Bytes (B, G, R) of pixel (y, x) of a top-down output.
inline const uint8_t* PixelAt(const std::vector<uint8_t>& out, int32_t w, int32_t y, int32_t x) {
  return &out[(static_cast<size_t>(y) * w + x) * 3];
}
