#include "engine/ip/SettingsReaders.h"

#include <emmintrin.h>

#include <cstdio>
#include <cstring>

#include "engine/common/IniNumbers.h"
#include "engine/ip/EngineState.h"
#include "platform/profile/PrivateProfile.h"
#include "platform/registry/Registry.h"

namespace {
constexpr DWORD kTextMax = 256;  // 255 characters and the terminator
}  // namespace

std::string ReadIniText(const std::string& section, const char* key, const std::string& defaultValue,
                        const std::string& file) {
  char buffer[kTextMax] = {0};
  GetPrivateProfileStringA(section.c_str(), key, defaultValue.c_str(), buffer, kTextMax, file.c_str());
  buffer[kTextMax - 1] = '\0';
  return buffer;
}

namespace {
// What a missing key reads as: the default as text, read back. The engines read the same few
// dozen defaults on every call, so the readings are kept.
double DefaultReal(double value) {
  std::string text = FormatIniReal(value);
  if (text.size() >= kTextMax) text.resize(kTextMax - 1);
  return ParseIniReal(text.c_str());
}

double KnownDefaultReal(double value) {
  struct Entry {
    uint64_t bits;
    double reading;
    bool used;
  };
  thread_local Entry entries[128] = {};
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  Entry& e = entries[(bits * UINT64_C(0x9E3779B97F4A7C15)) >> 57];
  if (!e.used || e.bits != bits) e = Entry{bits, DefaultReal(value), true};
  return e.reading;
}
}  // namespace

double ReadIniReal(const std::string& section, const char* key, double defaultValue, const std::string& file) {
  char buffer[kTextMax];
  // No value holds a line break: the break as the default tells a missing key.
  GetPrivateProfileStringA(section.c_str(), key, "\n", buffer, kTextMax, file.c_str());
  buffer[kTextMax - 1] = '\0';
  if (buffer[0] == '\n' && buffer[1] == '\0') return KnownDefaultReal(defaultValue);
  return ParseIniReal(buffer);
}

int32_t ReadIniIntText(const std::string& section, const char* key, int32_t defaultValue, const std::string& file) {
  char def[16];
  std::snprintf(def, sizeof def, "%d", defaultValue);
  return ParseIniInt(ReadIniText(section, key, def, file).c_str());
}

uint32_t ReadIniInt(const std::string& section, const char* key, int32_t defaultValue, const std::string& file) {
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
  BYTE data[4] = {0, 0, 0, 0};
  DWORD size = sizeof data;
  DWORD type = 0;
  LSTATUS status = RegQueryValueExA(key, valueName, nullptr, &type, data, &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || size > 4) return 0;
  return static_cast<uint32_t>(data[0]) | (static_cast<uint32_t>(data[1]) << 8) |
         (static_cast<uint32_t>(data[2]) << 16) | (static_cast<uint32_t>(data[3]) << 24);
}

int32_t FrameMean(const uint8_t* raw, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return 0;
  const uint64_t n = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  // 64-bit sums: a 32-bit sum overflows beyond about 16.8 megapixels of 255. Sixteen bytes at a
  // time through the sum of absolute differences from zero.
  __m128i sums = _mm_setzero_si128();
  uint64_t i = 0;
  for (; i + 16 <= n; i += 16)
    sums = _mm_add_epi64(sums, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(raw + i)),
                                            _mm_setzero_si128()));
  uint64_t sum = static_cast<uint64_t>(_mm_cvtsi128_si64(sums)) +
                 static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
  for (; i < n; ++i) sum += raw[i];
  return static_cast<int32_t>((sum + n / 2) / n);
}
