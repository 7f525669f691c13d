/*
 * Adds a list of three paper orientations to the name dialog and turns the selected row into a
 * paper size. OnOK stores the size and passes the click on, so the name checks and the closing
 * stay with the base class.
 */
#include "projects/DlgSBCreateProject.h"

#include <wx/intl.h>
#include <wx/listbox.h>

#include "ui/ZKBitmapSizer.h"
#include "ui/wxTrnspStaticText.h"

// A derived class's table is searched before its base's, so this handler sees the OK click first.
wxBEGIN_EVENT_TABLE(DlgSBCreateProject, DlgCreateProject) EVT_BUTTON(DlgCreateProject::kOkId, DlgSBCreateProject::OnOK)
    wxEND_EVENT_TABLE()

        DlgSBCreateProject::DlgSBCreateProject(wxWindow* parent)
{
    // Has to be set before Create, because BuildLayout copies the prompt into the label.
    prompt = _("Enter Scrapbook name:");
    Create(parent, wxID_ANY, _("Create New Scrapbook"), wxDefaultPosition, wxDefaultSize,
        wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
}

bool DlgSBCreateProject::Create(
    wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position, const wxSize& size, long style)
{
    if (!CreateWindow(parent, id, title, position, size, style))
        return false;
    CreateControls();
    FinishLayout();
    return true;
}

void DlgSBCreateProject::CreateControls()
{
    BuildLayout();
    // wxTRANSLATE only marks the text for the catalogue; the lookup happens in wxGetTranslation
    // below, so both forms are at hand for the label.
    const wxString label = wxTRANSLATE("Choose Orientation:");
    innerSizer->Add(
        new wxTrnspStaticText(this, kLabelId, label, wxGetTranslation(label), wxT("Dialogs")), 0, wxTOP | wxBOTTOM, 5);
    // The order is tied to the positions in PaperOf; change both together.
    const wxString entries[] = {_("Portrait 3:4"), _("Landscape 4:3"), _("Square 1:1")};
    orientations = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, WXSIZEOF(entries), entries,
        wxLB_SINGLE, wxDefaultValidator, wxT("listBox"));
    orientations->SetSelection(0);
    innerSizer->Add(orientations, 0, wxEXPAND);
}

wxSize DlgSBCreateProject::PaperOf(int position)
{
    switch (position) {
    case 1:
        return wxSize(1600, 1200);
    case 2:
        return wxSize(1200, 1200);
    // Covers position 0 and also wxNOT_FOUND, so a list without a selection gives portrait, 1200
    // by 1600.
    default:
        return wxSize(1200, 1600);
    }
}

void DlgSBCreateProject::OnOK(wxCommandEvent& event)
{
    // Stored before the name is checked; if the name is refused, the next OK overwrites it.
    paperSize = PaperOf(orientations ? orientations->GetSelection() : 0);
    // On to the base's handler, which checks the name and closes the dialog when it passes.
    event.Skip();
}
