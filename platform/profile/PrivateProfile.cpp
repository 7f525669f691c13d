// INI files follow Windows' private-profile rules. A file name without a folder is taken relative
// to the current working directory (Windows would look in its own folder).
#include "platform/profile/PrivateProfile.h"

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/profile/AtomicFile.h"
#include "platform/profile/ProfileCache.h"
#include "platform/profile/ProfileSectionReader.h"

namespace {

using Kind = qn::ProfileLineKind;
using Line = qn::ProfileLine;

std::string_view trim(std::string_view s) { return qn::TrimProfileBlanks(s); }

char lower(char c) { return qn::LowerProfileChar(c); }

bool sameName(std::string_view a, std::string_view b) { return qn::SameProfileName(a, b); }

std::string_view unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

// Calls f(line, index) for each line inside a section named `section` (every occurrence of it).
template <typename F>
void forEachInSection(const std::vector<Line>& lines, std::string_view section, F f) {
  bool inside = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].kind == Kind::Section) {
      inside = sameName(lines[i].name, section);
      continue;
    }
    if (inside) f(lines[i], i);
  }
}

const Line* findKey(const qn::ProfileFile* file, std::string_view section, std::string_view key) {
  return file ? file->keys->Find(section, key) : nullptr;
}

// Copies a string with the single-string truncation rule: at most size-1 characters and a terminator.
DWORD copyString(std::string_view s, LPSTR buffer, DWORD size) {
  size_t n = s.size() < size ? s.size() : size - 1;
  if (n) std::memcpy(buffer, s.data(), n);
  buffer[n] = '\0';
  return static_cast<DWORD>(n);
}

// Copies a list of null-terminated strings followed by one more null; when it does not fit, the
// last string is cut, two nulls end the buffer and size-2 is returned.
DWORD copyList(const std::vector<std::string_view>& items, LPSTR buffer, DWORD size) {
  std::string list;
  for (std::string_view item : items) {
    list.append(item.data(), item.size());
    list.push_back('\0');
  }
  if (list.size() + 1 <= size) {
    if (!list.empty()) std::memcpy(buffer, list.data(), list.size());
    buffer[list.size()] = '\0';
    if (list.empty() && size >= 2) buffer[1] = '\0';
    return static_cast<DWORD>(list.size());
  }
  if (size < 2) {
    buffer[0] = '\0';
    return 0;
  }
  std::memcpy(buffer, list.data(), size - 2);
  buffer[size - 2] = '\0';
  buffer[size - 1] = '\0';
  return size - 2;
}

// The parsed file, from the cache while the file is unchanged; null when it cannot be read. It
// stays valid for the rest of the call, kept by the thread's read scope or by `hold`.
const qn::ProfileFile* load(LPCSTR fileName, std::shared_ptr<const qn::ProfileFile>& hold) {
  if (!fileName || !*fileName) return nullptr;
  return qn::ReadProfileFile(fileName, hold);
}

const std::vector<Line> kNoLines;

const std::vector<Line>& linesOf(const qn::ProfileFile* file) { return file ? file->lines : kNoLines; }

void addUnique(std::vector<std::string_view>& names, std::string_view name) {
  for (std::string_view n : names)
    if (sameName(n, name)) return;
  names.push_back(name);
}

bool hasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// The value of `key` in `section` (trimmed) of a parsed file, or the default: the key reads of
// the functions below and of the section reader.
DWORD stringOf(const qn::ProfileFile* file, std::string_view section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
               DWORD size) {
  if (const Line* line = findKey(file, section, trim(key))) return copyString(unquote(line->value), buffer, size);
  // Windows drops trailing blanks of the default.
  std::string_view def = defaultValue ? std::string_view(defaultValue) : std::string_view{};
  size_t end = def.find_last_not_of(' ');
  def = end == std::string_view::npos ? std::string_view{} : def.substr(0, end + 1);
  return copyString(def, buffer, size);
}

UINT intOf(const qn::ProfileFile* file, std::string_view section, LPCSTR key, int defaultValue) {
  if (!file) return static_cast<UINT>(defaultValue);
  const Line* line = findKey(file, section, trim(key));
  if (!line) return static_cast<UINT>(defaultValue);
  std::string_view v = trim(unquote(line->value));
  // An empty value reads as the empty string, which Windows turns into the default.
  if (v.empty()) return static_cast<UINT>(defaultValue);
  size_t i = 0;
  bool negative = false;
  if (v[i] == '+' || v[i] == '-') negative = v[i++] == '-';
  UINT result = 0;  // unsigned arithmetic: overflow wraps as the Windows parser does, never UB
  if (i + 1 < v.size() && v[i] == '0' && (v[i + 1] == 'x' || v[i + 1] == 'X')) {
    for (i += 2; i < v.size(); ++i) {
      char c = lower(v[i]);
      UINT digit;
      if (c >= '0' && c <= '9') digit = static_cast<UINT>(c - '0');
      else if (c >= 'a' && c <= 'f') digit = static_cast<UINT>(c - 'a' + 10);
      else break;
      result = result * 16u + digit;
    }
  } else {
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) result = result * 10u + static_cast<UINT>(v[i] - '0');
  }
  return negative ? 0u - result : result;
}

}  // namespace

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                               LPCSTR fileName) {
  if (!buffer || size == 0) return 0;
  std::shared_ptr<const qn::ProfileFile> hold;
  const qn::ProfileFile* file = load(fileName, hold);
  const std::vector<Line>& lines = linesOf(file);

  if (!section) {
    std::vector<std::string_view> names;
    for (const Line& line : lines)
      if (line.kind == Kind::Section) addUnique(names, line.name);
    return copyList(names, buffer, size);
  }
  if (!key) {
    std::vector<std::string_view> names;
    forEachInSection(lines, trim(section), [&](const Line& line, size_t) {
      if (line.kind == Kind::Key) addUnique(names, line.name);
    });
    return copyList(names, buffer, size);
  }
  return stringOf(file, trim(section), key, defaultValue, buffer, size);
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName) {
  if (!section || !key) return static_cast<UINT>(defaultValue);
  std::shared_ptr<const qn::ProfileFile> hold;
  return intOf(load(fileName, hold), trim(section), key, defaultValue);
}

BOOL WritePrivateProfileStringA(LPCSTR sectionArg, LPCSTR keyArg, LPCSTR valueArg, LPCSTR fileName) {
  if (!fileName || !*fileName || !sectionArg) return FALSE;
  std::string_view section = trim(sectionArg);
  std::string_view key = keyArg ? trim(keyArg) : std::string_view{};
  std::string_view value = valueArg ? std::string_view(valueArg) : std::string_view{};
  // A line break or a delimiter in a name would write lines other than the one asked for.
  if (section.empty() || hasLineBreak(section) || section.find(']') != std::string_view::npos) return FALSE;
  if (keyArg && (key.empty() || hasLineBreak(key) || key.find('=') != std::string_view::npos ||
                 key.front() == ';' || key.front() == '['))
    return FALSE;
  if (valueArg && hasLineBreak(value)) return FALSE;

  qn::FileLock lock(fileName);
  if (!lock.locked()) return FALSE;
  std::string text;
  qn::ReadResult r = qn::ReadWholeFile(fileName, text);
  if (r != qn::ReadResult::Ok && r != qn::ReadResult::Missing) return FALSE;
  std::vector<Line> lines = qn::ParseProfileText(text);
  std::string_view newline = "\n";
  if (!lines.empty() && !lines.front().ending.empty()) newline = lines.front().ending;

  std::vector<bool> drop(lines.size(), false);
  std::string replacement;
  size_t replaceAt = std::string::npos;  // line index replaced by `replacement`
  size_t insertAfter = std::string::npos;  // line index after which `replacement` is inserted
  bool append = false;
  bool changed = false;

  if (!keyArg) {
    bool inside = false;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].kind == Kind::Section) inside = sameName(lines[i].name, section);
      if (inside) drop[i] = changed = true;
    }
  } else if (!valueArg) {
    forEachInSection(lines, section, [&](const Line& line, size_t i) {
      if (line.kind == Kind::Key && sameName(line.name, key)) drop[i] = changed = true;
    });
  } else {
    changed = true;
    size_t header = std::string::npos;
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].kind == Kind::Section && sameName(lines[i].name, section)) {
        header = i;
        break;
      }
    forEachInSection(lines, section, [&](const Line& line, size_t i) {
      if (replaceAt == std::string::npos && line.kind == Kind::Key && sameName(line.name, key)) replaceAt = i;
    });
    if (replaceAt != std::string::npos) {
      replacement.assign(lines[replaceAt].name);
    } else if (header != std::string::npos) {
      insertAfter = header;
      for (size_t i = header + 1; i < lines.size() && lines[i].kind != Kind::Section; ++i)
        if (lines[i].kind == Kind::Key || lines[i].kind == Kind::Other) insertAfter = i;
      replacement.assign(key);
    } else {
      append = true;
      replacement.assign(key);
    }
    replacement.push_back('=');
    replacement.append(value);
  }
  if (!changed) return TRUE;

  std::string out;
  out.reserve(text.size() + replacement.size() + section.size() + 8);
  auto emit = [&](std::string_view s, std::string_view ending) {
    out.append(s);
    out.append(ending.empty() ? newline : ending);
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    if (drop[i]) continue;
    if (i == replaceAt) {
      emit(replacement, lines[i].ending);
      continue;
    }
    emit(lines[i].text, lines[i].ending);
    if (i == insertAfter) emit(replacement, newline);
  }
  if (append) {
    out.append("[").append(section).append("]").append(newline);
    emit(replacement, newline);
  }
  const bool written = qn::ReplaceFileAtomically(fileName, out);
  qn::ForgetProfileFile(fileName);
  return written ? TRUE : FALSE;
}

DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR fileName) {
  if (!buffer || size == 0) return 0;
  std::shared_ptr<const qn::ProfileFile> hold;
  const qn::ProfileFile* file = section ? load(fileName, hold) : nullptr;
  const std::vector<Line>& lines = linesOf(file);
  std::vector<std::string> entries;
  if (section) {
    forEachInSection(lines, trim(section), [&](const Line& line, size_t) {
      if (line.kind == Kind::Key)
        entries.push_back(std::string(line.name) + "=" + std::string(line.value));
      else if (line.kind == Kind::Other)
        entries.emplace_back(trim(line.text.substr(0, qn::kMaxProfileLineLook)));
    });
  }
  std::vector<std::string_view> views(entries.begin(), entries.end());
  return copyList(views, buffer, size);
}

DWORD GetPrivateProfileSectionNamesA(LPSTR buffer, DWORD size, LPCSTR fileName) {
  return GetPrivateProfileStringA(nullptr, nullptr, nullptr, buffer, size, fileName);
}

namespace qn {

ProfileSectionReader::ProfileSectionReader(const std::string& section, const std::string& path)
    : section_(section), trimmedSection_(trim(section)), path_(path), scopeStamp_(ProfileScopeStamp()) {}

const ProfileFile* ProfileSectionReader::File() const {
  if (*scopeStamp_ != 0 && *scopeStamp_ == stamp_) return file_;
  file_ = load(path_.c_str(), hold_);
  stamp_ = *scopeStamp_;  // after the look-up, which may have forgotten a file it could not read
  return file_;
}

uint64_t ProfileSectionReader::Version() const {
  const ProfileFile* file = File();
  return file ? file->version : 0;
}

UINT ProfileSectionReader::Int(const char* key, int defaultValue) const {
  if (!key) return static_cast<UINT>(defaultValue);
  return intOf(File(), trimmedSection_, key, defaultValue);
}

DWORD ProfileSectionReader::String(const char* key, const char* defaultValue, char* buffer, DWORD size) const {
  if (!key) return GetPrivateProfileStringA(section_.c_str(), key, defaultValue, buffer, size, path_.c_str());
  if (!buffer || size == 0) return 0;
  return stringOf(File(), trimmedSection_, key, defaultValue, buffer, size);
}

}  // namespace qn
