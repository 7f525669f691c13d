#include "app/DlgUpdates.h"

#include <wx/checkbox.h>
#include <wx/config.h>
#include <wx/intl.h>
#include <wx/radiobut.h>

#include "app/UpdaterLaunch.h"
#include "ui/DialogLayout.h"
#include "ui/XMLBitmapButton.h"
#include "ui/ZKBitmapSizer.h"

wxBEGIN_EVENT_TABLE(DlgUpdates, wxDialog)
    EVT_CHECKBOX(DlgUpdates::kCheckId, DlgUpdates::OnCheck)
    EVT_BUTTON(wxID_OK, DlgUpdates::OnOk)
    EVT_BUTTON(DlgUpdates::kCheckNowId, DlgUpdates::OnCheckNow)
wxEND_EVENT_TABLE()

DlgUpdates::DlgUpdates(wxWindow* parent)
    : wxDialog(parent, kDialogId, _("Product update"), wxDefaultPosition, wxSize(350, 250),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER, wxT("dialog"))
{
    auto* dialogSizer = new ZKBitmapSizer(wxVERTICAL, this, wxT("Dialogs"));
    auto* inner = new ZKBitmapSizer(wxVERTICAL, this, wxT("PhotoWizard"));
    check = new wxCheckBox(this, kCheckId, _("Perform automatic update check"), wxDefaultPosition, wxDefaultSize,
                           0, wxDefaultValidator, wxT("check"));
    weekly = new wxRadioButton(this, kWeeklyId, _("Weekly"), wxDefaultPosition, wxDefaultSize, wxRB_GROUP,
                               wxDefaultValidator, wxT("radioButton"));
    monthly = new wxRadioButton(this, kMonthlyId, _("Monthly"), wxDefaultPosition, wxDefaultSize, 0,
                                wxDefaultValidator, wxT("radioButton"));
    // A group of radio buttons always has one selected on GTK; this hidden member is the "neither" that a
    // stored period other than weekly or monthly shows.
    neither = new wxRadioButton(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                                wxDefaultValidator, wxT("radioButton"));
    neither->Hide();
    // The check box and radio buttons are not given the frame's colour: on GTK a background colour
    // replaces the theme's drawing of their marks, and they are transparent over the frame already.
    inner->Add(check);
    inner->Add(weekly, 0, wxALL, 10);
    inner->Add(monthly, 0, wxLEFT, 10);
    auto* checkNow = new XMLBitmapButton(this, kCheckNowId, FindDialogGraphic(wxT("wiz_btn_body_full.png")),
                                         wxT("Check for updates now!"), _("Check for updates now!"), wxT("Dialogs"));
    AddDialogButton(inner, checkNow, wxALL, 15);
    dialogSizer->Add(inner, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    dialogSizer->AddStretchSpacer();
    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    const wxString bottom = FindDialogGraphic(wxT("dlg_btn_bottom.png"));
    AddDialogButton(buttonRow, new XMLBitmapButton(this, wxID_OK, bottom, wxT("OK"), _("OK"), wxT("Dialogs")),
                    wxALL, 5);
    AddDialogButton(buttonRow,
                    new XMLBitmapButton(this, wxID_CANCEL, bottom, wxT("Cancel"), _("Cancel"), wxT("Dialogs")),
                    wxALL, 5);
    dialogSizer->Add(buttonRow, 0, wxALIGN_RIGHT);
    SetSizer(dialogSizer);
    Layout();
    AttachBitmapSizers(this);

    wxConfigBase* config = wxConfigBase::Get();
    const long period = ParseUpdatePeriodId(config ? config->Read(wxT("/Updates/PeriodId"), wxString()) : wxString());
    // Neither button selected for a period this dialog does not offer: the user's next OK chooses one.
    neither->SetValue(true);
    if (period == 0 || period == -1)
        weekly->SetValue(true);
    else if (period == 1)
        monthly->SetValue(true);
    check->SetValue(period != -1);
    weekly->Enable(period != -1);
    monthly->Enable(period != -1);
}

void DlgUpdates::OnCheck(wxCommandEvent&)
{
    weekly->Enable(check->GetValue());
    monthly->Enable(check->GetValue());
}

void DlgUpdates::OnOk(wxCommandEvent&)
{
    const long period = !check->GetValue() ? -1 : (weekly->GetValue() ? 0 : 1);
    if (wxConfigBase* config = wxConfigBase::Get())
        config->Write(wxT("/Updates/PeriodId"), wxString::Format(wxT("%ld"), period));
    EndModal(wxID_OK);
}

void DlgUpdates::OnCheckNow(wxCommandEvent&)
{
    StartUpdater(wxT("/Updates/Cmd"));
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    ok.SetEventObject(this);
    wxPostEvent(this, ok);
}
