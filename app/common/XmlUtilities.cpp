/*
 * Finds nodes in the toolkit's XML trees, converts numbers in attributes without regard to the
 * current locale, and saves documents. The property functions go through the parse and format
 * functions here, so reading and writing agree on the decimal point. Null nodes are tolerated:
 * lookups give null, reads give 0 and additions do nothing.
 */
#include "app/common/XmlUtilities.h"

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <string>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/xml/xml.h>

#include "app/common/SafeFileReplace.h"

namespace {

locale_t CLocale()
{
    // Created once and kept for the whole process, as every number parsed uses it.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

}  // namespace

wxXmlNode* XmlFindChild(const wxXmlNode* parent, const wxString& name)
{
    if (!parent)
        return nullptr;
    for (wxXmlNode* child = parent->GetChildren(); child; child = child->GetNext()) {
        // The type test passes over text and comment nodes, which are siblings of the elements.
        if (child->GetType() == wxXML_ELEMENT_NODE && child->GetName() == name)
            return child;
    }
    return nullptr;
}

wxXmlNode* XmlFindPreviousChild(const wxXmlNode* parent, const wxXmlNode* node)
{
    if (!parent || !node)
        return nullptr;
    // Siblings are walked from the front; a first child, or a node of another parent, gives null.
    for (wxXmlNode* child = parent->GetChildren(); child; child = child->GetNext()) {
        if (child->GetNext() == node)
            return child;
    }
    return nullptr;
}

long XmlParseLong(const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return strtol_l(utf8.data(), nullptr, 10, CLocale());
}

double XmlParseDouble(const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return strtod_l(utf8.data(), nullptr, CLocale());
}

wxString XmlFormatDouble(double value)
{
    char buffer[512];  // "%f" of the largest double needs 316 characters
    // to_chars ignores the locale and writes no terminator, so the length comes from result.ptr.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer - 1, value,
                                      std::chars_format::fixed, 6);
    if (result.ec != std::errc())
        return wxT("0.000000");
    return wxString::FromAscii(buffer, result.ptr - buffer);
}

long XmlGetIntProperty(const wxXmlNode* node, const wxString& name)
{
    if (!node)
        return 0;
    return XmlParseLong(node->GetAttribute(name, wxT("0")));
}

double XmlGetFloatProperty(const wxXmlNode* node, const wxString& name)
{
    if (!node)
        return 0.0;
    return XmlParseDouble(node->GetAttribute(name, wxT("0.0")));
}

void XmlAddIntProperty(wxXmlNode* node, const wxString& name, int value)
{
    if (node)
        node->AddAttribute(name, wxString::Format(wxT("%d"), value));
}

void XmlAddFloatProperty(wxXmlNode* node, const wxString& name, double value)
{
    if (node)
        node->AddAttribute(name, XmlFormatDouble(value));
}

bool SaveXmlFileSafely(const wxXmlDocument& document, const wxString& path)
{
    wxMemoryOutputStream bytes;
    // Saved to memory first, so a failure here or in the reread below returns before the file is
    // touched.
    if (!document.Save(bytes, 1))
        return false;
    {
        wxLogNull quiet;
        wxMemoryInputStream check(bytes);
        wxXmlDocument reread;
        if (!reread.Load(check, wxT("UTF-8")) || !reread.GetRoot())
            return false;
    }
    return ReplaceFileQuietly(path, [&bytes](wxOutputStream& out) {
        wxMemoryInputStream in(bytes);
        out.Write(in);
        // The copy counts as complete only when the memory stream was read to its end and the
        // output is still good.
        return out.IsOk() && in.GetLastError() == wxSTREAM_EOF;
    });
}
