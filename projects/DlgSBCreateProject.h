// Asks for the name of a new scrapbook and its paper orientation, which fixes the paper size of all its
// pages.
#pragma once

#include "projects/DlgCreateProject.h"

class wxListBox;

class DlgSBCreateProject : public DlgCreateProject {
public:
    explicit DlgSBCreateProject(wxWindow* parent);

    bool Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position, const wxSize& size,
        long style);
    // The chosen paper in page units; 0 by 0 until OK.
    wxSize GetPaperSize() const { return paperSize; }
    wxListBox* GetOrientationList() const { return orientations; }

    // The paper of an orientation list position: portrait 3:4, landscape 4:3, square.
    static wxSize PaperOf(int position);

private:
    void CreateControls();
    void OnOK(wxCommandEvent& event);

    wxListBox* orientations = nullptr;
    wxSize paperSize = wxSize(0, 0);

    wxDECLARE_EVENT_TABLE();
};
