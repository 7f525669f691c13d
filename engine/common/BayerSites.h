// Bayer phases and the colour sites of a frame position, for both engines: the colour of a raw
// sample depends only on the parities of its row and column.
#pragma once
#include <cstdint>

enum BayerSite : uint8_t {
  kSiteR = 0,   // R sample: axial neighbours G, diagonal neighbours B
  kSiteGr = 1,  // G on a row holding R: R left and right, B above and below
  kSiteGb = 2,  // G on a row holding B: B left and right, R above and below
  kSiteB = 3,   // B sample: axial neighbours G, diagonal neighbours R
};

// Sites of the 2 x 2 tile at row 0, column 0 (index = 2 x row parity + column parity) per phase:
// 0 = R G / G B, 1 = G R / B G, 2 = B G / G R, 3 = G B / R G.
constexpr BayerSite kPhaseSites[4][4] = {
    {kSiteR, kSiteGr, kSiteGb, kSiteB},
    {kSiteGr, kSiteR, kSiteB, kSiteGb},
    {kSiteB, kSiteGb, kSiteGr, kSiteR},
    {kSiteGb, kSiteB, kSiteR, kSiteGr},
};

// True for the phases that have a layout, 0..3 (compared unsigned).
inline bool IsBayerPhase(int32_t phase) { return static_cast<uint32_t>(phase) <= 3u; }

// The first engine reads a phase outside 0..3 as phase 0.
inline int SupportedPhase(int32_t phase) { return IsBayerPhase(phase) ? phase : 0; }

inline BayerSite SiteAt(int phase, int32_t row, int32_t col) {
  return kPhaseSites[phase][((row & 1) << 1) | (col & 1)];
}
