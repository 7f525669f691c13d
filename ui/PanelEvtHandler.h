// Pushed onto a panel wizard's frame: its Next, Back, Cancel and Finish clicks become the
// page set's steps.
#pragma once

#include <wx/event.h>

class WizardPanelSet;

class PanelEvtHandler : public wxEvtHandler
{
public:
    static constexpr int kNextId = 6117;
    static constexpr int kBackId = 6118;
    static constexpr int kCancelId = 6161;
    static constexpr int kFinishId = 6162;

    explicit PanelEvtHandler(WizardPanelSet* set) : set(set) {}

private:
    void OnNext(wxCommandEvent& event);
    void OnBack(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnFinish(wxCommandEvent& event);

    WizardPanelSet* set;

    wxDECLARE_EVENT_TABLE();
};
