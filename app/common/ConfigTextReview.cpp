#include "app/common/ConfigTextReview.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <wx/confbase.h>
#include <wx/log.h>
#include <wx/wxcrt.h>

namespace {

bool IsLineEnd(wchar_t c)
{
    return c == '\n' || c == '\r';
}

// A UTF-32 file may hold any value; the toolkit asserts on one that is no character (a surrogate half or
// past U+10FFFF) when it encodes the text for its reader.
bool IsCharacter(wchar_t c)
{
    const uint32_t value = static_cast<uint32_t>(c);
    return value < 0xD800 || (value > 0xDFFF && value <= 0x10FFFF);
}

// The reader's unescaping of names: a backslash keeps the character after it, a last one is dropped.
wxString UnescapeName(const wchar_t* begin, const wchar_t* end)
{
    wxString name;
    name.reserve(end - begin);
    for (const wchar_t* p = begin; p < end; ++p) {
        if (*p == '\\' && ++p == end)
            break;
        name += *p;
    }
    return name;
}

struct ConfigLine {
    enum Kind { Plain, Header, NamelessKey, MarkedKey } kind = Plain;
    size_t begin = 0;  // first character
    size_t next = 0;   // after the line end
    // A key's leading '!' characters (written plainly or escaped), which the mended text leaves out.
    size_t markBegin = 0;
    size_t markEnd = 0;
    bool escapeName = false;  // what follows the marks would start a header or a comment
    wxString section;  // a header's group path as the reader resolves it, letter case folded
};

// One line as the reader parses it; the content ends at the line end or at a NUL, where the reader's
// C string ends.
ConfigLine ParseLine(const wchar_t* s, size_t begin, size_t end, int& depth)
{
    ConfigLine line;
    size_t i = begin;
    while (i < end && wxIsspace(s[i]))
        ++i;
    if (i == end || s[i] == ';' || s[i] == '#')
        return line;
    if (s[i] == '[') {
        size_t j = i;
        for (;;) {
            if (++j >= end)
                return line;  // no closing bracket: the reader skips the line
            if (s[j] == ']')
                break;
            if (s[j] == '\\' && ++j >= end)
                return line;
        }
        wxArrayString parts;
        {
            wxLogNull quiet;  // "extra '..'" warnings
            wxSplitPath(parts, wxT("/") + UnescapeName(s + i + 1, s + j));
        }
        depth = std::max(depth, static_cast<int>(parts.size()));
        line.kind = ConfigLine::Header;
        for (const wxString& part : parts)
            line.section << wxT('/') << part.Lower();
        return line;
    }
    size_t k = i;
    while (k < end && s[k] != '=') {
        if (s[k] == '\\' && ++k >= end)
            break;
        ++k;
    }
    const wxString key = UnescapeName(s + i, s + i + wxString(s + i, s + k).Trim().length());
    size_t equals = k;
    while (equals < end && wxIsspace(s[equals]))
        ++equals;
    if (equals >= end || s[equals] != '=')
        return line;  // "'=' expected": no entry is made
    if (key.empty()) {
        line.kind = ConfigLine::NamelessKey;
        return line;
    }
    // The reader makes a key whose name starts with '!' unchangeable: the program's own writes to it are
    // refused with an error box and lost. The marks go, with the blanks between them (the reader would
    // skip those and find a mark again); a name left starting with '[', ';' or '#' is escaped so that the
    // line stays a key, and a key that is nothing but marks has no name.
    if (key[0] == '!') {
        const size_t keyEnd = i + wxString(s + i, s + k).Trim().length();
        size_t named = i;
        while (named < keyEnd) {
            if (s[named] == '!' || wxIsspace(s[named]))
                ++named;
            else if (s[named] == '\\' && named + 1 < keyEnd && s[named + 1] == '!')
                named += 2;
            else
                break;
        }
        if (UnescapeName(s + named, s + keyEnd).empty()) {
            line.kind = ConfigLine::NamelessKey;
            return line;
        }
        line.kind = ConfigLine::MarkedKey;
        line.markBegin = i;
        line.markEnd = named;
        line.escapeName = s[named] == '[' || s[named] == ';' || s[named] == '#';
    }
    int keyDepth = 1;
    for (wxUniChar c : key)
        keyDepth += c == '/';
    depth = std::max(depth, keyDepth);
    return line;
}

} // namespace

