// libFuzzer target: any bytes as an INI file, read through the private-profile functions and the
// section reader, then written to and read again. No read may pass the caller's buffer or its
// terminator, a cut read is the start of the whole one, the two readers agree, and a key that was
// written reads back as written while the file's other keys stay as they were.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/profile/PrivateProfile.h"
#include "platform/profile/ProfileCache.h"
#include "platform/profile/ProfileSectionReader.h"
#include "platform/profile/ProfileText.h"
#include "tests/fuzz/FuzzScratch.h"
#include "tests/fuzz/textreaders/FuzzChecks.h"

namespace {

// A double-null-terminated list as the functions give it; `length` is their return value.
std::vector<std::string> ListOf(const std::vector<char>& buffer, DWORD length) {
  std::vector<std::string> items;
  for (size_t at = 0; at < length;) {
    const size_t end = std::strlen(buffer.data() + at);
    items.emplace_back(buffer.data() + at, end);
    at += end + 1;
  }
  return items;
}

// No list or value can be longer than the file.
size_t g_bufferSize = 0;

std::vector<std::string> Names(const char* section, const std::string& path) {
  std::vector<char> buffer(g_bufferSize, 'x');
  const DWORD length = GetPrivateProfileStringA(section, nullptr, nullptr, buffer.data(), buffer.size(), path.c_str());
  if (length + 1 >= buffer.size()) Fail("a name list longer than the file");
  if (buffer[length] != '\0' || (length > 0 && buffer[length - 1] != '\0')) Fail("a name list without its two nulls");
  return ListOf(buffer, length);
}

std::string Value(const std::string& section, const std::string& key, const std::string& path) {
  std::vector<char> buffer(g_bufferSize);
  const DWORD length =
      GetPrivateProfileStringA(section.c_str(), key.c_str(), "", buffer.data(), buffer.size(), path.c_str());
  if (length >= buffer.size() || buffer[length] != '\0') Fail("a value without its terminator");
  return std::string(buffer.data(), length);
}

// Reads of a cut buffer give the start of the whole value, never pass the buffer and end in a null.
void CheckCutReads(const std::string& section, const std::string& key, const std::string& whole,
                   const std::string& path) {
  for (const DWORD size : {1u, 2u, 5u}) {
    std::vector<char> buffer(size + 8, 'x');
    const DWORD length =
        GetPrivateProfileStringA(section.c_str(), key.c_str(), "", buffer.data(), size, path.c_str());
    if (length >= size || buffer[length] != '\0') Fail("a cut value past its buffer");
    for (size_t i = size; i < buffer.size(); ++i)
      if (buffer[i] != 'x') Fail("a cut value written past its buffer");
    if (whole.compare(0, length, buffer.data(), length) != 0 || length != std::min<size_t>(whole.size(), size - 1))
      Fail("a cut value that is not the start of the whole one");
  }
}

// An input starting with "H" is the rest repeated past the longest line the reader looks at.
std::string FileBytes(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (bytes.size() < 2 || bytes[0] != 'H') return bytes;
  const std::string unit = bytes.substr(1);
  bytes.clear();
  while (bytes.size() <= 70000) bytes += unit;
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes = FileBytes(data, size);
  g_bufferSize = bytes.size() + 64;
  const std::string path = WriteFuzzFile("fuzz.ini", bytes.data(), bytes.size());

  struct Entry {
    std::string section, key, value;
  };
  std::vector<Entry> entries;
  {
    qn::ProfileReadScope scope;
    const std::vector<std::string> sections = Names(nullptr, path);
    std::vector<char> all(g_bufferSize);
    if (ListOf(all, GetPrivateProfileSectionNamesA(all.data(), all.size(), path.c_str())) != sections)
      Fail("the section names differ between the two calls");
    for (size_t s = 0; s < sections.size() && s < 8; ++s) {
      const std::string& section = sections[s];
      qn::ProfileSectionReader reader(section, path);
      std::vector<char> keys(g_bufferSize);
      if (ListOf(keys, reader.String(nullptr, nullptr, keys.data(), keys.size())) != Names(section.c_str(), path))
        Fail("the section reader lists other keys");
      GetPrivateProfileSectionA(section.c_str(), all.data(), all.size(), path.c_str());
      for (const std::string& key : Names(section.c_str(), path)) {
        const std::string value = Value(section, key, path);
        std::vector<char> read(value.size() + 1);
        if (reader.String(key.c_str(), "", read.data(), read.size()) != value.size() ||
            std::string(read.data(), value.size()) != value)
          Fail("the section reader reads another value");
        if (reader.Int(key.c_str(), 7) != GetPrivateProfileIntA(section.c_str(), key.c_str(), 7, path.c_str()))
          Fail("the section reader reads another number");
        // Each read outside the scope reads a file this fresh again: a few keys are enough for each check.
        if (entries.size() < 8) CheckCutReads(section, key, value, path);
        if (entries.size() < 32) entries.push_back({section, key, value});
      }
    }
  }

  // One key written anew and one added: both read back, the others are kept.
  if (entries.empty()) return 0;
  const Entry& first = entries.front();
  const std::string changed = "changed value";
  if (!WritePrivateProfileStringA(first.section.c_str(), first.key.c_str(), changed.c_str(), path.c_str())) return 0;
  if (Value(first.section, first.key, path) != changed) Fail("a written key reads otherwise");
  if (WritePrivateProfileStringA(first.section.c_str(), "FuzzAdded", "1", path.c_str()) &&
      GetPrivateProfileIntA(first.section.c_str(), "FuzzAdded", 0, path.c_str()) != 1)
    Fail("an added key reads otherwise");
  for (const Entry& entry : entries) {
    // Names as the functions take them: trimmed (a name cut at a NUL may end in a blank).
    const auto same = [](const std::string& a, const std::string& b) {
      return qn::SameProfileName(qn::TrimProfileBlanks(a), qn::TrimProfileBlanks(b));
    };
    if (same(entry.section, first.section) && (same(entry.key, first.key) || same(entry.key, "FuzzAdded")))
      continue;
    if (Value(entry.section, entry.key, path) != entry.value) Fail("a write changed another key");
  }
  return 0;
}
