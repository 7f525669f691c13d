/*
 * Shows a browser control with the local map page and writes the place chosen there into photos.
 * The page talks to the window by navigating: OnBeforeNavigate parses each address, keeps a valid
 * position in latitude and longitude, and saves at once when the command asks for it. The two
 * Apply buttons use that same stored position, so they work after the page has reported one. Both
 * routes end in ApplyToCurrent or ApplyToAll, which set the position on the photo items and call
 * SaveInfo on them.
 */
#include "photo/SetGPSLocation.h"

#include <wx/config.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/uri.h>
#include <wx/utils.h>

#include "app/common/AppResources.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "photo/GeoCommand.h"
#include "photo/MapPages.h"
#include "ui/DialogLayout.h"
#include "ui/SkinControlRows.h"
#include "ui/WebBrowser.h"
#include "ui/XMLBitmapButton.h"
#include "ui/ZKBitmapSizer.h"

namespace {

constexpr int kWindowId = 6016;
constexpr int kBrowserId = 1003;
constexpr int kApplyOneId = 1004;
constexpr int kApplyAllId = 1005;
constexpr int kCloseId = 5101;
const wxChar kPageName[] = wxT("GeoCode.html");

// Takes the untranslated text and looks up the translation here, so callers pass strings marked
// with wxTRANSLATE.
void Tell(wxWindow* parent, const wxString& text)
{
    wxMessageBox(wxGetTranslation(text), wxGetTranslation(wxTRANSLATE("Message")), wxOK, parent);
}

}  // namespace

SetGPSLocation::SetGPSLocation(ContentItemList* list, wxWindow* parent, wxWindowID id, const wxString& caption,
                               const wxString&, const wxPoint& position, const wxSize& size, long style,
                               const wxString& name)
    : longitude(NO_POSITION), latitude(NO_POSITION), browser(nullptr)
{
    wxBusyCursor busy;
    ResetState();
    SetItems(list, 1, true);
    // When creation fails, browser stays null; the destructor and IsOwnPageShown test for that.
    if (!Create(parent, id, caption, position, size, style, name))
        return;
    CreateContent();
    Centre(wxBOTH);
    AttachBitmapSizers(this);
    // Binds the whole id range 1004 to 1005; the Close button's id lies outside it and needs its
    // own binding.
    Bind(wxEVT_BUTTON, &SetGPSLocation::OnButton, this, kApplyOneId, kApplyAllId);
    Bind(wxEVT_BUTTON, &SetGPSLocation::OnButton, this, kCloseId);

    const AppResources* resources = GetAppResources();
    const wxString path = resources ? resources->FindGraphicsFile(kPageName, wxT("html")) : wxString();
    // Without the page the window still opens, but with an empty browser and an empty pageAddress.
    if (path.empty() || !wxFileName::FileExists(path)) {
        wxMessageBox(wxString::Format(_("html file not found %s"), path), path, wxOK, this);
        return;
    }
    pageAddress = MapPageAddress(path, wxString());
    browser->Navigate(pageAddress);
}

SetGPSLocation::~SetGPSLocation()
{
    // The browser is a child window and outlives this destructor body, as the base class destroys
    // it later. Taking the sink away first keeps it from calling into an object that is already
    // partly gone.
    if (browser) {
        browser->Stop();
        browser->SetSink(nullptr);
    }
}

SetGPSLocation* SetGPSLocation::Open(ContentItemList* list, wxWindow* parent)
{
    auto* window = new SetGPSLocation(list, parent, kWindowId, wxTRANSLATE("Geotag"), _("Geotag"),
                                      wxDefaultPosition, wxSize(640, 480),
                                      wxDEFAULT_FRAME_STYLE | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT |
                                          wxCLIP_CHILDREN,
                                      wxT("SetGPSLocation"));
    // Read before the hand-over, so that the window need not be looked at afterwards.
    const bool made = window->IsCreated();
    DisposeWizardFrame(window);
    return made ? window : nullptr;
}

wxSize SetGPSLocation::DoGetBestSize() const { return wxSize(800, 600); }

void SetGPSLocation::CreateContent()
{
    auto* frame = new ZKBitmapSizer(wxVERTICAL, this, wxT("GeoTag"));
    // The last argument makes this window the receiver of the browser's events, which is how
    // OnBeforeNavigate gets called.
    browser = new WebBrowser(this, kBrowserId, this);
    frame->Add(browser, 1, wxEXPAND);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    const wxString graphic = FindDialogGraphic(wxT("dlg_btn_bottom.png"));
    const std::pair<int, const char*> rows[] = {
        {kApplyOneId, wxTRANSLATE("Apply One")}, {kApplyAllId, wxTRANSLATE("Apply All")}, {kCloseId, wxTRANSLATE("Close")}};
    for (const auto& [id, key] : rows) {
        const wxString caption = wxString::FromUTF8(key);
        AddDialogButton(buttons,
                        new XMLBitmapButton(this, id, graphic, caption, wxGetTranslation(caption), wxT("Dialogs")),
                        wxALL, 5);
    }
    frame->Add(buttons, 0, wxALIGN_RIGHT);
    sizer->Add(frame, 1, wxEXPAND | wxALL, 0);
    Layout();
}

