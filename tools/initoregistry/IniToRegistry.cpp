/*
 * Writes the values listed in an INI file to the registry below HKEY_LOCAL_MACHINE. Run checks the
 * whole file first, then reads the root and the limits from [Settings] and goes through the
 * numbered sections and their numbered items. A key path must pass IsAllowedKeyPath before its
 * items are read; ParseIniItem then gives each item its type and WriteValue stores it. Bad lines
 * and refused keys become warnings, while failed writes are counted and reported as one error at
 * the end.
 */
#include "tools/initoregistry/IniToRegistry.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/profile/AtomicFile.h"
#include "platform/profile/PrivateProfile.h"
#include "platform/registry/Registry.h"
#include "platform/win/Trace.h"
#include "tools/initoregistry/IniItem.h"

namespace initoregistry {
namespace {

constexpr DWORD kIniString = 260;  // an INI string is read with at most 259 characters

// A missing key and a key with an empty value both give an empty string, so callers cannot tell
// them apart.
std::string ReadIniString(const char* section, const std::string& key, const std::string& file) {
  char buffer[kIniString] = {};
  GetPrivateProfileStringA(section, key.c_str(), "", buffer, kIniString, file.c_str());
  return buffer;
}

// The numbers n below `limit` for which `section` has a key "<prefix>n" (n written as "%d" writes it),
// in increasing order. The key names are read once: trying every number up to a limit of 2^31 - 1
// would read the file that many times.
std::vector<int> NumberedKeys(const char* section, const std::string& prefix, int limit, const std::string& file) {
  // Without a key name the call returns all key names of the section, each ended by a null, with
  // one more null after the last. A full buffer is reported as its size less 2: 4094 for 4096
  // bytes fails the test below, and the buffer is doubled until the names fit or kMaxStoreBytes is
  // reached.
  std::vector<char> names(4096);
  for (;;) {
    const DWORD n = GetPrivateProfileStringA(section, nullptr, "", names.data(), DWORD(names.size()), file.c_str());
    if (n + 2 < names.size() || names.size() >= qn::kMaxStoreBytes) break;
    names.resize(names.size() * 2);
  }
  std::vector<int> numbers;
  for (const char* name = names.data(); *name; name += std::strlen(name) + 1) {
    const size_t length = std::strlen(name);
    // The prefix is matched without regard to case, and at least one character must follow it.
    if (length <= prefix.size() || strncasecmp(name, prefix.c_str(), prefix.size()) != 0) continue;
    const char* digits = name + prefix.size();
    if (digits[0] == '0' && digits[1] != '\0') continue;  // "%d" writes no leading zero
    long long number = 0;
    bool ok = true;
    for (const char* d = digits; *d && ok; ++d) {
      ok = *d >= '0' && *d <= '9';
      number = number * 10 + (*d - '0');
      // Stopping at the limit keeps number small enough never to overflow. With a limit of 40,
      // "Item39" is taken and "Item40" is not; a limit of 0 or less takes nothing.
      if (number >= limit) ok = false;
    }
    if (ok) numbers.push_back(int(number));
  }
  // Names that differ in case, such as "Item3" and "ITEM3", give the same number, which must be
  // handled once. Sorting puts 2 before 10, whatever their order in the file.
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
}

std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

// Expects a path that IsAllowedKeyPath has accepted, as it does not check it again. The key is
// opened if it exists and created otherwise. Any kind but kString is stored as a number, so
// skipped and failed items must not get here.
bool WriteValue(const std::string& keyPath, const IniItem& item) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS &&
      RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                      nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  LSTATUS status;
  if (item.kind == IniItem::kString) {
    // The size of a REG_SZ value includes the terminating null, hence the added 1.
    status = RegSetValueExA(key, item.name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(item.text.c_str()),
                            DWORD(item.text.size() + 1));
  } else {
    const DWORD value = item.number;
    status = RegSetValueExA(key, item.name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  }
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

}  // namespace

// The path must begin with kAllowedKeyPrefix in any case of letters, and every part between
// backslashes must be a usable name. A path that starts correctly is still refused if a part is
// "..", holds a control character or is empty: "A\B\" ends in an empty part.
bool IsAllowedKeyPath(const std::string& keyPath) {
  const size_t prefix = sizeof(kAllowedKeyPrefix) - 1;
  if (keyPath.size() < prefix || strncasecmp(keyPath.c_str(), kAllowedKeyPrefix, prefix) != 0) return false;
  size_t start = 0;
  for (;;) {
    const size_t end = keyPath.find('\\', start);
    const std::string part = keyPath.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part.empty() || part == "." || part == "..") return false;
    for (unsigned char c : part)
      if (c < 0x20) return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

// Only reports what it finds; Run decides what stops the import. A null byte anywhere marks the
// file as not text, and the lines are then not examined.
IniFileCheck CheckIniFile(const std::string& path) {
  IniFileCheck check;
  std::ifstream in(path, std::ios::binary);
  if (!in) return check;
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  check.readable = !in.bad();
  check.text = content.find('\0') == std::string::npos;
  if (!check.readable || !check.text) return check;
  // Skips a UTF-8 byte order mark, which would otherwise hide the "[" or ";" that opens the first
  // line.
  size_t start = content.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  for (int number = 1; start < content.size(); ++number) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    const std::string t = Trim(content.substr(start, end - start));
    start = end + 1;
    // As the INI reader sees it: a line that opens with "[" names a section.
    if (t.empty() || t[0] == ';' || t[0] == '#' || t[0] == '[') continue;
    const size_t eq = t.find('=');
    // Only the key has to be present: "Name=" is accepted, while "=5" is listed as skipped.
    if (eq != std::string::npos && !Trim(t.substr(0, eq)).empty()) continue;
    check.skippedLines.push_back(number);
  }
  return check;
}

// Run adds its own slash, so trailing ones are removed: "/opt/tool//" becomes "/opt/tool". A lone
// "/" is kept.
IniToRegistry::IniToRegistry(std::string programFolder) : programFolder_(std::move(programFolder)) {
  while (programFolder_.size() > 1 && programFolder_.back() == '/') programFolder_.pop_back();
}

std::string IniToRegistry::ProgramFolder() {
  char buffer[4096];
  // readlink adds no terminating null, so the string is built from the returned length. If the
  // link cannot be read, the current folder is used.
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return ".";
  std::string path(buffer, size_t(n));
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

RunResult IniToRegistry::Run(const std::string& commandLine) {
  RunResult result;
  if (commandLine.empty()) {
    result.error = "No .ini file is specified.\n";
    return result;
  }
  // The whole command line is taken as one file name below the program folder, spaces included; a
  // leading slash does not make it absolute.
  const std::string file = programFolder_ + "/" + commandLine;
  const IniFileCheck check = CheckIniFile(file);
  if (!check.readable) {
    result.error = "Cannot read the .ini file " + file + "\n";
    return result;
  }
  if (!check.text) {
    result.error = "The .ini file " + file + " is not a text file; nothing was written.\n";
    return result;
  }
  for (int line : check.skippedLines)
    result.warnings.push_back("Line " + std::to_string(line) + " of " + file +
                              " is neither a comment, a [section] nor key=value: skipped.\n");

  const std::string root = ReadIniString("Settings", "Root", file);
  // The default of 40 allows the numbers 0 to 39. A value that turns negative in the cast to int
  // leaves NumberedKeys with nothing to return.
  const int maxItems = int(GetPrivateProfileIntA("Settings", "max_items", 40, file.c_str()));
  QnTrace("max_items=%d\n", maxItems);
  const int maxSections = int(GetPrivateProfileIntA("Settings", "max_sections", 40, file.c_str()));
  QnTrace("max_sections=%d\n", maxSections);

  std::string firstFailed;
  for (int n : NumberedKeys("Settings", "Section", maxSections, file)) {
    // The name serves twice: as the registry key below root and as the INI section that holds the
    // items.
    const std::string section = ReadIniString("Settings", "Section" + std::to_string(n), file);
    if (section.empty()) continue;
    const std::string keyPath = root + "\\" + section;
    QnTrace("***** %s *****\n", keyPath.c_str());
    if (!IsAllowedKeyPath(keyPath)) {
      // Only the camera's own settings may be seeded from a file.
      QnTrace("%s - refused key\n", keyPath.c_str());
      result.refusedKeys.push_back(keyPath);
      result.warnings.push_back("The key " + keyPath + " lies outside " + kAllowedKeyPrefix + ": refused.\n");
      continue;
    }
    // Recorded before any item is read, so a key counts as accepted even if it has no items or its
    // writes fail.
    result.keys.push_back(keyPath);
    for (int i : NumberedKeys(section.c_str(), "Item", maxItems, file)) {
      const std::string itemKey = "Item" + std::to_string(i);
      const IniItem item = ParseIniItem(ReadIniString(section.c_str(), itemKey, file));
      // Inside the switch, continue goes on to the next item, while break leads to WriteValue
      // below.
      switch (item.kind) {
        case IniItem::kSkipped:
          continue;
        case IniItem::kFailed:
          QnTrace("%s - failed item\n", itemKey.c_str());
          continue;
        case IniItem::kString:
          QnTrace("%s [s] %s=%s\n", itemKey.c_str(), item.name.c_str(), item.text.c_str());
          break;
        case IniItem::kDecimal:
          // The trace shows the number as signed: 4294967295 appears as -1, though the registry
          // gets the unsigned value.
          QnTrace("%s [i] %s=%d (Decimal)\n", itemKey.c_str(), item.name.c_str(), int(item.number));
          break;
        case IniItem::kHex:
          QnTrace("%s [i] %s=%x (HEX)\n", itemKey.c_str(), item.name.c_str(), unsigned(item.number));
          break;
      }
      if (WriteValue(keyPath, item)) {
        ++result.valuesWritten;
      } else {
        QnTrace("%s - not written\n", itemKey.c_str());
        // The count is compared before it is raised, so only the first failure is kept for the
        // message.
        if (result.valuesNotWritten++ == 0) firstFailed = keyPath + " (" + item.name + ")";
      }
    }
  }
  // Refused keys are an error only when no key was accepted; otherwise they stay warnings.
  if (result.keys.empty() && !result.refusedKeys.empty()) {
    result.error = "Every key that " + file + " names lies outside " + kAllowedKeyPrefix + "; nothing was written.\n";
    return result;
  }
  // With 3 values written and 2 failed the message begins "2 of 5 values". Values already written
  // stay in the registry.
  if (result.valuesNotWritten > 0)
    result.error = std::to_string(result.valuesNotWritten) + " of " +
                   std::to_string(result.valuesNotWritten + result.valuesWritten) +
                   " values could not be written to the registry, the first " + firstFailed + ".\n";
  return result;
}

}  // namespace initoregistry
