/*
 * Turns INI text into numbers and back without regard to the process locale. Both parsers first
 * let LeadingDecimal copy out just the numeric prefix, then convert that copy. IniDefaultReal
 * passes a default through the same formatting and parsing, so it reads as if it had been stored
 * in a file, and keeps the result per thread.
 */
#include "engine/common/IniNumbers.h"

#include <locale.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {
constexpr size_t kNumberMax = 256;  // an INI value holds at most 255 characters

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Copies the leading decimal number of `text` into `out` (at most kNumberMax - 1 characters).
void LeadingDecimal(const char* text, char* out, bool allowFraction) {
  size_t n = 0;
  auto put = [&](char c) {
    if (n + 1 < kNumberMax) out[n++] = c;
  };
  const char* p = text ? text : "";
  while (*p == ' ' || *p == '\t') ++p;
  if (*p == '+' || *p == '-') put(*p++);
  bool digits = false;
  while (IsDigit(*p)) put(*p++), digits = true;
  if (allowFraction) {
    if (*p == '.') {
      put(*p++);
      while (IsDigit(*p)) put(*p++), digits = true;
    }
    if (digits && (*p == 'e' || *p == 'E')) {
      // Looks ahead so that an exponent is taken only with a digit behind it: "2e+x" yields "2".
      const char* q = p + 1;
      if (*q == '+' || *q == '-') ++q;
      if (IsDigit(*q)) {
        while (p < q) put(*p++);
        while (IsDigit(*p)) put(*p++);
      }
    }
  }
  // A lone sign or point, such as "-.", counts as no number.
  if (!digits) n = 0;
  out[n] = '\0';
}

locale_t CLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}
}  // namespace

std::string FormatIniReal(double value) {
  // The largest double needs 317 characters in this form, so the buffer has room to spare.
  char buffer[512];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  if (result.ec != std::errc()) return "0.000000";
  return std::string(buffer, result.ptr);
}

double ParseIniReal(const char* text) {
  char number[kNumberMax];
  LeadingDecimal(text, number, true);
  if (!number[0]) return 0.0;
  const double value = strtod_l(number, nullptr, CLocale());
  // An overflowing exponent is no setting: it would poison every later conversion to an integer.
  return std::isfinite(value) ? value : 0.0;
}

int32_t ParseIniInt(const char* text) {
  char number[kNumberMax];
  LeadingDecimal(text, number, false);
  if (!number[0]) return 0;
  // strtoll saturates at its own 64-bit limits, so even a 30-digit number reaches the checks below
  // with the right sign.
  const long long v = std::strtoll(number, nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

namespace {
double DefaultReal(double value) {
  // Six decimals survive: 0.1234567 reads back as 0.123457. The cut shortens huge values: 1e300
  // keeps 255 of its digits and reads as about 1e254.
  std::string text = FormatIniReal(value);
  if (text.size() >= kIniTextMax) text.resize(kIniTextMax - 1);
  return ParseIniReal(text.c_str());
}
}  // namespace

double IniDefaultReal(double value) {
  struct Entry {
    uint64_t bits;
    double reading;
    bool used;
  };
  thread_local Entry entries[128] = {};
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  // The top 7 bits of the product pick one of the 128 slots; a colliding default simply replaces
  // the entry.
  Entry& e = entries[(bits * UINT64_C(0x9E3779B97F4A7C15)) >> 57];
  // Comparing bits keeps -0.0 apart from 0.0 and lets a NaN match itself.
  if (!e.used || e.bits != bits) e = Entry{bits, DefaultReal(value), true};
  return e.reading;
}
