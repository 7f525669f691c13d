// Bytes as text: lower-case hexadecimal and Base64 (RFC 4648, "=" fill, no line breaks).
#pragma once
#include <cstddef>
#include <string>

std::string LowerHexText(const unsigned char* bytes, size_t length);
// The value of one hexadecimal digit of either case; -1 for any other character.
int HexDigitValue(char c);
std::string Base64Text(const unsigned char* bytes, size_t length);
