// The directional smoothings' per-pixel rule, and the same as row passes: each luma row, each row
// of differences and each sum of them is made once and kept in a small ring while the rows that
// read it go by, instead of every pixel summing its whole window again. Integer sums only, so any
// order gives the per-pixel rule's bytes.
#pragma once
#include <cstddef>
#include <cstdint>

// The activity limits: both directions smoothed below the flat ones and above the busy ones.
struct DirectionalLimits {
  int flatV, busyV, flatH, busyH;
};

enum class DirectionalChoice { Both, AlongRow, AlongColumn };

inline DirectionalChoice DecideDirection(const DirectionalLimits& l, int H, int V) {
  if ((V < l.flatV && H < l.flatH) || H == V || (V > l.busyV && H > l.busyH)) return DirectionalChoice::Both;
  return H < V ? DirectionalChoice::AlongRow : DirectionalChoice::AlongColumn;
}

// The pixel at byte `i` of the rows `up`, `mid` and `down` (B, G, R), smoothed as `choice` says.
inline void SmoothPixelAlong(DirectionalChoice choice, const uint8_t* up, const uint8_t* mid, const uint8_t* down,
                             size_t i, uint8_t* o) {
  for (int k = 0; k < 3; ++k) {
    const size_t j = i + k;
    switch (choice) {
      case DirectionalChoice::Both:
        o[k] = static_cast<uint8_t>((up[j - 3] + up[j + 3] + down[j - 3] + down[j + 3] +
                                     2 * (up[j] + down[j] + mid[j - 3] + mid[j + 3]) + 4 * mid[j]) >>
                                    4);
        break;
      case DirectionalChoice::AlongRow:
        o[k] = static_cast<uint8_t>((mid[j - 3] + 2 * mid[j] + mid[j + 3]) >> 2);
        break;
      case DirectionalChoice::AlongColumn:
        o[k] = static_cast<uint8_t>((up[j] + 2 * mid[j] + down[j]) >> 2);
        break;
    }
  }
}

// Smooths the interior of a B, G, R frame in place (border 1, or 2 for the wide activities): the
// first-difference activities of the 3 x 3 luma, or with `wide` the second-difference ones.
void SmoothDirectionalRows(uint8_t* rgb, int width, int height, bool wide, const DirectionalLimits& limits);
