// A plain content view for the page tests: the shown items as rows of name, date and size.
#pragma once

#include <wx/listctrl.h>

#include "ui/content/ControlBase.h"

class ListTestView : public wxListCtrl, public ControlBase
{
public:
    ListTestView(wxWindow* parent, wxWindowID id, const wxString& name);

    void OnContentNodeChanged() override;
    wxSize GetClientSize() const override { return wxSize(400, 300); }

    // The rows as shown: name, date, size.
    wxString GetCellText(long row, int column) const;

private:
    void OnItemSelected(wxListEvent& event);
    void OnItemActivated(wxListEvent& event);
    wxString StatusLine() const;
};
