// Conversion of reals to integers that stays defined for every input (NaN, infinities, values
// far outside the 32-bit range), so that odd settings never reach undefined behaviour.
#pragma once
#include <cstdint>

// Truncation toward zero, saturated to the 32-bit range; NaN gives 0.
inline int32_t TruncToInt(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}
