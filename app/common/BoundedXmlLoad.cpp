/*
 * Loads XML in two passes over the same bytes: expat first measures the nesting and checks the
 * syntax without building anything, and only then does wxXmlDocument build its tree.
 * LoadXmlFileBounded reads the file whole and passes the bytes to LoadXmlTextBounded, which calls
 * XmlElementDepth before the toolkit's Load. Refusals of a document go through one helper, so a
 * failed load leaves it empty.
 */
#include "app/common/BoundedXmlLoad.h"

#include <algorithm>
#include <expat.h>
#include <limits>
#include <vector>
#include <wx/file.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/strconv.h>
#include <wx/xml/xml.h>

namespace {

// State of one parse, handed to the handlers as expat's user data. The parser is kept in it
// because OnStart needs the handle to stop the parse.
struct DepthCount {
    XML_Parser parser = nullptr;
    int depth = 0;
    int deepest = 0;
    int stopAbove = 0;
};

void XMLCALL OnStart(void* data, const XML_Char*, const XML_Char**)
{
    auto* count = static_cast<DepthCount*>(data);
    if (++count->depth > count->deepest)
        count->deepest = count->depth;
    // With stopAbove 256 the 257th open element sets deepest to 257 and stops the parse, so the
    // result exceeds the bound by one. XML_FALSE makes the stop final: XML_Parse then returns an
    // error with the code XML_ERROR_ABORTED.
    if (count->depth > count->stopAbove)
        XML_StopParser(count->parser, XML_FALSE);
}

void XMLCALL OnEnd(void* data, const XML_Char*)
{
    // Only the current depth falls; deepest keeps its peak, so siblings do not add up.
    --static_cast<DepthCount*>(data)->depth;
}

// Set as the toolkit sets it: a default handler keeps internal entities unexpanded.
void XMLCALL OnDefault(void*, const XML_Char*, int) {}

// The toolkit's table for an encoding expat lacks: each byte converted alone with the toolkit's converter.
// Only an encoding of single bytes has such a table. One with wider units ("utf16", "UTF-32") is refused:
// converting one byte there as a terminated string reads past it, looking for a NUL as wide as a unit.
int XMLCALL OnUnknownEncoding(void*, const XML_Char* name, XML_Encoding* info)
{
    wxCSConv conv(wxString(name, wxConvLibc));
    if (!conv.IsOk() || conv.GetMBNulLen() != 1)
        return 0;
    info->map[0] = 0;
    for (int byte = 1; byte < 256; ++byte) {
        const char in = static_cast<char>(byte);
        wchar_t out[4] = {0};
        // A byte that does not convert to exactly one wide character gets -1, which expat treats
        // as malformed input.
        info->map[byte] = conv.ToWChar(out, 4, &in, 1) == 1 ? static_cast<int>(out[0]) : -1;
    }
    info->data = nullptr;
    // No converter is needed, since expat calls one only for map entries of -2 and below, which
    // mark multi-byte sequences.
    info->convert = nullptr;
    info->release = nullptr;
    return 1;
}

bool Refuse(wxXmlDocument& document, wxString* problem, const wxString& why)
{
    // Whatever the caller's document held before is dropped too, so a refused load cannot be
    // mistaken for the previous content.
    document = wxXmlDocument();
    if (problem)
        *problem = why;
    return false;
}

} // namespace