ConfigTextReview ReviewConfigText(const wxString& text)
{
    ConfigTextReview review;
    // Whole, with its length: a C string copy would end at a NUL byte the text may hold.
    std::wstring wide = text.ToStdWstring();
    const wchar_t* s = wide.c_str();
    const size_t length = wide.size();

    // Blocks of lines, each a header (or the start of the text) with the lines under it.
    struct Block {
        size_t headerLine = 0;
        std::vector<size_t> lines;
        size_t repeats = 0;  // the earlier block of the same section, or 0 for none
    };
    std::vector<ConfigLine> lines;
    std::vector<Block> blocks(1);
    std::map<wxString, size_t> firstBlockOfSection;
    for (size_t at = 0; at < length;) {
        size_t end = at;
        while (end < length && !IsLineEnd(s[end]))
            ++end;
        size_t next = end;
        if (next < length)
            next += (s[next] == '\r' && next + 1 < length && s[next + 1] == '\n') ? 2 : 1;
        size_t replaced = 0;
        for (size_t i = at; i < end; ++i) {
            if (!IsCharacter(s[i])) {
                wide[i] = 0xFFFD;
                ++replaced;
            }
        }
        if (replaced != 0)
            review.changes.push_back(wxString::Format(wxT("line %zu: %zu values that are no character replaced"),
                                                      lines.size() + 1, replaced));
        size_t content = at;
        while (content < end && s[content] != '\0')
            ++content;
        ConfigLine line = ParseLine(s, at, content, review.depth);
        line.begin = at;
        line.next = next;
        const size_t number = lines.size();
        if (line.kind == ConfigLine::NamelessKey) {
            review.changes.push_back(wxString::Format(wxT("line %zu: a key without a name was dropped"), number + 1));
        } else if (line.kind == ConfigLine::Header && !line.section.empty()) {
            auto known = firstBlockOfSection.find(line.section);
            if (known == firstBlockOfSection.end()) {
                firstBlockOfSection.emplace(line.section, blocks.size());
                blocks.push_back({number, {number}});
            } else {
                // The reader cannot take a group's header twice: the lines join the first one.
                review.changes.push_back(wxString::Format(wxT("line %zu: section repeated from line %zu; merged"),
                                                          number + 1, blocks[known->second].headerLine + 1));
                blocks.push_back({number, {}, known->second});
            }
        } else {
            if (line.kind == ConfigLine::MarkedKey)
                review.changes.push_back(wxString::Format(
                    wxT("line %zu: the '!' that made a key unchangeable was dropped"), number + 1));
            // The root group ("[]") may come any number of times: it stays where it is.
            if (line.kind == ConfigLine::Header)
                blocks.push_back({number, {number}});
            else
                blocks.back().lines.push_back(number);
        }
        lines.push_back(std::move(line));
        at = next;
    }
    if (review.changes.empty()) {
        review.mended = text;
        return review;
    }

    // A repeated block hands its lines to the first block of its section.
    for (size_t b = 1; b < blocks.size(); ++b) {
        if (blocks[b].repeats != 0) {
            std::vector<size_t>& first = blocks[blocks[b].repeats].lines;
            first.insert(first.end(), blocks[b].lines.begin(), blocks[b].lines.end());
        }
    }
    for (const Block& block : blocks) {
        if (block.repeats != 0)
            continue;
        for (size_t n : block.lines) {
            const ConfigLine& line = lines[n];
            if (line.kind == ConfigLine::MarkedKey)
                review.mended << wxString(s + line.begin, s + line.markBegin) << (line.escapeName ? wxT("\\") : wxT(""))
                              << wxString(s + line.markEnd, s + line.next);
            else
                review.mended += wxString(s + line.begin, s + line.next);
            if (line.next == line.begin || !IsLineEnd(s[line.next - 1]))
                review.mended += wxT('\n');
        }
    }
    return review;
}
