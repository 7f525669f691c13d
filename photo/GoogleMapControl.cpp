/*
 * Shows the located photos of a content list on a local map page. A content change counts those
 * photos, writes one marker per photo to an XML file, and sends the browser to a page address that
 * carries the file's path. The count has to come first, because the information text of a marker
 * uses it to decide whether a next link follows. With nothing to write, a different, empty page is
 * loaded.
 */
#include "photo/GoogleMapControl.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/xml/xml.h>

#include "app/common/AppResources.h"
#include "app/common/ImageUtils.h"
#include "app/common/SpecialFolders.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/VynNode.h"
#include "photo/MapPages.h"
#include "ui/SkinDocument.h"

namespace {

// The order must match the Template enum, since LoadTemplates picks a key by slot % TemplateCount.
const wxChar* const kTemplateKeys[] = {wxT("InfoTemplateBase"), wxT("InfoNext"), wxT("InfoPrev"),
                                       wxT("InfoTotalCount")};

wxString GraphicAddress(const wxString& name)
{
    const AppResources* resources = GetAppResources();
    return resources ? FilePathForAddress(resources->FindGraphicsFile(name)) : wxString();
}

wxString Number(long value) { return wxString::Format(wxT("%ld"), value); }

}  // namespace

bool IsLocated(const CIPhoto& photo) { return photo.latitude != NO_POSITION && photo.longitude != NO_POSITION; }

GoogleMapControl::GoogleMapControl(wxWindow* page, wxWindowID id)
    : WebBrowser(page, id, static_cast<BrowserEvents*>(this)), locatedCount(0), markerIndex(-1)
{
    // The map page reads the markers file beside it, which a page from a file may do only when allowed.
    AllowPagesToReadFiles();
    LoadTemplates();
    AttachWindow(this);
}

GoogleMapControl::~GoogleMapControl()
{
    Stop();
    // The sink is this object's BrowserEvents part, which is destroyed before the WebBrowser base;
    // clearing it here keeps the browser from calling into a dead object.
    SetSink(nullptr);
}

// Slot 5, for example, reads InfoNext of MapForUnloaded (5 % 4 = 1). The first missing element
// ends the loop and leaves the remaining slots as they were, empty after construction.
void GoogleMapControl::LoadTemplates()
{
    const SkinDocument* skin = GetSkinDocument();
    for (int slot = 0; slot < 2 * TemplateCount; ++slot) {
        const wxString section = slot < TemplateCount ? wxT("Map") : wxT("MapForUnloaded");
        const wxXmlNode* element = skin ? skin->FindElement(section, kTemplateKeys[slot % TemplateCount]) : nullptr;
        if (!element)
            return;
        templates[slot] = element->GetNodeContent();
    }
}

// A hidden view skips the work; ShowTools calls this when the view becomes active and so catches
// up.
void GoogleMapControl::OnContentNodeChanged()
{
    if (!IsActive())
        return;
    CountLocated();
    LoadPage();
    ShowStatus();
}

void GoogleMapControl::ShowTools()
{
    const bool wasActive = IsActive();
    ControlBase::ShowTools();
    if (!wasActive)
        OnContentNodeChanged();
}

void GoogleMapControl::InstallContextMenus() { RefreshPage(); }

// Uses the same IsLocated test as WriteMarkers, so the count agrees with the number of markers.
void GoogleMapControl::CountLocated()
{
    locatedCount = 0;
    for (size_t i = 0; contentList && i < contentList->GetCount(); ++i)
        if (const auto* photo = dynamic_cast<const CIPhoto*>(contentList->GetItem(static_cast<long>(i))))
            locatedCount += IsLocated(*photo) ? 1 : 0;
}

wxString GoogleMapControl::MarkersPath() { return GetUserDataFolder() + wxT("/info.xml"); }

