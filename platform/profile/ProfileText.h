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

// The lines of `text`; the views point into `text`.
std::vector<ProfileLine> ParseProfileText(std::string_view text);

}  // namespace qn
