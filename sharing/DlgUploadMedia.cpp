/*
 * Runs an upload from sign-in to the queued transfer. The constructor takes the items, signs in to
 * the source and only then builds the window; a failure at either of the last two steps leaves
 * ready false. The radio buttons enable or disable the album controls, and OnUpload reads that
 * state to choose the target album before it queues the items. The parent learns the outcome
 * through queued EVT_UPLOAD_DIALOG_CLOSED events. The album controls stay null when
 * showAlbumChoice is false, so code outside their own handlers tests them first.
 */
#include "sharing/DlgUploadMedia.h"

#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "app/common/AppResources.h"
#include "app/common/ProgramEvents.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/VynNode.h"
#include "ui/DialogLayout.h"
#include "ui/SkinDocument.h"
#include "ui/XMLBitmapButton.h"
#include "ui/ZKBitmapSizer.h"
#include "ui/wxTrnspStaticText.h"

namespace {

wxColour SkinColour(const wxString& section)
{
    // Without a skin the colour is invalid, so callers test IsOk before they use it.
    SkinDocument* skin = GetSkinDocument();
    return skin ? skin->GetColour(section, wxT("BackgroundColor")) : wxColour();
}

wxTrnspStaticText* SkinnedText(wxWindow* parent, const wxString& key, const wxString& text, const wxString& section)
{
    auto* label = new wxTrnspStaticText(parent, wxID_STATIC, key, text);
    label->ApplySkinFont(section);
    return label;
}

void AddNames(std::vector<wxString>& names, VynNode* node, uint32_t type)
{
    // When the albums can't be loaded, names keeps what an earlier call added. Otherwise the walk
    // ends at the first false answer or empty name, and a name already in the list is skipped.
    if (!node->LoadAlbums(type))
        return;
    wxString name;
    while (node->GetAlbumNames(type, name) && !name.empty()) {
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
        // Emptying name lets a call that answers true without setting it end the loop, where the
        // previous name would otherwise keep it going.
        name.clear();
    }
}

}  // namespace

DlgUploadMedia::DlgUploadMedia() { Init(); }

DlgUploadMedia::DlgUploadMedia(wxWindow* parent, ContentItemList* items, VynNode* source, const wxString& banner,
    const wxString& caption, const wxString& subtitle, const wxString& text)
{
    Init();
    target = source;
    // The source is used at once, so it must not be null. The second argument of SetItems is 2 for
    // a source that takes only videos, 1 for only photos, and 0 for both or neither.
    const bool videos = target->AcceptsVideos(), photos = target->AcceptsPhotos();
    SetItems(items, videos && !photos ? 2 : (photos && !videos ? 1 : 0), true);
    if (!SignIn())
        return;
    bodyText = text;
    MakeWindow(parent, banner, caption, subtitle);
}

bool DlgUploadMedia::SignIn()
{
    // This is read before the sign-in, which may change it. OnUpload needs the earlier state to
    // decide whether to announce a new album.
    wasLoggedIn = target->IsLoggedIn();
    ready = target->SignInForTransfer();
    return ready;
}

void DlgUploadMedia::MakeWindow(
    wxWindow* parent, const wxString& banner, const wxString& caption, const wxString& subtitle)
{
    const AppResources* resources = GetAppResources();
    // Without resources the banner name is used as it stands. A file that doesn't exist is no
    // error: CreateContent then shows the text alone.
    bannerFile = resources ? wxFileName(resources->GetGraphicsFolder(), banner).GetFullPath() : banner;
    ready = Create(parent, wxID_ANY, caption, subtitle, wxDefaultPosition, wxSize(640, 505),
        wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL | wxFRAME_FLOAT_ON_PARENT | wxFRAME_TOOL_WINDOW,
        wxT("Upload Media"));
}

void DlgUploadMedia::Init()
{
    // The heading stays untranslated here because CreateContent uses it both as the label's key
    // and as the text to translate. An empty fixedTargetAlbum leaves the choice of album to the
    // controls.
    heading = wxTRANSLATE("Upload");
    bodyFontSection = wxT("UploadDialogTerms");
    showAlbumChoice = true;
    fixedTargetAlbum.clear();
}

bool DlgUploadMedia::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxString&,
    const wxPoint& position, const wxSize& size, long style, const wxString& name)
{
    if (!PhotoWizardBase::Create(parent, id, caption, position, size, style, name))
        return false;
    const wxColour background = SkinColour(wxT("Dialogs"));
    if (background.IsOk())
        SetBackgroundColour(background);
    CreateContent();
    Centre(wxBOTH);
    // This follows CreateContent, which makes the bitmap sizers of the window.
    AttachBitmapSizers(this);
    Bind(wxEVT_CLOSE_WINDOW, &DlgUploadMedia::OnCloseWindow, this);
    return true;
}