// Takes markerIndex as the zero-based position k and locatedCount as n, so both must be set before
// the call. With n = 3, k = 0 gets a link to 1, k = 1 gets links to 0 and 2, and k = 2 gets a link
// to 1; a lone photo gets none.
wxString GoogleMapControl::BuildInfoHtml(const CIPhoto& photo, bool sized) const
{
    const wxString* set = templates + (sized ? 0 : TemplateCount);
    if (set[Base].empty()) {
        wxMessageBox(_("HTML template not found"), _("Message"), wxOK);
        return wxString();
    }
    const wxString path = FilePathForAddress(photo.path);
    wxString html;
    if (sized) {
        const wxSize size = FitSize(photo.width, photo.height, 350, 350, true);
        html = FillPlaceholders(set[Base], {path, Number(size.x), Number(size.y)});
    } else {
        html = FillPlaceholders(set[Base], {path});
    }
    const int k = markerIndex;
    const int n = locatedCount;
    if (k > 0)
        html += wxT("<br>") + FillPlaceholders(set[Prev], {Number(k - 1), GraphicAddress(wxT("vq_btn_prev.png"))});
    if (k + 1 < n) {
        if (k <= 0)
            html += wxT("<br>");
        html += FillPlaceholders(set[Next], {Number(k + 1), GraphicAddress(wxT("vq_btn_next.png"))});
    }
    if (!templates[TotalCount].empty())
        html += FillPlaceholders(set[TotalCount], {Number(n), _("photos")});
    return html;
}

bool GoogleMapControl::WriteMarkers()
{
    if (!contentList || contentList->GetCount() == 0)
        return false;
    markerIndex = -1;
    auto* root = new wxXmlNode(wxXML_ELEMENT_NODE, wxT("markers"));
    wxXmlDocument document;
    // The document owns the root and the nodes linked under it, so the early return below frees
    // them too.
    document.SetRoot(root);
    wxXmlNode* last = nullptr;
    const ContentItem* current = contentList->GetItem(contentList->GetCurrentIndex());
    for (size_t i = 0; i < contentList->GetCount(); ++i) {
        const auto* photo = dynamic_cast<const CIPhoto*>(contentList->GetItem(static_cast<long>(i)));
        if (!photo || !IsLocated(*photo))
            continue;
        // Advanced before BuildInfoHtml, which reads it; still -1 after the loop when no photo was
        // located.
        ++markerIndex;
        const bool sized = photo->width != 0 || photo->height != 0;
        auto* marker = new wxXmlNode(wxXML_ELEMENT_NODE, wxT("marker"));
        // Numbers in the C form whatever the interface language: the page reads them as JavaScript does.
        marker->AddAttribute(wxT("lat"), wxString::FromCDouble(photo->latitude, 6));
        marker->AddAttribute(wxT("lng"), wxString::FromCDouble(photo->longitude, 6));
        marker->AddAttribute(wxT("html"), BuildInfoHtml(*photo, sized));
        marker->AddAttribute(wxT("focused"), photo == current ? wxT("1") : wxT("0"));
        // Markers are linked by hand through last, which saves walking the siblings for each
        // append; the parent then has to be set separately.
        if (last)
            last->SetNext(marker);
        else
            root->SetChildren(marker);
        marker->SetParent(root);
        last = marker;
    }
    if (markerIndex < 0)
        return false;
    document.SetFileEncoding(wxT("UTF-8"));
    return document.Save(MarkersPath(), 2);
}

void GoogleMapControl::LoadPage()
{
    // False covers an empty list, no located photo and a failed save; these lead to the empty
    // page.
    const bool written = WriteMarkers();
    const AppResources* resources = GetAppResources();
    const wxString page = resources ? resources->FindGraphicsFile(written ? wxT("ShowMap.html") : wxT("ShowMapEmpty.html"),
                                                                  wxT("html"), true)
                                    : wxString();
    loadedAddress = MapPageAddress(page, MarkersPath());
    Navigate(loadedAddress);
}

void GoogleMapControl::ShowStatus()
{
    if (!contentList)
        return;
    const VynNode* node = contentList->GetOwnerNode();
    const wxString source = node ? wxGetTranslation(node->GetName()) : wxString();
    PostStatusText(wxString::Format(wxT("%s, %d %s"), source, locatedCount, _("located photos")));
}
