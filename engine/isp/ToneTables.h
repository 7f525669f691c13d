// Tone tables the colour stages share: the square law, the BT.709 transfer characteristic on
// 8-bit codes, and the 10-bit companding curve pair (A encodes, B decodes).
#pragma once
#include <cmath>
#include <cstdint>

constexpr int kCurveSize = 1024;
constexpr int kCurveHalf = 512;
// 1023 / 255 and 255 / 1023 as the curve members hold them.
constexpr double kByteToCurve = 4.011764705882353;
constexpr double kCurveToByte = 0.24926686217008798;

// Sq[i] = trunc(255 x (i / 255)^2): a display code taken to its linear value.
void SquareTable(uint8_t table[256]);
// BT.709 transfer characteristic on codes 0-255, truncated; codes up to 4 stay linear (4.5 x i).
void Rec709Table(uint8_t table[256]);
// The same characteristic before scaling, raised to 0.9 and scaled to 255.
void Rec709PowerTable(uint8_t table[256]);

// Fixed 1024-entry curves, 10-bit domain and range. B is A's inverse within one step; it is
// held as two halves of 512 entries (0-511, 512-1023).
const int32_t* CurveA();
const int32_t* CurveBLow();
const int32_t* CurveBHigh();
// B at any index 0-1023, from the two halves.
inline int32_t CurveBAt(const int32_t* low, const int32_t* high, int index) {
  return index < kCurveHalf ? low[index] : high[index - kCurveHalf];
}

// A curve code 0-1023 on the byte scale, code x 255 / 1023 rounded once, without the division:
// the code times a two-part constant in one fused step lies far nearer the quotient than any
// such quotient lies to a rounding boundary. Lane forms use the same two parts.
struct CurveCodeToByte {
  static double High() { return 255.0 / 1023; }
  static double Low() { return std::fma(-High(), 1023.0, 255.0) / 1023; }
  static double Of(int code) { return std::fma(code, High(), code * Low()); }
};
