/*
 * Reads and writes single settings and measures raw brightness. The INI readers return a key's
 * text or hand it to the shared number parsers; the overloads on a section reader differ only in
 * where the text comes from. The registry reader works below the key named in the engine state.
 * FrameMean adds up the frame's bytes with the widest vector form the processor has, and
 * ByteSumByEachForm returns the sums of all usable forms side by side.
 */
#include "engine/ip/SettingsReaders.h"

#include <immintrin.h>

#include <cstdio>
#include <cstring>

#include "engine/common/DemosaicRows.h"
#include "engine/common/IniNumbers.h"
#include "engine/ip/EngineState.h"
#include "platform/profile/PrivateProfile.h"
#include "platform/registry/Registry.h"

namespace {
constexpr DWORD kTextMax = kIniTextMax;
}  // namespace

std::string ReadIniText(const std::string& section, const char* key, const std::string& defaultValue,
                        const std::string& file) {
  char buffer[kTextMax] = {0};
  GetPrivateProfileStringA(section.c_str(), key, defaultValue.c_str(), buffer, kTextMax, file.c_str());
  buffer[kTextMax - 1] = '\0';
  return buffer;
}

namespace {
// An integer from `fill(def, buffer)`, which reads the key's text or the default's.
template <class Fill>
int32_t IntFromText(Fill fill, int32_t defaultValue) {
  // The default travels as text, so a missing key and a present one go through the same parser; 16
  // characters hold even -2147483648.
  char def[16];
  std::snprintf(def, sizeof def, "%d", defaultValue);
  char buffer[kTextMax] = {0};
  fill(def, buffer);
  buffer[kTextMax - 1] = '\0';
  return ParseIniInt(buffer);
}
}  // namespace

double ReadIniReal(const std::string& section, const char* key, double defaultValue, const std::string& file) {
  // The default is a line feed, which no value from a single INI line can hold, so a missing key
  // differs from any present text.
  return IniRealFrom(
      [&](char* buffer) { GetPrivateProfileStringA(section.c_str(), key, "\n", buffer, kTextMax, file.c_str()); },
      defaultValue);
}

double ReadIniReal(const qn::ProfileSectionReader& section, const char* key, double defaultValue) {
  return IniRealFrom([&](char* buffer) { section.String(key, "\n", buffer, kTextMax); }, defaultValue);
}

int32_t ReadIniIntText(const std::string& section, const char* key, int32_t defaultValue, const std::string& file) {
  return IntFromText(
      [&](const char* def, char* buffer) {
        GetPrivateProfileStringA(section.c_str(), key, def, buffer, kTextMax, file.c_str());
      },
      defaultValue);
}

int32_t ReadIniIntText(const qn::ProfileSectionReader& section, const char* key, int32_t defaultValue) {
  return IntFromText([&](const char* def, char* buffer) { section.String(key, def, buffer, kTextMax); },
                     defaultValue);
}

uint32_t ReadIniInt(const std::string& section, const char* key, int32_t defaultValue, const std::string& file) {
  // A negative value comes back in two's complement, -1 as 4294967295; cast to int32_t to recover
  // it.
  return GetPrivateProfileIntA(section.c_str(), key, defaultValue, file.c_str());
}

void WriteIniReal(const std::string& section, const char* key, double value, const std::string& file) {
  WritePrivateProfileStringA(section.c_str(), key, FormatIniReal(value).c_str(), file.c_str());
}

uint32_t ReadRegistryDword(const char* valueName) {
  const std::string& keyName = Engine().RegistryKeyName;
  if (keyName.empty()) return 0;
  HKEY key = nullptr;
  // Read access is all this needs.
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyName.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  // Zeroed first, so a value shorter than four bytes fills the low end: a single byte 5 gives 5.
  BYTE data[4] = {0, 0, 0, 0};
  DWORD size = sizeof data;
  DWORD type = 0;
  // size goes in as the capacity and comes back as the length; a longer value fails the call
  // instead of overrunning data.
  LSTATUS status = RegQueryValueExA(key, valueName, nullptr, &type, data, &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || size > 4) return 0;
  return static_cast<uint32_t>(data[0]) | (static_cast<uint32_t>(data[1]) << 8) |
         (static_cast<uint32_t>(data[2]) << 16) | (static_cast<uint32_t>(data[3]) << 24);
}

