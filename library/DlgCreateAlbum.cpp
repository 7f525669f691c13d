/*
 * Asks for an album name and, on OK or Enter, checks its length and has the target source create
 * the album before the dialog ends. A refused name brings a message and leaves the text in place
 * to be corrected. SetTarget must come first, since OK does nothing without a source. Success,
 * Cancel and the close box all leave through Finish, so the return code tells the caller whether
 * an album was made.
 */
#include "library/DlgCreateAlbum.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include "ui/DialogLayout.h"
#include "library/VynNode.h"
#include "ui/XMLBitmapButton.h"
#include "ui/ZKBitmapSizer.h"
#include "ui/wxTrnspStaticText.h"

wxBEGIN_EVENT_TABLE(DlgCreateAlbum, wxDialog)
    EVT_BUTTON(DlgCreateAlbum::kOkId, DlgCreateAlbum::OnOk)
    EVT_BUTTON(DlgCreateAlbum::kCancelId, DlgCreateAlbum::OnCancel)
    EVT_CLOSE(DlgCreateAlbum::OnClose)
wxEND_EVENT_TABLE()

namespace {

constexpr size_t kMinNameLength = 4;
constexpr size_t kMaxNameLength = 30;

void ShowError(const wxString& message)
{
    wxMessageBox(message, _("Error"), wxOK | wxCENTRE, nullptr);
}

}  // namespace

DlgCreateAlbum::DlgCreateAlbum(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _("Create New Album"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER
                   | wxCLIP_CHILDREN,
               wxT("dialog"))
{
    auto* dialogSizer = new ZKBitmapSizer(wxVERTICAL, this, wxT("Dialogs"));
    auto* frame = new ZKBitmapSizer(wxVERTICAL, this, wxT("PhotoWizard"));
    auto* label = new wxTrnspStaticText(this, kLabelId, wxT("Enter Album Name:"), _("Enter Album Name:"),
                                        wxT("Dialogs"));
    frame->Add(label, 0, wxTOP, 10);
    // Enter in the name field does what OK does: the buttons are drawn by us, not the toolkit's default.
    nameField = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER,
                               wxDefaultValidator, wxT("text"));
    nameField->Bind(wxEVT_TEXT_ENTER, &DlgCreateAlbum::OnOk, this);
    frame->Add(nameField, 0, wxEXPAND | wxBOTTOM, 10);
    dialogSizer->Add(frame, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    const wxString bottom = FindDialogGraphic(wxT("dlg_btn_bottom.png"));
    AddDialogButton(buttonRow, new XMLBitmapButton(this, kOkId, bottom, wxT("OK"), _("OK"), wxT("Dialogs")), wxRIGHT, 5);
    AddDialogButton(buttonRow,
                    new XMLBitmapButton(this, kCancelId, bottom, wxT("Cancel"), _("Cancel"), wxT("Dialogs")), wxRIGHT, 5);
    dialogSizer->Add(buttonRow, 0, wxALIGN_RIGHT | wxTOP, 20);
    // The cancel button has an id of its own, so the dialog must be told which one Escape stands
    // for.
    SetEscapeId(kCancelId);
    SetSizer(dialogSizer);
    // Fits the window to its contents and makes that its smallest size, so all children must be in
    // the sizer by now.
    dialogSizer->SetSizeHints(this);
    Layout();
    Centre(wxBOTH);
    AttachBitmapSizers(this);
    // The user came to type a name.
    nameField->SetFocus();
}

wxString DlgCreateAlbum::GetAlbumName() const
{
    return nameField->GetValue();
}

void DlgCreateAlbum::OnOk(wxCommandEvent&)
{
    if (!target)
        return;
    const wxString name = GetAlbumName();
    if (name.empty()) {
        ShowError(_("Please enter a name for your new Album"));
        return;
    }
    // Both limits are allowed lengths: 3 characters are refused and 4 pass, 30 pass and 31 are
    // refused. Spaces count, as the name is not trimmed.
    if (name.length() < kMinNameLength) {
        ShowError(_("Too few characters in Album Name"));
        return;
    }
    if (name.length() > kMaxNameLength) {
        ShowError(_("Too many characters in Album Name"));
        return;
    }
    if (!target->CreateAlbum(albumType, name)) {
        ShowError(_("Error creating Album, Please check that Album does not exist already."));
        return;
    }
    Finish(kOkId);
}

void DlgCreateAlbum::OnCancel(wxCommandEvent&)
{
    Finish(kCancelId);
}

void DlgCreateAlbum::OnClose(wxCloseEvent&)
{
    Finish(kCancelId);
}

// EndModal is valid only while ShowModal runs, so a dialog opened with Show is hidden instead.
// Neither way destroys it: the name can still be read, and the owner has to destroy the dialog.
void DlgCreateAlbum::Finish(int code)
{
    SetReturnCode(code);
    if (IsModal())
        EndModal(code);
    else
        Hide();
}
