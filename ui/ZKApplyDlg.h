// A small semi-transparent overlay with "Cancel" and "Apply" that floats over a view while
// the user crops or tries an effect; it can be dragged inside its parent window.
#pragma once

#include <wx/dialog.h>

class ZKApplyDlg : public wxDialog
{
public:
    ZKApplyDlg(wxWindow* parent, wxWindowID id, const wxString& title,
               const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
               long style = wxDEFAULT_DIALOG_STYLE);

    // Where a drag to the screen point would put the dialog, kept inside the parent.
    wxPoint DragTarget(const wxPoint& screenPointer) const;

private:
    void OnLeftDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnApply(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);

    wxPoint pointerAtPress;
    wxPoint positionAtPress;

    wxDECLARE_EVENT_TABLE();
};
