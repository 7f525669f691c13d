// Method 11's homogeneity-directed choice in row loops: the per-pixel form's tiles, in its order,
// each worked through once from the top with every stage a few rows behind the one before it
// (green candidates, colour candidates and their Lab, homogeneity counts, choice) over rings of
// rows, one lane per pixel and no branch on the site. Gives the per-pixel form's bytes; its
// AVX2 and AVX-512 builds are chosen at run time.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/ip/demosaic/FourChannelVng.h"
#include "engine/ip/demosaic/HomogeneityLab.h"
#include "engine/ip/demosaic/VngLaneRows.h"

namespace homogeneity {

// Layouts of the row form: Bayer layouts, which repeat every two rows.
constexpr bool RowFormTakes(uint32_t word) {
  if (!fourchannel::RepeatsEveryTwoRows(word)) return false;
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) {
      const int here = fourchannel::ColourOf(word, r, c);
      const bool green = here == 1;
      // Green alternates along rows and columns; a red site's diagonal neighbours are blue.
      if (green == (fourchannel::ColourOf(word, r, c + 1) == 1) ||
          green == (fourchannel::ColourOf(word, r + 1, c) == 1))
        return false;
      if (!green && (here == 3 || here + fourchannel::ColourOf(word, r + 1, c + 1) != 2)) return false;
    }
  return true;
}

// The working rows of ChooseInRows, in bytes.
constexpr int kRing = 4;
constexpr size_t kChoiceScratchBytes = size_t(kRing) * kTile * (2 + 2 * 3 + 3 * 3 + 3) * sizeof(int32_t);

// The companding table (BuildCompandingTable's), built once.
const float* CompandingTable();

// The choice over the interpolated four-channel `image` of the raw `plane`, for a layout that
// RowFormTakes.
void ChooseInRows(const uint16_t* plane, uint16_t* image, int32_t width, int32_t height, uint32_t word,
                  uint8_t* scratch, fourchannel::LaneBuild build = fourchannel::BestLaneBuild());

}  // namespace homogeneity