namespace {
// 64-bit sums: a 32-bit sum overflows beyond about 16.8 megapixels of 255. Each form sums blocks
// through the sum of absolute differences from zero and leaves the tail to the plain loop.
uint64_t SumTail(const uint8_t* raw, uint64_t i, uint64_t n, uint64_t sum) {
  for (; i < n; ++i) sum += raw[i];
  return sum;
}

uint64_t ByteSumSse2(const uint8_t* raw, uint64_t n) {
  __m128i sums = _mm_setzero_si128();
  uint64_t i = 0;
  // Each block adds two partial sums of eight bytes, at most 2040 each, in separate 64-bit halves.
  // Up to 15 bytes stay for the tail.
  for (; i + 16 <= n; i += 16)
    sums = _mm_add_epi64(sums, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(raw + i)),
                                            _mm_setzero_si128()));
  const uint64_t sum = static_cast<uint64_t>(_mm_cvtsi128_si64(sums)) +
                       static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
  return SumTail(raw, i, n, sum);
}

// Two sums in turn, so that each addition waits on the one two blocks back.
__attribute__((target("avx2"))) uint64_t ByteSumAvx2(const uint8_t* raw, uint64_t n) {
  const __m256i zero = _mm256_setzero_si256();
  __m256i a = zero, b = zero;
  uint64_t i = 0;
  // Takes 64 bytes a round; n = 150 makes two rounds and leaves 22 bytes to SumTail.
  for (; i + 64 <= n; i += 64) {
    a = _mm256_add_epi64(a, _mm256_sad_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(raw + i)), zero));
    b = _mm256_add_epi64(b, _mm256_sad_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(raw + i + 32)), zero));
  }
  alignas(32) uint64_t lanes[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), _mm256_add_epi64(a, b));
  return SumTail(raw, i, n, lanes[0] + lanes[1] + lanes[2] + lanes[3]);
}

// Call only after HasAvx512Bw: the target attribute lets the compiler use these instructions here
// whatever the processor supports.
__attribute__((target("avx512f,avx512bw"))) uint64_t ByteSumAvx512(const uint8_t* raw, uint64_t n) {
  const __m512i zero = _mm512_setzero_si512();
  __m512i a = zero, b = zero;
  uint64_t i = 0;
  for (; i + 128 <= n; i += 128) {
    a = _mm512_add_epi64(a, _mm512_sad_epu8(_mm512_loadu_si512(raw + i), zero));
    b = _mm512_add_epi64(b, _mm512_sad_epu8(_mm512_loadu_si512(raw + i + 64), zero));
  }
  alignas(64) uint64_t lanes[8];
  _mm512_store_si512(lanes, _mm512_add_epi64(a, b));
  uint64_t sum = 0;
  for (uint64_t lane : lanes) sum += lane;
  return SumTail(raw, i, n, sum);
}

}  // namespace

std::vector<uint64_t> ByteSumByEachForm(const uint8_t* raw, uint64_t n) {
  std::vector<uint64_t> sums = {SumTail(raw, 0, n, 0), ByteSumSse2(raw, n)};
  // A form the processor lacks is left out, since running it would stop the program on an illegal
  // instruction.
  if (HasAvx2()) sums.push_back(ByteSumAvx2(raw, n));
  if (HasAvx512Bw()) sums.push_back(ByteSumAvx512(raw, n));
  return sums;
}

int32_t FrameMean(const uint8_t* raw, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return 0;
  const uint64_t n = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  // Byte sums are exact, so the choice affects speed only.
  const uint64_t sum = HasAvx512Bw() ? ByteSumAvx512(raw, n) : HasAvx2() ? ByteSumAvx2(raw, n) : ByteSumSse2(raw, n);
  // Adding n / 2 does the rounding: a sum of 5 over 2 bytes gives (5 + 1) / 2 = 3.
  return static_cast<int32_t>((sum + n / 2) / n);
}
