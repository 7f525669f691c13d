// The last pass of the light-table balance's linear stage: each output channel the sum of the
// matrix row times the linear values of R, G and B, truncated into 0..1023 and looked up.
#pragma once
#include <cstddef>
#include <cstdint>

struct LinearMatrixTables {
  double linear[3][256];  // by input channel R, G, B: the gained linear value of each byte, at most 1023
  double m[3][3];         // rows: output R, G, B
  uint8_t out[1024 + 4];  // the byte of each index; the four past the end read as padding
};

// B, G, R pixels px[0..n) in place.
void ApplyLinearMatrix(uint8_t* px, size_t n, const LinearMatrixTables& t);
// The same through the 9 x 256 product tables, pixel by pixel: what the fast form is held to.
void ApplyLinearMatrixReference(uint8_t* px, size_t n, const LinearMatrixTables& t);
