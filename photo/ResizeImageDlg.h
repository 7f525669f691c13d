// Asks for the photo's new size in pixels, keeping width and height in the photo's proportions: editing
// one box recomputes the other.
#pragma once

#include <wx/dialog.h>

class wxIntTextCtrl;

class ResizeImageDlg : public wxDialog
{
public:
    ResizeImageDlg(const wxSize& photoSize, wxWindow* parent, wxWindowID id, const wxString& title,
                   const wxPoint& position = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                   long style = wxDEFAULT_DIALOG_STYLE);

    wxIntTextCtrl* GetWidthCtrl() const { return widthCtrl; }
    wxIntTextCtrl* GetHeightCtrl() const { return heightCtrl; }

    int width;
    int height;

private:
    void OnInitDialog(wxInitDialogEvent& event);
    void OnWidthChanged(wxCommandEvent& event);
    void OnHeightChanged(wxCommandEvent& event);
    void OnOk(wxCommandEvent& event);

    wxIntTextCtrl* widthCtrl;
    wxIntTextCtrl* heightCtrl;
    float ratio;
};
