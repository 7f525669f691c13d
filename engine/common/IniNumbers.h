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
