// Method 11's colour candidates of a row and their Lab in AVX-512 registers, 16 pixels a step: the
// row loop of the choice's AVX-512 build, with the bytes of its portable form. Only for processors
// with AVX-512F and BW.
#pragma once
#include <cstdint>

namespace homogeneity {

// Both directions' candidates of row r at lanes t0 .. t1 - 1. plane[k] and green[d][k] are rows
// r - 1 + k of the plane and of direction d's green candidates at the tile's first column; green
// lanes are those of greenParity; redRow: the row's other colour is red. Into direction d's red,
// green and blue rows from colours[d] on and its L, a and b rows from lab[d] on, each set rowLanes
// apart; `table` is CompandingTable(). Reads lanes t0 - 1 .. t1 of the rows.
void CandidateLabAvx512(const uint16_t* const plane[3], const int32_t* const green[2][3], int32_t greenParity,
                        bool redRow, const float* table, int32_t rowLanes, int32_t t0, int32_t t1,
                        int32_t* const colours[2], int16_t* const lab[2]);

// Lab values of candidates CandidateLabAvx512 has made from the companding polynomials since the
// process began, and how many of them it looked up in the table instead, the polynomials' bound
// leaving their integers in doubt.
struct CandidateLabCounts {
  uint64_t values, lookedUp;
};
CandidateLabCounts CandidateLabCountsSoFar();

}  // namespace homogeneity
