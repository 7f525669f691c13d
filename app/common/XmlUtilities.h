// Lookups and number-valued properties shared by the readers of the toolkit's XML trees.
// Numbers are read and written with the C locale whatever the interface language, so a
// file keeps its fractions when it moves between languages.
#pragma once

#include <wx/string.h>

class wxXmlNode;
class wxXmlDocument;

// First child element with exactly this name, or null.
wxXmlNode* XmlFindChild(const wxXmlNode* parent, const wxString& name);
// The child of parent whose next sibling is node, or null.
wxXmlNode* XmlFindPreviousChild(const wxXmlNode* parent, const wxXmlNode* node);

// strtol-style: leading blanks and sign, stops at the first non-digit, 0 without digits.
long XmlGetIntProperty(const wxXmlNode* node, const wxString& name);
// strtod-style in the C locale; 0.0 when missing or not convertible.
double XmlGetFloatProperty(const wxXmlNode* node, const wxString& name);

// Always add a new property, even when one of the same name exists.
void XmlAddIntProperty(wxXmlNode* node, const wxString& name, int value);
void XmlAddFloatProperty(wxXmlNode* node, const wxString& name, double value);  // "%f"

// The C-locale conversions the functions above use.
long XmlParseLong(const wxString& text);
double XmlParseDouble(const wxString& text);
wxString XmlFormatDouble(double value);

// Writes the document (UTF-8, indentation step 1) over the file without ever leaving it half written. A
// document that would not read back (text XML cannot carry) does not replace the file. The toolkit's own
// messages are held back: the caller reports a failure.
bool SaveXmlFileSafely(const wxXmlDocument& document, const wxString& path);
