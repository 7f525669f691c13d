// Reading an XML file into a toolkit document only after the toolkit's own parser (expat, driven the way
// the toolkit drives it) has shown that its elements nest no deeper than a bound: the toolkit builds,
// copies and frees its node trees recursively, also after a failed parse, so a deep file would overflow
// the stack. A file that does not parse is refused before the toolkit sees it, and the reason names the
// line, so that the caller's message can name the file.
#pragma once
#include <cstddef>
#include <vector>
#include <wx/string.h>

class wxXmlDocument;

// Deeper than any file the program writes or ships.
constexpr int kMaxXmlDepth = 256;
// Larger than any project, catalogue or skin file.
constexpr size_t kMaxXmlFileBytes = 64 * 1024 * 1024;

struct XmlLoadLimits {
    int maxDepth = kMaxXmlDepth;
    size_t maxBytes = kMaxXmlFileBytes;
    int flags = 0;  // the toolkit's wxXMLDOC_* flags
};

// The deepest element nesting the parser reaches in the text, up to where it stops (at the end, at an
// error, or one level past `stopAbove`); *error (when given) gets the parser's complaint with its line,
// empty when the text is well formed.
int XmlElementDepth(const char* text, size_t length, int stopAbove, wxString* error = nullptr);

// True with the file's bytes read whole; otherwise false with *problem (when given) saying why ("is
// missing", "cannot be opened", "cannot be read", "is too large").
bool ReadXmlFileBytes(const wxString& path, std::vector<char>& bytes, wxString* problem = nullptr,
                      size_t maxBytes = kMaxXmlFileBytes);

// True with the document loaded; otherwise false, the document left empty and *problem (when given) says
// why ("is missing", "is too large", "is nested too deeply", "is not well formed: ... at line N").
bool LoadXmlFileBounded(wxXmlDocument& document, const wxString& path, wxString* problem = nullptr,
                        const XmlLoadLimits& limits = XmlLoadLimits());
bool LoadXmlTextBounded(wxXmlDocument& document, const char* text, size_t length, wxString* problem = nullptr,
                        const XmlLoadLimits& limits = XmlLoadLimits());
