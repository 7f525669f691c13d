// Method 11's homogeneity counts and choice in AVX-512 registers, 16 pixels a step: the row loops
// of the choice's AVX-512 build, with the bytes of its portable forms. Only for processors with
// AVX-512F and BW.
#pragma once
#include <cstdint>

namespace homogeneity {

// The three candidates' counts of row r at lanes t0 .. t1 - 1, a byte each (horizontal, vertical,
// image) in one lane. labRows[k] is where the Lab rows of image row r - 1 + k begin: candidate by
// candidate, L, a and b, `rowLanes` apart. Reads lanes t0 - 1 .. t1 of the rows. The distances to
// the row below go to `down` (lightness and colour, candidate by candidate, rowLanes apart); `up`,
// where not null, holds the same of row r - 1 over the same lanes, which stand for the distances up;
// it may be `down` itself (each lane is read before it is written).
void HomogeneityCountsAvx512(const int16_t* const labRows[3], int32_t rowLanes, int32_t t0, int32_t t1,
                             int32_t* counts, const int32_t* up, int32_t* down);

// The choice of row r at lanes t0 .. t1 - 1 into the red, green and blue of the four-channel row px,
// which holds the image's candidate; its fourth values stay. countRows[k] are the counts of row
// r - 1 + k; colours the two candidates' red, green and blue rows, candidate by candidate,
// `rowLanes` apart. Reads count lanes t0 - 1 .. t1.
void HomogeneityChoiceAvx512(const int32_t* const countRows[3], const int32_t* colours, int32_t rowLanes,
                             int32_t t0, int32_t t1, uint16_t* px);

}  // namespace homogeneity
