// "Manage Keywords": edits a photo's keyword list that belongs to the caller; only OK
// writes the list back.
#pragma once

#include <wx/arrstr.h>
#include <wx/dialog.h>

class wxListBox;
class wxTextCtrl;

class DlgEditKeywords : public wxDialog
{
public:
    static constexpr int kListBoxId = 1000;
    static constexpr int kRemoveId = 1001;
    static constexpr int kAddId = 1002;

    explicit DlgEditKeywords(wxWindow* parent);

    // Remembers the list (not owned) and appends its keywords to the shown ones.
    void SetKeywords(wxArrayString* list);

    wxListBox* GetListBox() const { return listBox; }
    wxTextCtrl* GetEntryField() const { return entryField; }

protected:
    wxSize DoGetBestSize() const override { return wxSize(300, 400); }

private:
    void BuildLayout();
    void OnAdd(wxCommandEvent& event);
    void OnRemove(wxCommandEvent& event);
    void OnOk(wxCommandEvent& event);

    wxArrayString* keywords = nullptr;
    wxListBox* listBox = nullptr;
    wxTextCtrl* entryField = nullptr;

    wxDECLARE_EVENT_TABLE();
};
