/*
 * Cuts an INI text into lines and sorts them by their first non-blank character, in one pass and
 * without copying. Every view in the result points into the caller's text, which must therefore
 * outlive the lines unchanged. Each line's text and ending, joined in order, give the input back
 * byte for byte.
 */
#include "platform/profile/ProfileText.h"

namespace qn {

namespace {
// Space, tab, carriage return, vertical tab and form feed.
inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
}  // namespace

std::string_view TrimProfileBlanks(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

std::vector<ProfileLine> ParseProfileText(std::string_view text) {
  std::vector<ProfileLine> lines;
  size_t pos = 0;
  // An empty text gives no lines, and a final newline adds no empty line after it.
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    ProfileLine line;
    if (nl == std::string_view::npos) {
      line.text = text.substr(pos);
      pos = text.size();
    } else {
      line.text = text.substr(pos, nl - pos);
      line.ending = text.substr(nl, 1);
      pos = nl + 1;
      // For "a=1\r\n" the newline is at 4: the text shrinks to "a=1" and the ending becomes the
      // two bytes from 3.
      if (!line.text.empty() && line.text.back() == '\r') {
        line.text.remove_suffix(1);
        line.ending = text.substr(nl - 1, 2);
      }
    }
    std::string_view look = TrimProfileBlanks(line.text.substr(0, kMaxProfileLineLook));
    if (look.empty()) {
      line.kind = ProfileLineKind::Blank;
    } else if (look.front() == ';') {
      line.kind = ProfileLineKind::Comment;
    } else if (look.front() == '[') {
      line.kind = ProfileLineKind::Section;
      std::string_view inner = look.substr(1);
      size_t close = inner.find(']');
      // "[ Main ] x" is named "Main"; without a closing bracket the rest of the line is the name.
      line.name = TrimProfileBlanks(close == std::string_view::npos ? inner : inner.substr(0, close));
    } else {
      size_t eq = look.find('=');
      std::string_view name =
          eq == std::string_view::npos ? std::string_view{} : TrimProfileBlanks(look.substr(0, eq));
      // Catches both "word" and "=5". Past here an equals sign was found, so eq + 1 is a valid
      // start.
      if (name.empty()) {
        line.kind = ProfileLineKind::Other;
      } else {
        line.kind = ProfileLineKind::Key;
        line.name = name;
        line.value = TrimProfileBlanks(look.substr(eq + 1));
      }
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace qn
