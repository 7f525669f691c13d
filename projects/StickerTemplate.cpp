/*
 * Turns an XML list of label stocks into plain records and guards the arithmetic on them. Numbers
 * pass through one clamping helper on their way into a record. Whether a stock is usable is judged
 * later from its label size and count, not while reading. Nothing is remembered between calls.
 */
#include "projects/StickerTemplate.h"

#include <climits>

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/xml/xml.h>

#include "app/common/BoundedXmlLoad.h"
#include "app/common/FileOperations.h"
#include "app/common/XmlUtilities.h"

namespace {

int32_t IntAttribute(const wxXmlNode* node, const wxString& name)
{
    // Where long has 64 bits the value may not fit the field: 3000000000 becomes 2147483647
    // instead of wrapping to a negative length.
    const long value = XmlGetIntProperty(node, name);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

}  // namespace

int32_t StickerTemplate::LabelCount() const
{
    if (Columns <= 0 || Rows <= 0)
        return 0;
    // Widened before multiplying, since 100000 columns by 100000 rows would overflow 32 bits.
    const long long count = static_cast<long long>(Columns) * Rows;
    return count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count);
}

bool StickerTemplate::IsUsable() const
{
    return Width > 0 && Height > 0 && LabelCount() > 0;
}

wxString StickerTemplateFile(const wxString& templateFolder, const wxString& languageFolder)
{
    const wxString folder = languageFolder.empty() ? templateFolder : JoinPath(templateFolder, languageFolder);
    return JoinPath(folder, wxT("Stickers.xml"));
}

std::vector<NamedStickerTemplate> ReadStickerTemplates(const wxString& path)
{
    std::vector<NamedStickerTemplate> templates;
    if (!wxFileName::FileExists(path))
        return templates;
    // Silences wxWidgets' log until the return, so a broken file gives an empty list and no
    // message.
    wxLogNull quiet;
    wxXmlDocument document;
    if (!LoadXmlFileBounded(document, path))
        return templates;
    for (const wxXmlNode* child = document.GetRoot()->GetChildren(); child; child = child->GetNext()) {
        if (child->GetType() != wxXML_ELEMENT_NODE || child->GetName() != wxT("Sticker"))
            continue;
        NamedStickerTemplate entry;
        // An entry without a name is kept under the name Error, and sizes are taken as read, so
        // the list can hold stocks for which IsUsable is false.
        entry.name = child->GetAttribute(wxT("Name"), wxT("Error"));
        StickerTemplate& t = entry.stock;
        t.Width = IntAttribute(child, wxT("Width"));
        t.Height = IntAttribute(child, wxT("Height"));
        t.Columns = IntAttribute(child, wxT("Columns"));
        t.Rows = IntAttribute(child, wxT("Rows"));
        t.SpaceH = IntAttribute(child, wxT("SpaceH"));
        t.SpaceV = IntAttribute(child, wxT("SpaceV"));
        t.MarginLeft = IntAttribute(child, wxT("MarginLeft"));
        t.MarginTop = IntAttribute(child, wxT("MarginTop"));
        t.Template = child->GetAttribute(wxT("Template"), wxString());
        templates.push_back(entry);
    }
    return templates;
}
