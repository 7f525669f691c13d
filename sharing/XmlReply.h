// Reading the XML replies of the web services: parsing, and walking elements by their qualified names
// exactly as they appear (prefix included, case-sensitive).
#pragma once
#include <cstddef>
#include <string>
#include <wx/string.h>

class wxXmlDocument;
class wxXmlNode;

// Replies never nest deeper than this; a document tree much deeper overflows the stack when it is freed.
constexpr int kMaxXmlReplyDepth = 256;

// Parses a reply as UTF-8 XML, quietly; false for an empty, malformed or too deeply nested reply.
bool ParseXmlReply(const std::string& bytes, wxXmlDocument& document);
// Elements nest deeper than kMaxXmlReplyDepth before the reply ends or turns out malformed.
bool XmlReplyNestsTooDeep(const std::string& bytes);
// Gives an expat parser the whole reply, in pieces its int lengths can count; false where it fails or stops.
bool FeedXmlReply(struct XML_ParserStruct* parser, const char* data, size_t size);
// The first element child, the next element sibling (none at the end).
wxXmlNode* FirstElement(const wxXmlNode* parent);
wxXmlNode* NextElement(const wxXmlNode* node);
// The next element sibling with that name.
wxXmlNode* NextElementNamed(const wxXmlNode* node, const wxString& name);
// The first element child with that name.
wxXmlNode* ChildElementNamed(const wxXmlNode* parent, const wxString& name);
// The text of the first text child; empty when there is none.
wxString ElementText(const wxXmlNode* node);
// The leading decimal number of the element's text, 0 when there is none.
long ElementNumber(const wxXmlNode* node);
// The root exists, has that name and has child elements.
bool RootIs(const wxXmlDocument& document, const wxString& name);
// Text escaped for an XML element or a quoted attribute.
std::string XmlEscape(const std::string& text);
