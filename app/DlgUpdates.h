// The update settings: whether and how often the updater starts by itself, and "Check for updates now!".
#pragma once
#include <wx/dialog.h>

class wxCheckBox;
class wxRadioButton;

class DlgUpdates : public wxDialog
{
public:
    enum { kDialogId = 10000, kCheckId = 10001, kWeeklyId = 10002, kCheckNowId = 10003, kMonthlyId = 10004 };

    explicit DlgUpdates(wxWindow* parent = nullptr);

    wxCheckBox* GetCheckBox() const { return check; }
    wxRadioButton* GetWeekly() const { return weekly; }
    wxRadioButton* GetMonthly() const { return monthly; }

private:
    void OnCheck(wxCommandEvent& event);
    void OnOk(wxCommandEvent& event);
    void OnCheckNow(wxCommandEvent& event);

    wxCheckBox* check = nullptr;
    wxRadioButton* weekly = nullptr;
    wxRadioButton* monthly = nullptr;
    wxRadioButton* neither = nullptr;

    wxDECLARE_EVENT_TABLE();
};
