/*
 * Builds a small modal box from the button flags and maps the ways of leaving it to ShowModal
 * results. Yes and No end the dialog through handlers here, while OK is left to wxDialog's own
 * handling.
 */
#include "updater/MyFrame.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/common/AppResources.h"

wxBEGIN_EVENT_TABLE(MyFrame, wxDialog)
    EVT_BUTTON(wxID_YES, MyFrame::OnYes)
    EVT_BUTTON(wxID_NO, MyFrame::OnNo)
    EVT_CLOSE(MyFrame::OnClose)
wxEND_EVENT_TABLE()

MyFrame::MyFrame(const wxString& title, const wxString& text, long buttons)
    : wxDialog(nullptr, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxSTAY_ON_TOP | wxFRAME_TOOL_WINDOW, wxT("dialog")),
      sizer(new wxBoxSizer(wxVERTICAL)), text(text), question((buttons & wxYES) != 0)
{
    sizer->Add(new wxStaticText(this, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL,
                                wxT("staticText")),
               1, wxEXPAND | wxALL, 10);
    sizer->Add(CreateStdDialogButtonSizer(buttons), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 10);
    const struct {
        int id;
        wxString label;
    } labels[] = {{wxID_OK, _("OK")}, {wxID_YES, _("Yes")}, {wxID_NO, _("No")}};
    // Only the buttons asked for exist, so FindWindow returns null for the others. The labels are
    // set before SetSizerAndFit, which measures the buttons with their final text.
    for (const auto& entry : labels) {
        if (wxWindow* button = FindWindow(entry.id))
            button->SetLabel(entry.label);
    }
    if (const AppResources* resources = GetAppResources(); resources && resources->GetIcon().IsOk())
        SetIcon(resources->GetIcon());
    SetSizerAndFit(sizer);
    Centre(wxBOTH);
}

void MyFrame::OnYes(wxCommandEvent&) { EndModal(1); }

void MyFrame::OnNo(wxCommandEvent&) { EndModal(0); }

void MyFrame::OnClose(wxCloseEvent& event)
{
    // Dismissing a question is no consent.
    if (question && IsModal()) {
        EndModal(0);
        return;
    }
    // Skip hands the event on to wxDialog, which closes an OK box in its usual way.
    event.Skip();
}
