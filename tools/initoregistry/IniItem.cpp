/*
 * Splits an item at its first comma and decides from the first letter or digit after it whether
 * the value is a string, a decimal or a hexadecimal number.
 */
#include "tools/initoregistry/IniItem.h"

namespace initoregistry {
namespace {

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

int HexValue(char c) {
  if (IsAsciiDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

IniItem ParseIniItem(const std::string& item) {
  IniItem r;
  const size_t comma = item.find(',');
  if (item.empty() || comma == std::string::npos) return r;
  r.name = item.substr(0, comma);
  // Everything before the first letter or digit is dropped, a minus sign too: "Level,-5" gives the
  // text "5".
  size_t start = comma + 1;
  while (start < item.size() && !IsAsciiDigit(item[start]) && !IsAsciiLetter(item[start])) ++start;
  if (start >= item.size()) {
    r.kind = IniItem::kFailed;
    return r;
  }
  r.text = item.substr(start);
  if (IsAsciiLetter(r.text[0])) {
    r.kind = IniItem::kString;
    return r;
  }
  // "0x1F" gives 1, then 1 * 16 + 15 = 31. A bare "0x" is too short and becomes decimal 0.
  if (r.text.size() >= 3 && r.text[0] == '0' && (r.text[1] == 'x' || r.text[1] == 'X')) {
    r.kind = IniItem::kHex;
    for (size_t i = 2; i < r.text.size() && HexValue(r.text[i]) >= 0; ++i)
      r.number = r.number * 16u + uint32_t(HexValue(r.text[i]));
    return r;
  }
  r.kind = IniItem::kDecimal;
  // Stops at the first other character, so "12ab" gives 12. Larger values wrap: 4294967297 gives
  // 1.
  for (size_t i = 0; i < r.text.size() && IsAsciiDigit(r.text[i]); ++i) r.number = r.number * 10u + uint32_t(r.text[i] - '0');
  return r;
}

}  // namespace initoregistry
