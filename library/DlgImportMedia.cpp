/*
 * Builds the window in the constructor and turns the state of its controls into a MediaImportJob.
 * The two radio handlers keep the search mode in the job up to date and switch the folder controls
 * with it, while the media kinds, the album choice and the folder are read only when Start Search
 * is pressed. That handler refuses an incomplete choice with a message and leaves the window open.
 * An accepted start and a cancel both end in Finish, which sets the return code.
 */
#include "library/DlgImportMedia.h"

#include <wx/checkbox.h>
#include <wx/dirdlg.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "ui/DialogLayout.h"
#include "ui/XMLBitmapButton.h"
#include "ui/ZKBitmapSizer.h"
#include "ui/wxTrnspStaticText.h"

wxBEGIN_EVENT_TABLE(DlgImportMedia, wxDialog)
    EVT_RADIOBUTTON(DlgImportMedia::kQuickSearchId, DlgImportMedia::OnQuickSearch)
    EVT_RADIOBUTTON(DlgImportMedia::kCustomSearchId, DlgImportMedia::OnCustomSearch)
    EVT_BUTTON(DlgImportMedia::kBrowseId, DlgImportMedia::OnBrowse)
    EVT_BUTTON(DlgImportMedia::kStartSearchId, DlgImportMedia::OnStartSearch)
    EVT_BUTTON(DlgImportMedia::kCancelId, DlgImportMedia::OnCancel)
wxEND_EVENT_TABLE()

namespace {

const wxSize kDialogSize(640, 400);

// Returns only when the message has been dismissed; OnStartSearch then returns too, with the
// dialog still open for a correction.
void ShowError(const wxString& message)
{
    wxMessageBox(message, _("Error"), wxOK | wxCENTRE, nullptr);
}

}  // namespace