void DlgUploadMedia::CreateContent()
{
    const wxColour panelColour = SkinColour(wxT("PhotoWizard"));
    auto* outer = new ZKBitmapSizer(wxVERTICAL, this, wxT("Dialogs"));
    sizer->Add(outer, 1, wxEXPAND | wxALL, 0);
    auto* panel = new ZKBitmapSizer(wxVERTICAL, this, wxT("PhotoWizard"));
    outer->Add(panel, 1, wxEXPAND | wxBOTTOM, 5);
    if (!heading.empty())
        panel->Add(SkinnedText(this, heading, wxGetTranslation(heading), wxT("UploadDialogLarge")), 0, wxALL, 5);

    auto* bannerRow = new wxBoxSizer(wxHORIZONTAL);
    wxImage banner;
    if (wxFileName::FileExists(bannerFile) && banner.LoadFile(bannerFile, wxBITMAP_TYPE_PNG))
        bannerRow->Add(new wxStaticBitmap(this, wxID_ANY, wxBitmap(banner)), 0, wxALL, 5);
    bannerRow->Add(SkinnedText(this, bodyText, bodyText, bodyFontSection), 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    panel->Add(bannerRow, 0, wxEXPAND);

    if (showAlbumChoice)
        CreateAlbumChoice(panel, panelColour);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    const wxString bottom = FindDialogGraphic(wxT("dlg_btn_bottom.png"));
    uploadButton = new XMLBitmapButton(this, kUploadId, bottom, wxT("Upload"), _("Upload"), wxT("Dialogs"));
    AddDialogButton(buttons, uploadButton, wxLEFT, 5);
    AddDialogButton(
        buttons, new XMLBitmapButton(this, kCancelId, bottom, wxT("Cancel"), _("Cancel"), wxT("Dialogs")), wxLEFT, 5);
    outer->Add(buttons, 0, wxALIGN_RIGHT | wxTOP, 10);
    // This sets the look only; OnUpload tests the list again, so a click with no items does
    // nothing.
    if (uploadButton && itemList->GetCount() == 0)
        uploadButton->SetDisabledLook(true);

    // The binding covers the id range 6170 to 6172, so the three radio ids must stay consecutive.
    // OnUpload is virtual, and binding it through this class still reaches a derived class's
    // override.
    Bind(wxEVT_RADIOBUTTON, &DlgUploadMedia::OnRadio, this, kNoAlbumId, kNewAlbumId);
    Bind(wxEVT_BUTTON, &DlgUploadMedia::OnUpload, this, kUploadId);
    Bind(wxEVT_BUTTON, &DlgUploadMedia::OnCancel, this, kCancelId);
    Layout();
}

void DlgUploadMedia::CreateAlbumChoice(wxSizer* panel, const wxColour& background)
{
    const wxString prompt = wxTRANSLATE("Select a target album for your uploaded media:");
    panel->Add(
        SkinnedText(this, prompt, wxGetTranslation(prompt), wxT("UploadDialogSmall")), 0, wxTOP | wxLEFT | wxRIGHT, 5);
    auto* grid = new wxFlexGridSizer(3, 2, 0, 0);
    grid->AddGrowableCol(1);
    // wxRB_GROUP starts the group and the next two radio buttons join it, so the three exclude one
    // another. Their order of creation matters.
    noAlbumButton = new wxRadioButton(this, kNoAlbumId, _("No Album"), wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    existingAlbumButton = new wxRadioButton(this, kExistingAlbumId, _("Existing Album"));
    newAlbumButton = new wxRadioButton(this, kNewAlbumId, _("New Album"));
    albumChoice = new wxChoice(this, wxID_ANY);
    newAlbumField = new wxTextCtrl(this, wxID_ANY, wxEmptyString);
    for (wxRadioButton* button : {noAlbumButton, existingAlbumButton, newAlbumButton})
        if (background.IsOk())
            button->SetBackgroundColour(background);
    noAlbumButton->SetValue(true);
    grid->Add(noAlbumButton, 0, wxALL, 5);
    // The empty cell keeps the two columns aligned, as "No Album" has no control beside it.
    grid->AddSpacer(0);
    grid->Add(existingAlbumButton, 0, wxALL, 5);
    grid->Add(albumChoice, 1, wxEXPAND | wxALL, 5);
    grid->Add(newAlbumButton, 0, wxALL, 5);
    grid->Add(newAlbumField, 1, wxEXPAND | wxALL, 5);
    panel->Add(grid, 0, wxEXPAND | wxALL | wxALIGN_CENTER_VERTICAL, 5);

    // Photo and video albums share one list. Photo albums "Trip" and "Home" with a video album
    // "Trip" give "Home" and "Trip", each once. The comparison is case-sensitive, so "Zoo" sorts
    // before "apple".
    std::vector<wxString> names;
    if (target->HasPhotoAlbums())
        AddNames(names, target, MEDIA_PHOTO);
    if (target->HasVideoAlbums())
        AddNames(names, target, MEDIA_VIDEO);
    std::sort(names.begin(), names.end(), [](const wxString& a, const wxString& b) { return a.compare(b) < 0; });
    for (const wxString& name : names)
        albumChoice->Append(name);
    if (!names.empty())
        albumChoice->SetSelection(0);
    // Both start disabled to match "No Album", which is selected above; OnRadio enables the one
    // that fits a later choice.
    albumChoice->Disable();
    newAlbumField->Disable();
    // With no albums at all the buttons are disabled, but "No Album" keeps its value, so OnUpload
    // still takes that branch.
    if (!target->HasPhotoAlbums() && !target->HasVideoAlbums()) {
        noAlbumButton->Disable();
        existingAlbumButton->Disable();
        newAlbumButton->Disable();
    } else if (!target->CanCreateAlbums()) {
        newAlbumButton->Disable();
    }
}

void DlgUploadMedia::UpdateTitle()
{
    PhotoWizardBase::UpdateTitle();
    // The button is null until CreateContent has made it, and a missing list counts as an empty
    // one.
    if (uploadButton)
        uploadButton->SetDisabledLook(!itemList || itemList->GetCount() == 0);
}

void DlgUploadMedia::UpdateAlbumChoiceLabels()
{
    OnLanguageChanged();
    // The three buttons are created together, so one test covers them all.
    if (noAlbumButton) {
        noAlbumButton->SetLabel(_("No Album"));
        existingAlbumButton->SetLabel(_("Existing Album"));
        newAlbumButton->SetLabel(_("New Album"));
    }
    Refresh();
}

void DlgUploadMedia::OnRadio(wxCommandEvent& event)
{
    const int id = event.GetId();
    // The enabled state is more than a look: OnUpload takes an enabled name field as the sign that
    // a new album is wanted.
    albumChoice->Enable(id == kExistingAlbumId);
    newAlbumField->Enable(id == kNewAlbumId);
    if (id == kExistingAlbumId)
        albumChoice->SetFocus();
    else if (id == kNewAlbumId)
        newAlbumField->SetFocus();
}

void DlgUploadMedia::OnUpload(wxCommandEvent&)
{
    if (!itemList || itemList->GetCount() == 0)
        return;
    // A fixed album comes first, then "No Album", then a new album, and last the selected existing
    // one. With neither a fixed album nor the album controls, no branch applies and the items keep
    // their album.
    if (!fixedTargetAlbum.empty()) {
        itemList->SetTargetAlbum(fixedTargetAlbum);
    } else if (noAlbumButton && noAlbumButton->GetValue()) {
        // The items keep the album they have.
    } else if (newAlbumField && newAlbumField->IsEnabled()) {
        const wxString name = newAlbumField->GetValue();
        if (target->CreatePhotoAlbum(name)) {
            itemList->SetTargetAlbum(name);
            wxApp* app = dynamic_cast<wxApp*>(wxAppConsole::GetInstance());
            wxWindow* top = app ? app->GetTopWindow() : nullptr;
            // The main window is told only if the source was logged in before this dialog signed
            // in. ProcessEvent runs the handlers at once, so the event can live on the stack.
            if (wasLoggedIn && top) {
                wxCommandEvent added(EVT_ALBUM_ADDED);
                added.SetString(name);
                added.SetClientData(target);
                top->GetEventHandler()->ProcessEvent(added);
            }
        }
    } else if (albumChoice) {
        itemList->SetTargetAlbum(albumChoice->GetStringSelection());
    }
    // The target album has to be on the items by now, since this call hands them to the transfer.
    target->QueueTransfer(itemList, true);
    target->ShowTransferStatus();
    if (wxWindow* parent = GetParent()) {
        // wxQueueEvent takes ownership of the event, so it is made with new and not deleted here.
        // Close below leads to OnCloseWindow, which queues a second one: after an upload the
        // parent gets 1 with the source, then 0.
        auto* uploaded = new wxCommandEvent(EVT_UPLOAD_DIALOG_CLOSED);
        uploaded->SetInt(1);
        uploaded->SetClientData(target);
        wxQueueEvent(parent, uploaded);
    }
    Close();
}

void DlgUploadMedia::OnCancel(wxCommandEvent&) { Close(); }

void DlgUploadMedia::OnCloseWindow(wxCloseEvent& event)
{
    if (wxWindow* parent = GetParent()) {
        auto* closed = new wxCommandEvent(EVT_UPLOAD_DIALOG_CLOSED);
        closed->SetInt(0);
        wxQueueEvent(parent, closed);
    }
    // Skip passes the event on to the base class's close handling; without it the event would end
    // here and the window would stay.
    event.Skip();
}
