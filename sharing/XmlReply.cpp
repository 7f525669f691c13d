#include "sharing/XmlReply.h"

#include <wx/log.h>
#include <wx/sstream.h>
#include <wx/xml/xml.h>

#include <cstdlib>

bool ParseXmlReply(const std::string& bytes, wxXmlDocument& document)
{
    if (bytes.empty())
        return false;
    wxLogNull quiet;
    wxStringInputStream stream(wxString::FromUTF8(bytes.data(), bytes.size()));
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
    wxXmlNode* first = FirstElement(parent);
    if (!first || first->GetName() == name)
        return first;
    return NextElementNamed(first, name);
}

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
    return std::strtol(text.c_str(), nullptr, 10);
}

bool RootIs(const wxXmlDocument& document, const wxString& name)
{
    const wxXmlNode* root = document.GetRoot();
    return root && root->GetName() == name && FirstElement(root);
}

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
