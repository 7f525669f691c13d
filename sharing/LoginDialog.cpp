/*
 * Runs the modal sign-in dialog. Both constructors store their arguments and call Build, which
 * creates the controls, binds the two buttons and prefills the fields through LoadSavedLogin. OnOk
 * copies the fields into the members the getters return, saves them when the box is ticked and
 * ends the modal loop; OnCancel just ends it. Until OK replaces them, login and password hold the
 * offered login, so a caller has to check the ShowModal result before using them.
 */
#include "sharing/LoginDialog.h"

#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "sharing/CredentialStore.h"
#include "ui/DialogLayout.h"
#include "ui/XMLBitmapButton.h"
#include "ui/PanelBackground.h"
#include "ui/ZKBitmapSizer.h"
#include "ui/wxTrnspStaticText.h"

namespace {

wxString LoginTitle(const wxString& group) { return wxString::Format(_("%s Login"), group); }

// Passes the text twice: untranslated as it came, and translated for display. Callers mark the
// literal with wxTRANSLATE, which leaves it unchanged; with _() the lookup here would run on text
// that is already translated.
wxTrnspStaticText* MakeLabel(wxWindow* parent, const wxString& text)
{
    return new wxTrnspStaticText(parent, LoginDialog::kLabelId, text, wxGetTranslation(text));
}

SavedLoginPlace PlaceOf(const wxString& group)
{
    SavedLoginPlace place;
    place.group = group;
    return place;
}

}  // namespace

LoginDialog::LoginDialog(const wxString& first, wxWindow* parent, wxWindowID id, const wxString&,
    const wxPoint& position, const wxSize& size, long style)
    : wxDialog(parent, id, LoginTitle(first), position, size, style), firstGroup(first)
{
    Build();
}

// wxImage shares its pixels by reference count, so the picture is copied to keep later changes by
// the caller out of the dialog. An invalid picture becomes an empty image, and Build then shows an
// empty bitmap.
LoginDialog::LoginDialog(wxWindow* parent, bool withCaptcha, const wxImage& captchaPicture, const wxString& first,
    const wxString& second, const wxString& hintText, wxWindowID id, const wxString&, const wxPoint& position,
    const wxSize& size, long style)
    : wxDialog(parent, id, LoginTitle(first), position, size, style), showCaptcha(withCaptcha),
      captcha(captchaPicture.IsOk() ? captchaPicture.Copy() : wxImage()), firstGroup(first), secondGroup(second),
      hint(hintText)
{
    Build();
}

