// The pixel loop of the curve white balance (stage 60) in vector lanes: each pixel's gained
// values scaled by the ratio of two curve values, that of its byte sum and that of its gained
// sum, the same bytes as the per-pixel loop.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/isp/ToneTables.h"

// (r + 2g + b) x 1023 / 1020: a luma sum to the curve's domain.
constexpr double kLumaSumToCurve = 1.0029411764705882;

struct CurveGainTables {
  static constexpr int kSums = 3 * 255 + 255 + 1;  // r + 2 g + b
  // Blue, green, red: each code's gained value on the byte scale, and the same as its curve code
  // (low and high byte), which gives the value through CurveCodeToByte.
  const double* value[3] = {};
  uint8_t codeLow[3][256], codeHigh[3][256];
  bool codesFit = true;                  // every code within 0-1023
  alignas(64) int32_t ofByteSum[kSums];  // the curve value of each byte sum
  alignas(64) int32_t curve[kCurveSize];
};

// The pixels of the n at p that the processor's widest form takes (whole blocks from the first);
// returns the first pixel left.
size_t CurveGains(uint8_t* p, size_t n, const CurveGainTables& t);