// NO_POSITION in either value means that no place is known: the constructor starts with it and an
// invalid command brings it back.
bool SetGPSLocation::HasPosition() const { return latitude != NO_POSITION && longitude != NO_POSITION; }

bool SetGPSLocation::IsOwnPageShown() const
{
    if (!browser)
        return false;
    // Looks at the page now on show, not at the address being navigated to. Both tests must hold:
    // the address is one of the program's pages and its file name is exactly kPageName.
    const wxString shown = browser->GetCurrentAddress();
    return IsProgramPageAddress(shown) && wxFileName(FileOfAddress(shown)).GetFullName() == kPageName;
}

bool SetGPSLocation::OnBeforeNavigate(const wxString& address)
{
    // Returning true lets the navigation go on, as for ordinary addresses; false stops it.
    const GeoCommand command = ParseGeoCommand(address);
    if (command.kind == GeoCommand::None)
        return true;
    // A command address leads nowhere: following it would replace the map with the engine's error page,
    // losing the map and the chosen place. Whatever the command's outcome, the page stays.
    // Only our own page may write positions into photos: a frame of another site that navigates to such an
    // address is ignored.
    if (!IsOwnPageShown()) {
        wxLogDebug(wxT("Geotag command refused: the page showing it is not the program's map page."));
        return false;
    }
    // A command without a position leaves the stored one as it was.
    if (!command.hasPosition)
        return false;
    if (!command.valid) {
        // A position that is no position is not kept, so that nothing is saved from it.
        latitude = longitude = NO_POSITION;
        // A mere change of the place fails silently; the message is for the user who asked to
        // save.
        if (command.kind != GeoCommand::Changed)
            Tell(this, wxTRANSLATE("Location error"));
        return false;
    }
    // Stored for a plain change too, so that the Apply buttons can use it later.
    latitude = command.latitude;
    longitude = command.longitude;
    if (command.kind == GeoCommand::Save)
        ApplyToCurrent();
    else if (command.kind == GeoCommand::SaveAll)
        ApplyToAll();
    return false;
}

bool SetGPSLocation::IsTiff(const ContentItem* item, bool quiet) const
{
    // Matches the extension in any letter case and length, so "tif", "TIFF" and "Tif" all count.
    const bool tiff = wxFileName(item->path).GetExt().Upper().Contains(wxT("TIF"));
    // The message box needs a non-const parent window, hence the cast in this const method.
    if (tiff && !quiet)
        Tell(const_cast<SetGPSLocation*>(this), wxTRANSLATE("Tiff files cannot be geotagged"));
    return tiff;
}

bool SetGPSLocation::ApplyToCurrent()
{
    if (!itemList || itemList->GetCurrentIndex() < 0) {
        Tell(this, wxTRANSLATE("Please select a photo and try again"));
        return false;
    }
    // An item that is not a photo ends the call without a message; a TIFF is reported by IsTiff.
    auto* photo = dynamic_cast<CIPhoto*>(itemList->GetItem(itemList->GetCurrentIndex()));
    if (!photo || IsTiff(photo, false))
        return false;
    photo->latitude = latitude;
    photo->longitude = longitude;
    if (!photo->SaveInfo()) {
        Tell(this, wxTRANSLATE("The selected photo could not be geotagged. Please make sure that the photo is "
                               "either on My Computer or a that is a writable JPG file."));
        return false;
    }
    Tell(this, wxTRANSLATE("The selected photo has been geotagged to the current location"));
    return true;
}

// Works through the list in order and stops at the first item that is not a photo or cannot be
// saved. Photos handled before that point keep their new position; nothing is rolled back.
bool SetGPSLocation::ApplyToAll()
{
    bool tiffShown = false;
    for (size_t i = 0; itemList && i < itemList->GetCount(); ++i) {
        auto* photo = dynamic_cast<CIPhoto*>(itemList->GetItem(static_cast<long>(i)));
        if (!photo)
            return false;
        // tiffShown doubles as the quiet flag: the first TIFF brings up the message and later ones
        // are skipped silently, so a list with three TIFFs shows it once.
        if (IsTiff(photo, tiffShown)) {
            tiffShown = true;
            continue;
        }
        photo->latitude = latitude;
        photo->longitude = longitude;
        if (!photo->SaveInfo()) {
            Tell(this, wxTRANSLATE("The selected photos could not be geotagged. Please make sure that the photo is "
                                   "either on My Computer or a that is a writable JPG file."));
            return false;
        }
    }
    Tell(this, wxTRANSLATE("The selected photos have been geotagged to the current location"));
    return true;
}

void SetGPSLocation::OnButton(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case kApplyOneId:
    case kApplyAllId:
        // Checked here because a button can be pressed before the page has reported a place; a
        // save command from the page carries its own position.
        if (!HasPosition()) {
            Tell(this, wxTRANSLATE("Location error"));
            return;
        }
        if (event.GetId() == kApplyOneId)
            ApplyToCurrent();
        else
            ApplyToAll();
        return;
    case kCloseId:
        Close();
        return;
    default:
        event.Skip();
    }
}
