// Helpers of the demosaic and filter row loops of both engines, and the form those loops take.
//
// The form: keep the plain per-pixel routine as the reference (in the tests or beside the fast
// loop) and hold the fast loop to its exact bytes. The fast loop
// - walks one Bayer row pair at a time, the two sites of each row fixed for the whole row
//   (template parameters, or two loops per row), so no pixel calls a function or branches on its site;
// - leaves the frame edge (reflection, clamping) to a separate pass so the interior loop reads
//   neighbours at fixed offsets;
// - shifts where the divisor is a power of two (an arithmetic shift floors: where the reference
//   truncates a signed value toward zero, add divisor - 1 to negative values first);
// - divides by a variable through a reciprocal table (ReciprocalTable below) that is exact over
//   the whole range of dividends and divisors the loop can reach, checked over that range in a test;
// - is written so the compiler can vectorise it (plain arrays, no aliasing through the output),
//   or carries SSE2 beside the scalar loop; anything newer than SSE2 sits behind a runtime check.
#pragma once
#include <cstdint>

inline uint8_t ClampToByte(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }
