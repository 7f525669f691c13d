// The line structure of an INI text, as the private-profile functions read and rewrite it.
#pragma once
#include <string_view>
#include <vector>

namespace qn {

enum class ProfileLineKind { Blank, Comment, Section, Key, Other };

struct ProfileLine {
  std::string_view text;    // without its line ending
  std::string_view ending;  // "\n", "\r\n" or "" for an unterminated last line
  ProfileLineKind kind = ProfileLineKind::Blank;
  std::string_view name;    // section or key name, trimmed
  std::string_view value;   // key value, trimmed, quotes kept
};

// Only the first part of an absurdly long line is looked at; the file itself is never altered by it.
constexpr size_t kMaxProfileLineLook = 65536;

std::string_view TrimProfileBlanks(std::string_view s);

// Section and key names compare without regard to the case of ASCII letters.
inline char LowerProfileChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
inline bool SameProfileName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a == b) return true;  // the usual case: written as read
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerProfileChar(a[i]) != LowerProfileChar(b[i])) return false;
  return true;
}

// The lines of `text`; the views point into `text`.
std::vector<ProfileLine> ParseProfileText(std::string_view text);

}  // namespace qn