int XmlElementDepth(const char* text, size_t length, int stopAbove, wxString* error)
{
    DepthCount count;
    count.stopAbove = stopAbove;
    count.parser = XML_ParserCreate(nullptr);
    if (!count.parser) {
        if (error)
            *error = wxT("cannot be parsed (out of memory)");
        // The largest int exceeds any smaller bound, so a caller that compares the depth refuses
        // the text.
        return std::numeric_limits<int>::max();
    }
    XML_SetUserData(count.parser, &count);
    XML_SetElementHandler(count.parser, OnStart, OnEnd);
    XML_SetDefaultHandler(count.parser, OnDefault);
    XML_SetUnknownEncodingHandler(count.parser, OnUnknownEncoding, nullptr);
    // In pieces, as the toolkit reads a stream; a length beyond int is never handed over at once.
    constexpr size_t kPiece = 16384;
    XML_Status status = XML_STATUS_OK;
    size_t at = 0;
    // The body runs at least once, so an empty text still gets its final call and is reported as
    // having no element. 40000 bytes go in as 16384, 16384 and 7232, the last one marked final.
    do {
        const size_t piece = std::min(kPiece, length - at);
        at += piece;
        status = XML_Parse(count.parser, text + at - piece, static_cast<int>(piece), at == length);
    } while (status == XML_STATUS_OK && at < length);
    if (error) {
        error->clear();
        // An aborted parse is the depth stop made by OnStart, not a syntax error. It leaves the
        // error empty and shows only in the returned depth.
        if (status == XML_STATUS_ERROR && XML_GetErrorCode(count.parser) != XML_ERROR_ABORTED)
            *error = wxString::Format(wxT("%s at line %lu"), wxString(XML_ErrorString(XML_GetErrorCode(count.parser)),
                                                                       wxConvUTF8),
                                      static_cast<unsigned long>(XML_GetCurrentLineNumber(count.parser)));
    }
    XML_ParserFree(count.parser);
    return count.deepest;
}

bool LoadXmlTextBounded(wxXmlDocument& document, const char* text, size_t length, wxString* problem,
                        const XmlLoadLimits& limits)
{
    if (length > limits.maxBytes)
        return Refuse(document, problem, wxT("is too large"));
    wxString error;
    // The depth is compared before the error is looked at, because a text stopped for its depth
    // comes back with no error.
    if (XmlElementDepth(text, length, limits.maxDepth, &error) > limits.maxDepth)
        return Refuse(document, problem, wxT("is nested too deeply"));
    if (!error.empty())
        return Refuse(document, problem, wxT("is not well formed: ") + error);
    // The stream reads the caller's buffer without copying it, so the text must stay valid until
    // Load returns.
    wxMemoryInputStream stream(text, length);
    bool loaded = false;
    {
        wxLogNull quiet;  // the parser has already passed it; a complaint here would not name the file
        loaded = document.Load(stream, wxT("UTF-8"), limits.flags) && document.GetRoot();
    }
    if (!loaded)
        return Refuse(document, problem, wxT("cannot be read as XML"));
    if (problem)
        problem->clear();
    return true;
}

bool ReadXmlFileBytes(const wxString& path, std::vector<char>& bytes, wxString* problem, size_t maxBytes)
{
    const auto refuse = [problem](const wxString& why) {
        if (problem)
            *problem = why;
        return false;
    };
    bytes.clear();
    if (!wxFileName::FileExists(path))
        return refuse(wxT("is missing"));
    wxFile file;
    {
        wxLogNull quiet;
        if (!file.Open(path))
            return refuse(wxT("cannot be opened"));
    }
    const wxFileOffset size = file.Length();
    // Tested before the cast below, which would turn the -1 of a failed Length into a huge
    // unsigned size.
    if (size < 0)
        return refuse(wxT("cannot be read"));
    if (static_cast<unsigned long long>(size) > maxBytes)
        return refuse(wxT("is too large"));
    bytes.resize(static_cast<size_t>(size));
    // An empty file counts as read, with no bytes; the XML check refuses it later. A short read is
    // a failure, and the partial bytes are dropped.
    if (!bytes.empty() && file.Read(bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        bytes.clear();
        return refuse(wxT("cannot be read"));
    }
    return true;
}

bool LoadXmlFileBounded(wxXmlDocument& document, const wxString& path, wxString* problem, const XmlLoadLimits& limits)
{
    std::vector<char> bytes;
    wxString why;
    if (!ReadXmlFileBytes(path, bytes, &why, limits.maxBytes))
        return Refuse(document, problem, why);
    return LoadXmlTextBounded(document, bytes.data(), bytes.size(), problem, limits);
}