DlgImportMedia::DlgImportMedia()
    : wxDialog(nullptr, wxID_ANY, _("Scan Computer"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxCLOSE_BOX | wxRESIZE_BORDER
                   | wxCLIP_CHILDREN,
               wxT("DlgImportMedia"))
{
    // Has to agree with the radio button preselected below: setting a button from code sends no
    // event, so OnQuickSearch does not run for the starting state.
    job.searchMode = MediaImportJob::SEARCH_QUICK;

    auto* dialogSizer = new ZKBitmapSizer(wxVERTICAL, this, wxT("Dialogs"));
    dialogSizer->Add(new wxTrnspStaticText(this, kTextId, wxT("Choose media type to search:"),
                                           _("Choose media type to search:"), wxT("DialogsTitle")),
                     0, wxLEFT | wxRIGHT | wxTOP, 10);
    auto* kindsRow = new wxBoxSizer(wxHORIZONTAL);
    photosBox = new wxCheckBox(this, kPhotosId, _("Photos"));
    photosBox->SetValue(true);
    videosBox = new wxCheckBox(this, kVideosId, _("Videos"));
    videosBox->SetValue(true);
    kindsRow->Add(photosBox, 0, wxRIGHT, 20);
    kindsRow->Add(videosBox, 0);
    dialogSizer->Add(kindsRow, 0, wxALL, 10);

    dialogSizer->Add(new wxTrnspStaticText(this, kTextId, wxT("Search In:"), _("Search In:"), wxT("DialogsTitle")),
                     0, wxLEFT | wxRIGHT, 10);
    auto* placeFrame = new ZKBitmapSizer(wxVERTICAL, this, wxT("PhotoWizard"));
    // wxRB_GROUP opens a group that customSearch, created next without the flag, joins; another
    // radio button created between them would land in the same group.
    quickSearch = new wxRadioButton(this, kQuickSearchId, _("Quick Search (recommended)"), wxDefaultPosition,
                                    wxDefaultSize, wxRB_GROUP);
    quickSearch->SetValue(true);
    customSearch = new wxRadioButton(this, kCustomSearchId, _("Custom Search"));
    placeFrame->Add(quickSearch, 0, wxTOP, 5);
    placeFrame->Add(new wxStaticText(this, kTextId, _("Scan most commonly used folders for media")), 0,
                    wxLEFT | wxBOTTOM, 20);
    placeFrame->Add(customSearch, 0, wxTOP, 5);
    auto* folderRow = new wxBoxSizer(wxHORIZONTAL);
    folderRow->Add(new wxStaticText(this, kTextId, _("Select Folder: ")), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 20);
    folderField = new wxTextCtrl(this, kFolderFieldId, wxEmptyString);
    folderField->Enable(false);
    folderRow->Add(folderField, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    browseButton = new XMLBitmapButton(this, kBrowseId, FindDialogGraphic(wxT("wiz_btn_body_half.png")),
                                       wxT("Browse"), _("Browse"), wxT("Dialogs"));
    if (browseButton->GetParent()) {
        browseButton->SetDisabledLook(true);
        folderRow->Add(browseButton, 0, wxALIGN_CENTER_VERTICAL);
    } else {
        // Without its bitmap the button has no window to lay out.
        delete browseButton;
        browseButton = nullptr;
    }
    placeFrame->Add(folderRow, 0, wxEXPAND | wxTOP | wxBOTTOM, 5);
    dialogSizer->Add(placeFrame, 1, wxEXPAND | wxALL, 10);

    albumBox = new wxCheckBox(this, kAlbumPerFolderId, _("Create Album for Folders with Media"));
    albumBox->SetValue(true);
    dialogSizer->Add(albumBox, 0, wxLEFT | wxRIGHT, 10);

    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    const wxString bottom = FindDialogGraphic(wxT("dlg_btn_bottom.png"));
    AddDialogButton(buttonRow,
                    new XMLBitmapButton(this, kStartSearchId, bottom, wxT("Start Search"), _("Start Search"),
                                        wxT("Dialogs")),
                    wxRIGHT, 5);
    AddDialogButton(buttonRow,
                    new XMLBitmapButton(this, kCancelId, bottom, wxT("Cancel"), _("Cancel"), wxT("Dialogs")),
                    wxRIGHT, 5);
    dialogSizer->Add(buttonRow, 0, wxALIGN_RIGHT | wxALL, 10);

    SetEscapeId(kCancelId);
    SetSizer(dialogSizer);
    // The window can grow but not shrink below its starting 640 by 400; extra height goes to
    // placeFrame, the one item of the outer sizer with proportion 1.
    SetMinSize(kDialogSize);
    SetInitialSize(kDialogSize);
    Layout();
    Centre(wxBOTH);
    AttachBitmapSizers(this);
}

void DlgImportMedia::OnQuickSearch(wxCommandEvent&)
{
    if (browseButton)
        browseButton->SetDisabledLook(true);
    folderField->Enable(false);
    job.searchMode = MediaImportJob::SEARCH_QUICK;
}

void DlgImportMedia::OnCustomSearch(wxCommandEvent&)
{
    // Null when the constructor had to discard the button; a folder can then still be typed into
    // the field.
    if (browseButton)
        browseButton->SetDisabledLook(false);
    folderField->Enable(true);
    job.searchMode = MediaImportJob::SEARCH_CUSTOM;
}

// Writes only the field, not the job, so a chosen folder and a typed one take the same path
// through OnStartSearch; cancelling the chooser keeps the old text.
void DlgImportMedia::OnBrowse(wxCommandEvent&)
{
    wxDirDialog chooser(this, _("Choose Folder to Scan for media"), wxEmptyString, wxDD_DEFAULT_STYLE,
                        wxDefaultPosition, wxDefaultSize, wxT("wxDirCtrl"));
    if (chooser.ShowModal() == wxID_OK)
        folderField->SetValue(chooser.GetPath());
}

void DlgImportMedia::OnStartSearch(wxCommandEvent&)
{
    const bool photos = photosBox->GetValue();
    const bool videos = videosBox->GetValue();
    if (!photos && !videos) {
        ShowError(_("Please select Videos and/or Photos Checkbox for the Search"));
        return;
    }
    // With only Videos ticked this gives 0 | KIND_VIDEOS; the check above rules out the case where
    // both terms are 0.
    job.mediaKinds = (photos ? MediaImportJob::KIND_PHOTOS : 0) | (videos ? MediaImportJob::KIND_VIDEOS : 0);
    job.albumPerFolder = albumBox->GetValue();
    // A quick search leaves searchFolder as it was, so a reader of the job must look at searchMode
    // before using the folder.
    if (job.searchMode == MediaImportJob::SEARCH_CUSTOM) {
        const wxString folder = folderField->GetValue();
        if (folder.empty()) {
            ShowError(_("You Must provide a Folder to Search"));
            return;
        }
        job.searchFolder = folder;
    }
    Finish(kStartSearchId);
}

void DlgImportMedia::OnCancel(wxCommandEvent&)
{
    Finish(kCancelId);
}

// EndModal is allowed only while a modal loop runs, so a dialog opened with Show is hidden instead
// and its code stays readable through GetReturnCode. Neither way destroys the dialog, so the job
// can still be read afterwards.
void DlgImportMedia::Finish(int code)
{
    SetReturnCode(code);
    if (IsModal())
        EndModal(code);
    else
        Hide();
}
