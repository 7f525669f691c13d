/*
 * Builds a small dialog that asks for a name and checks it when OK is pressed. CreateDialog runs
 * three steps in order: CreateWindow makes the window, BuildLayout fills it, and FinishLayout fits
 * and centres the result. A derived dialog runs the same steps itself and puts its own controls in
 * before the last one. A click on OK reaches OnOK before the toolkit's own dialog handling, and it
 * travels on only when OnOK skips the event, so a refused name leaves the dialog open.
 */
#include "projects/DlgCreateProject.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "ui/DialogLayout.h"
#include "ui/XMLBitmapButton.h"
#include "ui/ZKBitmapSizer.h"
#include "ui/wxTrnspStaticText.h"

wxBEGIN_EVENT_TABLE(DlgCreateProject, wxDialog)
    EVT_BUTTON(DlgCreateProject::kOkId, DlgCreateProject::OnOK)
wxEND_EVENT_TABLE()

const wxChar* const DlgCreateProject::kRefusedCharacters = wxT("/\\<%*:|\"?>.()&");

DlgCreateProject::DlgCreateProject() = default;

DlgCreateProject::DlgCreateProject(wxWindow* parent, const wxString& title, const wxString& prompt) : prompt(prompt)
{
    if (this->prompt.empty()) {
        // Catalogue text is filled by substitution, never used as a format.
        wxString format = _("%s:");
        // Only the first placeholder is replaced: the title "New Card" gives the prompt "New
        // Card:".
        format.Replace(wxT("%s"), title, false);
        this->prompt = format;
    }
    CreateDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
}

DlgCreateProject::~DlgCreateProject() = default;

bool DlgCreateProject::CreateWindow(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                                    const wxSize& size, long style)
{
    if (!wxDialog::Create(parent, id, title, position, size, style, wxT("dialog")))
        return false;
    // The buttons carry their own ids instead of wxID_OK and wxID_CANCEL, so the dialog must be
    // told which one accepts and which one Esc stands for. Without this the click skipped by OnOK
    // would not close the dialog.
    SetAffirmativeId(kOkId);
    SetEscapeId(kCancelId);
    return true;
}

bool DlgCreateProject::CreateDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                                    const wxSize& size, long style)
{
    if (!CreateWindow(parent, id, title, position, size, style))
        return false;
    BuildLayout();
    FinishLayout();
    return true;
}

void DlgCreateProject::BuildLayout()
{
    auto* dialogSizer = new ZKBitmapSizer(wxVERTICAL, this, wxT("Dialogs"));
    auto* label = new wxTrnspStaticText(this, kLabelId, prompt, prompt, wxT("Dialogs"));
    // The text control keeps its own clone of the validator, so a local one is enough here.
    wxTextValidator validator(wxFILTER_EXCLUDE_CHAR_LIST);
    validator.SetCharExcludes(kRefusedCharacters);
    nameBox = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, validator);

    innerSizer = new ZKBitmapSizer(wxVERTICAL, this, wxT("PhotoWizard"));
    innerSizer->Add(label, 0, wxTOP, 10);
    innerSizer->Add(nameBox, 0, wxEXPAND | wxBOTTOM, 10);
    dialogSizer->Add(innerSizer, 0, wxEXPAND | wxTOP | wxLEFT | wxRIGHT, 10);
    // The stretch takes up spare height and keeps the buttons at the bottom; the fixed 20 below it
    // is the gap that remains when there is none to spare.
    dialogSizer->AddStretchSpacer();
    dialogSizer->AddSpacer(20);

    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    buttonRow->AddSpacer(100);
    const wxString graphic = FindDialogGraphic(wxT("dlg_btn_bottom.png"));
    AddDialogButton(buttonRow, new XMLBitmapButton(this, kOkId, graphic, wxT("OK"), _("OK"), wxT("Dialogs")),
                    wxALL, 5);
    AddDialogButton(buttonRow,
                    new XMLBitmapButton(this, kCancelId, graphic, wxT("Cancel"), _("Cancel"), wxT("Dialogs")),
                    wxALL, 5);
    dialogSizer->Add(buttonRow, 0, wxALIGN_RIGHT | wxTOP, 10);
    SetSizer(dialogSizer);
}

void DlgCreateProject::FinishLayout()
{
    // Needs every control already in the sizer, since the fitted size also becomes the minimum
    // size. Centring comes last because it depends on that size.
    GetSizer()->Fit(this);
    GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
    AttachBitmapSizers(this);
}

wxString DlgCreateProject::GetProjectName() const
{
    // There is no name box until BuildLayout has run, for example after CreateWindow failed; the
    // name is empty then.
    return nameBox ? nameBox->GetValue() : wxString();
}

size_t DlgCreateProject::NameLength(const wxString& name)
{
    size_t units = 0;
    // A character above U+FFFF takes a surrogate pair and counts 2, so 15 such characters fill the
    // limit of 30. Where wxString already stores the halves separately, each counts 1 and the sum
    // is the same.
    for (wxUniChar c : name)
        units += c.GetValue() > 0xFFFF ? 2 : 1;
    return units;
}

void DlgCreateProject::OnOK(wxCommandEvent& event)
{
    const wxString name = GetProjectName();
    if (name.empty()) {
        wxMessageBox(_("Please enter a name and try again"), GetTitle(), wxOK | wxCENTRE, nullptr);
        return;
    }
    // A name of exactly 30 units passes and 31 is refused. Returning without Skip keeps the dialog
    // and the typed text for another try.
    if (NameLength(name) > kMaxNameLength) {
        wxMessageBox(_("Too many characters. Please enter a new name and try again"), GetTitle(), wxOK | wxCENTRE,
                     nullptr);
        return;
    }
    // The standard handling validates once more (a pasted refused character) and ends with OK.
    event.Skip();
}
