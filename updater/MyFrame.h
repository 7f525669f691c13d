// The updater's own modal message box with OK, or Yes and No. ShowModal returns 1 for Yes, 0 for No and
// wxID_OK for OK; closing a Yes/No box through its caption answers No.
#pragma once
#include <wx/dialog.h>

class wxBoxSizer;

class MyFrame : public wxDialog {
public:
    // buttons: wxOK, or wxYES | wxNO.
    MyFrame(const wxString& title, const wxString& text, long buttons);

    const wxString& GetText() const { return text; }
    bool IsQuestion() const { return question; }

private:
    void OnYes(wxCommandEvent& event);
    void OnNo(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    wxBoxSizer* sizer;
    wxString text;
    bool question;

    wxDECLARE_EVENT_TABLE();
};
