/*
 * Shows a keyword list in a list box, with an entry field to add words and a button to remove the
 * selected one. The list box is the working copy: adding and removing touch only it, and the
 * caller's array is read in SetKeywords and rewritten in OnOk. Leaving by Cancel therefore keeps
 * the array as it was.
 */
#include "ui/DlgEditKeywords.h"

#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include "ui/DialogLayout.h"
#include "ui/XMLBitmapButton.h"
#include "ui/ZKBitmapSizer.h"
#include "ui/wxTrnspStaticText.h"

wxBEGIN_EVENT_TABLE(DlgEditKeywords, wxDialog)
    EVT_BUTTON(DlgEditKeywords::kAddId, DlgEditKeywords::OnAdd)
    EVT_BUTTON(DlgEditKeywords::kRemoveId, DlgEditKeywords::OnRemove)
    EVT_BUTTON(wxID_OK, DlgEditKeywords::OnOk)
wxEND_EVENT_TABLE()

DlgEditKeywords::DlgEditKeywords(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _("Manage Keywords"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxCLOSE_BOX | wxRESIZE_BORDER
                   | wxCLIP_CHILDREN,
               wxT("dialog"))
{
    BuildLayout();
}

void DlgEditKeywords::BuildLayout()
{
    auto* dialogSizer = new ZKBitmapSizer(wxVERTICAL, this, wxT("Dialogs"));
    auto* panel = new ZKBitmapSizer(wxVERTICAL, this, wxT("PhotoWizard"));

    // wxTRANSLATE only marks the text for the catalogue and leaves it in English; the control gets
    // this original as well as the translation.
    const wxString heading = wxTRANSLATE("List of Keywords:");
    panel->Add(new wxTrnspStaticText(this, wxID_STATIC, heading, wxGetTranslation(heading)), 0, wxTOP, 10);
    listBox = new wxListBox(this, kListBoxId, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxLB_SINGLE,
                            wxDefaultValidator, wxT("listBox"));
    // Proportion 1 gives the list box all the spare height when the dialog grows; the other rows
    // keep theirs.
    panel->Add(listBox, 1, wxEXPAND | wxBOTTOM, 10);
    const wxString half = FindDialogGraphic(wxT("wiz_btn_body_half.png"));
    // `this` is the parent, yet a button whose bitmap is missing gets no window, so each button
    // goes through AddDialogButton and not straight into the sizer.
    AddDialogButton(panel, new XMLBitmapButton(this, kRemoveId, half, wxT("Remove"), _("Remove"), wxT("Dialogs")),
                    wxALIGN_RIGHT, 0);
    auto* entryRow = new wxBoxSizer(wxHORIZONTAL);
    entryField = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                wxDefaultValidator, wxT("text"));
    entryRow->Add(entryField, 1, wxRIGHT, 10);
    // A horizontal row places its items itself: the button ends up at the right.
    AddDialogButton(entryRow, new XMLBitmapButton(this, kAddId, half, wxT("Add"), _("Add"), wxT("Dialogs")), 0, 0);
    panel->Add(entryRow, 0, wxEXPAND);

    dialogSizer->Add(panel, 1, wxEXPAND | wxTOP, 5);
    dialogSizer->Add(0, 40, 0, wxEXPAND);
    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    const wxString bottom = FindDialogGraphic(wxT("dlg_btn_bottom.png"));
    AddDialogButton(buttonRow, new XMLBitmapButton(this, wxID_OK, bottom, wxT("OK"), _("OK"), wxT("Dialogs")),
                    wxRIGHT, 5);
    AddDialogButton(buttonRow,
                    new XMLBitmapButton(this, wxID_CANCEL, bottom, wxT("Cancel"), _("Cancel"), wxT("Dialogs")),
              wxRIGHT, 5);
    dialogSizer->Add(buttonRow, 0, wxALIGN_RIGHT | wxTOP, 5);

    SetInitialSize(wxSize(300, 400));
    SetMinSize(wxSize(300, 400));
    SetSizer(dialogSizer);
    CentreOnParent(wxBOTH);
    Layout();
    AttachBitmapSizers(this);
    if (keywords)
        listBox->Append(*keywords);
}

void DlgEditKeywords::SetKeywords(wxArrayString* list)
{
    // The pointer is used again in OnOk, so the array must live until the dialog is done. Words
    // already shown stay: after a second call, OK writes both sets into the newer array.
    keywords = list;
    if (keywords && !keywords->empty())
        listBox->Append(*keywords);
}

void DlgEditKeywords::OnAdd(wxCommandEvent&)
{
    wxString keyword = entryField->GetValue();
    // Only trailing white space goes: "cat " becomes "cat", and an entry of nothing but spaces
    // becomes empty and is refused below.
    keyword.Trim(true);
    if (keyword.empty()) {
        wxMessageBox(_("Please enter a keyword to add to your list."), _("Message"), wxOK, this);
        return;
    }
    // The comparison is case-sensitive, so "Cat" can be added beside "cat". On a refusal the entry
    // field keeps its text for the user to correct.
    if (listBox->FindString(keyword, true) != wxNOT_FOUND) {
        wxMessageBox(_("Keyword is already in your list."), _("Message"), wxOK, this);
        return;
    }
    listBox->Append(keyword);
    entryField->Clear();
}

void DlgEditKeywords::OnRemove(wxCommandEvent&)
{
    const int selection = listBox->GetSelection();
    // Without a selection the index is wxNOT_FOUND (-1), which must not reach the unsigned cast
    // below.
    if (selection == wxNOT_FOUND) {
        wxMessageBox(_("Select Keyword to remove."), _("Message"), wxOK, this);
        return;
    }
    listBox->Delete(static_cast<unsigned int>(selection));
}

void DlgEditKeywords::OnOk(wxCommandEvent& event)
{
    if (keywords) {
        // Clearing and refilling makes the array match the list box exactly, with removals and
        // order included. Without an array, OK just closes the dialog.
        keywords->Clear();
        for (unsigned int i = 0; i < listBox->GetCount(); ++i)
            keywords->Add(listBox->GetString(i));
    }
    // Lets wxDialog's own OK handling run, which ends the dialog with wxID_OK; without it the
    // button would leave the dialog open.
    event.Skip();
}
