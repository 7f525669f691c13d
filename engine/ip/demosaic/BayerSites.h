// Bayer phase layouts and the colour sites of a frame position.
#pragma once
#include <cstdint>

enum BayerSite : uint8_t { kSiteR = 0, kSiteGr = 1, kSiteGb = 2, kSiteB = 3 };

// Sites of the 2 x 2 tile at row 0, column 0 (index = 2 x row parity + column parity) per phase:
// 0 = R G / G B, 1 = G R / B G, 2 = B G / G R, 3 = G B / R G.
constexpr BayerSite kPhaseSites[4][4] = {
    {kSiteR, kSiteGr, kSiteGb, kSiteB},
    {kSiteGr, kSiteR, kSiteB, kSiteGb},
    {kSiteB, kSiteGb, kSiteGr, kSiteR},
    {kSiteGb, kSiteB, kSiteR, kSiteGr},
};

// Phases outside 0..3 have no layout of their own; they are read as phase 0.
inline int SupportedPhase(int32_t phase) { return (phase >= 0 && phase <= 3) ? phase : 0; }

inline BayerSite SiteAt(int phase, int32_t row, int32_t col) {
  return kPhaseSites[phase][((row & 1) << 1) | (col & 1)];
}
