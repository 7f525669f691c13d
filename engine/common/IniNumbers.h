// Numbers in the engines' INI files. The files are shared between machines and users, so they
// are written and read in the C locale whatever the process's locale is: "1.5" is one and a
// half under a locale whose decimal mark is a comma too.
#pragma once
#include <cstdint>
#include <string>

// "%f" of the C locale: six decimals.
std::string FormatIniReal(double value);

// The leading decimal number of `text` (spaces or tabs, sign, digits, point, exponent); 0 when
// the text does not start like one or the number is not finite. Hexadecimal prefixes and words
// such as "inf" do not count as numbers. Null reads as empty.
double ParseIniReal(const char* text);

// The leading decimal integer, saturated to 32 bits; 0 when there is none.
int32_t ParseIniInt(const char* text);

// What a missing key reads as: the default's own text, cut to 255 characters, read back. The
// engines read the same few dozen defaults on every call, so the readings are kept.
double IniDefaultReal(double value);

// The real a key reads as. `fill(buffer)` copies the key's text, or "\n" for a missing key, into
// kIniTextMax bytes: no value holds a line break, so the break as the default tells a missing key
// without the default's text being made.
constexpr unsigned kIniTextMax = 256;  // 255 characters and the terminator
template <class Fill>
double IniRealFrom(Fill fill, double defaultValue) {
  char buffer[kIniTextMax];
  fill(buffer);
  buffer[kIniTextMax - 1] = '\0';
  if (buffer[0] == '\n' && buffer[1] == '\0') return IniDefaultReal(defaultValue);
  return ParseIniReal(buffer);
}
