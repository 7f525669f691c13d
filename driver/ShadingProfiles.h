// Lens shading calibration of the sensor that needs it: per column pair and per row pair, a
// numerator profile and one denominator profile each for red and blue. A cell's gain is
// (Cn[x] + Rn[y]) / (Cr[x] + Rr[y]), about 1 at the optical centre and rising toward the corners.
#pragma once
#include <cstdint>

namespace qn7310c {

struct ShadingProfiles {
  int columns;  // column pairs: width / 2
  int rows;     // row pairs: height / 2
  const int16_t* numeratorColumns;
  const int16_t* redColumns;
  const int16_t* blueColumns;
  const int16_t* numeratorRows;
  const int16_t* redRows;
  const int16_t* blueRows;
};

// The set for a frame width of 640 or 320; nullptr for any other width.
const ShadingProfiles* ShadingProfilesForWidth(int width);

}  // namespace qn7310c