void LoginDialog::Build()
{
    auto* dialogSizer = new ZKBitmapSizer(wxVERTICAL, this, wxT("Dialogs"));
    auto* panel = new ZKBitmapSizer(wxVERTICAL, this, wxT("PhotoWizard"));

    auto* grid = new wxFlexGridSizer(2, 0, 0);
    grid->AddGrowableCol(1);
    grid->Add(MakeLabel(this, wxTRANSLATE("Login:")), 0, wxALIGN_CENTER | wxALL, 5);
    loginField = new wxTextCtrl(this, kLoginFieldId, wxEmptyString);
    grid->Add(loginField, 1, wxEXPAND | wxALL, 5);
    grid->Add(MakeLabel(this, wxTRANSLATE("Password:")), 0, wxALIGN_CENTER | wxALL, 5);
    passwordField
        = new wxTextCtrl(this, kPasswordFieldId, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD);
    grid->Add(passwordField, 1, wxEXPAND | wxALL, 5);
    panel->Add(grid, 0, wxEXPAND);

    saveCheck = new wxCheckBox(this, kSaveCheckId, _("Save Login and Password"));
    PaintOverPanel(saveCheck, panel->GetBackgroundColour());
    panel->Add(saveCheck, 0, wxALL, 5);

    if (!hint.empty()) {
        // A plain text wraps; the skinned one keeps one line.
        auto* hintText = new wxStaticText(this, kLabelId, hint);
        hintText->Wrap(350);
        panel->Add(hintText, 0, wxALL, 5);
    }

    auto* captchaColumn = new wxBoxSizer(wxVERTICAL);
    // The controls are created even when no CAPTCHA is wanted, so captchaField is valid once Build
    // has run. The list is evaluated from left to right, which also fixes the tab order.
    wxWindow* captchaControls[4] = {
        MakeLabel(this, wxTRANSLATE("Type the characters you see in the picture below.")),
        new wxStaticBitmap(this, kLabelId, showCaptcha && captcha.IsOk() ? wxBitmap(captcha) : wxBitmap()),
        MakeLabel(this, wxTRANSLATE("Letters are not case-sensitive")),
        captchaField = new wxTextCtrl(this, kCaptchaFieldId, wxEmptyString),
    };
    for (wxWindow* control : captchaControls) {
        captchaColumn->Add(control, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
        // A sizer gives hidden windows no room, so without a CAPTCHA the column adds no height to
        // the dialog.
        if (!showCaptcha) {
            control->Hide();
            control->Disable();
        }
    }
    panel->Add(captchaColumn, 0, wxALIGN_CENTER_HORIZONTAL);
    panel->AddStretchSpacer();

    dialogSizer->Add(panel, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    buttonRow->AddSpacer(100);
    const wxString bottom = FindDialogGraphic(wxT("dlg_btn_bottom.png"));
    AddDialogButton(
        buttonRow, new XMLBitmapButton(this, kOkId, bottom, wxT("OK"), _("OK"), wxT("Dialogs")), wxRIGHT, 5);
    AddDialogButton(buttonRow, new XMLBitmapButton(this, kCancelId, bottom, wxT("Cancel"), _("Cancel"), wxT("Dialogs")),
        wxRIGHT, 5);
    dialogSizer->Add(buttonRow, 0, wxALIGN_RIGHT | wxALL, 5);

    Bind(wxEVT_BUTTON, &LoginDialog::OnOk, this, kOkId);
    Bind(wxEVT_BUTTON, &LoginDialog::OnCancel, this, kCancelId);
    // The buttons have ids of their own instead of wxID_CANCEL and wxID_OK, so the dialog must be
    // told which is which. For the same reason callers compare the ShowModal result with kOkId.
    SetEscapeId(kCancelId);
    SetAffirmativeId(kOkId);

    // Needs both text fields, so it comes after their creation.
    LoadSavedLogin();
    SetSizer(dialogSizer);
    // Fits the dialog to its contents and makes that the minimum size. Centring comes last because
    // it depends on the final size.
    dialogSizer->SetSizeHints(this);
    AttachBitmapSizers(this);
    Centre(wxBOTH);
}

// Takes the first group's login if it is complete, else the second group's if that one is
// complete, else leaves both fields empty; halves of two groups are never mixed. A login found in
// the second group fills the fields, but savedLoginFound stays false.
void LoginDialog::LoadSavedLogin()
{
    const SavedLogin first = ::LoadSavedLogin(PlaceOf(firstGroup));
    savedLoginFound = first.Complete();
    SavedLogin chosen = first;
    if (!savedLoginFound) {
        chosen = SavedLogin();
        if (!secondGroup.empty()) {
            const SavedLogin second = ::LoadSavedLogin(PlaceOf(secondGroup));
            if (second.Complete())
                chosen = second;
        }
    }
    login = chosen.login;
    password = chosen.password;
    // ChangeValue sends no text event, unlike SetValue.
    loginField->ChangeValue(login);
    passwordField->ChangeValue(password);
}

void LoginDialog::OnOk(wxCommandEvent&)
{
    password = passwordField->GetValue();
    login = loginField->GetValue();
    if (showCaptcha)
        captchaText = captchaField->GetValue();
    if (saveCheck->GetValue()) {
        bool saved = SaveLogin(PlaceOf(firstGroup), login, password);
        // SaveLogin stands before the && so that the second group is written even when saving the
        // first one failed. One failure of the two is enough to show the message.
        if (!secondGroup.empty())
            saved = SaveLogin(PlaceOf(secondGroup), login, password) && saved;
        if (!saved)
            wxMessageBox(_("No keyring is available on this desktop, so your password was not saved. Only the "
                           "login was saved."),
                LoginTitle(firstGroup), wxOK | wxICON_INFORMATION, this);
    }
    EndModal(kOkId);
}

void LoginDialog::OnCancel(wxCommandEvent&) { EndModal(kCancelId); }
