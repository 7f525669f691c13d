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

// A real limited to 0..255 and truncated: 0 when not above 0 (NaN included), 255 when at least 255.
inline uint8_t ClampToByte(double v) {
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  return static_cast<uint8_t>(v);
}

// The same for the 14-bit work plane, 0..16383.
inline uint16_t ClampToWorkLevel(double v) {
  if (!(v > 0)) return 0;
  if (v >= 16383) return 16383;
  return static_cast<uint16_t>(v);
}

// An integer limited to 0..255.
inline uint8_t ClampIntToByte(int64_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }
