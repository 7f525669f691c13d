/*
 * Turns the bytes of a web service's reply into a wxXmlDocument and offers small helpers to walk
 * it. ParseXmlReply first runs the bytes through a throwaway expat parser that counts nesting, and
 * has the tree built only when that pass found the depth within the limit. The walking helpers
 * accept a null node and answer null, empty text or 0, so a lookup can be chained, for example
 * ElementNumber over ChildElementNamed, and tested once at the end.
 */
#include "sharing/XmlReply.h"

#include <expat.h>
#include <wx/log.h>
#include <wx/sstream.h>
#include <wx/xml/xml.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "app/common/TextUtils.h"

namespace {

// What the expat callbacks share through the user data pointer. The parser is kept here because
// OpenElement needs it to stop the run.
struct NestingCount {
    XML_Parser parser = nullptr;
    int depth = 0;
    bool tooDeep = false;
};

void XMLCALL OpenElement(void* data, const XML_Char*, const XML_Char**)
{
    NestingCount& count = *static_cast<NestingCount*>(data);
    // The root counts as 1, so the 256th level still passes and the 257th stops the parser.
    // XML_FALSE makes the stop final, and XML_Parse then reports an error; the flag is what tells
    // this stop from malformed input.
    if (++count.depth > kMaxXmlReplyDepth) {
        count.tooDeep = true;
        XML_StopParser(count.parser, XML_FALSE);
    }
}

void XMLCALL CloseElement(void* data, const XML_Char*)
{
    --static_cast<NestingCount*>(data)->depth;
}

void XMLCALL Skip(void*, const XML_Char*, int) {}

}  // namespace

bool XmlReplyNestsTooDeep(const std::string& bytes)
{
    std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate("UTF-8"), &XML_ParserFree);
    if (!parser)
        return true;  // unchecked is refused
    NestingCount count;
    count.parser = parser.get();
    XML_SetUserData(count.parser, &count);
    XML_SetElementHandler(count.parser, &OpenElement, &CloseElement);
    // With a default handler declared entities stay unexpanded, as in the document tree.
    XML_SetDefaultHandler(count.parser, &Skip);
    // The result is ignored on purpose: a malformed reply that stays shallow is not too deep, and
    // document.Load turns it down later.
    FeedXmlReply(count.parser, bytes.data(), bytes.size());
    return count.tooDeep;
}

bool FeedXmlReply(XML_ParserStruct* parser, const char* data, size_t size)
{
    size_t at = 0;
    constexpr size_t kPiece = size_t(1) << 30;  // XML_Parse counts in int
    // Runs once even for size 0, so that expat gets its final call. With 2.5 GiB the pieces are 1,
    // 1 and 0.5 GiB, and last is true just for the third.
    do {
        const size_t length = std::min(kPiece, size - at);
        const bool last = at + length == size;
        if (XML_Parse(parser, data + at, static_cast<int>(length), last) != XML_STATUS_OK)
            return false;
        at += length;
    } while (at < size);
    return true;
}

bool ParseXmlReply(const std::string& bytes, wxXmlDocument& document)
{
    // The depth is checked before any tree is built: freeing a very deep one overflows the stack.
    if (bytes.empty() || XmlReplyNestsTooDeep(bytes))
        return false;
    wxLogNull quiet;
    wxStringInputStream stream(FromUtf8Text(bytes));
    return document.Load(stream, wxT("UTF-8")) && document.GetRoot();
}

wxXmlNode* FirstElement(const wxXmlNode* parent)
{
    for (wxXmlNode* child = parent ? parent->GetChildren() : nullptr; child; child = child->GetNext())
        if (child->GetType() == wxXML_ELEMENT_NODE)
            return child;
    return nullptr;
}

wxXmlNode* NextElement(const wxXmlNode* node)
{
    for (wxXmlNode* next = node ? node->GetNext() : nullptr; next; next = next->GetNext())
        if (next->GetType() == wxXML_ELEMENT_NODE)
            return next;
    return nullptr;
}

wxXmlNode* NextElementNamed(const wxXmlNode* node, const wxString& name)
{
    for (wxXmlNode* next = NextElement(node); next; next = NextElement(next))
        if (next->GetName() == name)
            return next;
    return nullptr;
}

wxXmlNode* ChildElementNamed(const wxXmlNode* parent, const wxString& name)
{
    // The first child is tested here because NextElementNamed begins its search after the node it
    // is given.
    wxXmlNode* first = FirstElement(parent);
    if (!first || first->GetName() == name)
        return first;
    return NextElementNamed(first, name);
}

// Text pieces are not joined: when a child element splits the text, just the part before it comes
// back.
wxString ElementText(const wxXmlNode* node)
{
    for (wxXmlNode* child = node ? node->GetChildren() : nullptr; child; child = child->GetNext())
        if (child->GetType() == wxXML_TEXT_NODE || child->GetType() == wxXML_CDATA_SECTION_NODE)
            return child->GetContent();
    return wxString();
}

long ElementNumber(const wxXmlNode* node)
{
    const std::string text = ElementText(node).utf8_string();
    // strtol skips leading white space and stops at the first character that does not fit: "42 kB"
    // gives 42, "abc" gives 0. Values out of range end at the limits of long.
    return std::strtol(text.c_str(), nullptr, 10);
}

bool RootIs(const wxXmlDocument& document, const wxString& name)
{
    const wxXmlNode* root = document.GetRoot();
    return root && root->GetName() == name && FirstElement(root);
}

// Works byte by byte; multi-byte UTF-8 passes unchanged because the five special characters are
// ASCII. Apply it once, to raw text: the ampersand of an existing entity is escaped again.
std::string XmlEscape(const std::string& text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&apos;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}
