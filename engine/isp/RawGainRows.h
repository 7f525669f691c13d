// One row of raw samples through per-cell gains: sample x takes the gain of cell x / 2 from
// `even` (x even) or `odd`; its value, or squares[value] when there are squares, times the gain
// (plus 0.5 when rounded) quantised to a byte, then through `roots` when there are roots. With
// `onlyParity` the samples of the other parity keep their value.
#pragma once
#include <cstdint>

struct RowGains {
  const double* even;
  const double* odd;
  const double* squares = nullptr;  // 256 entries
  const uint8_t* roots = nullptr;   // 256 entries
  // The squares are the square law 255 (v / 255)^2, which the fast form computes in its lanes
  // rather than gathering them.
  bool squareLaw = false;
  bool rounded = false;
  int onlyParity = -1;  // 0 or 1: only the even or the odd samples change
};

// Samples `from` to `to` - 1 of `row`.
void ApplyRowGains(uint8_t* row, int from, int to, const RowGains& gains);
