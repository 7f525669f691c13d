/*
 * Turns the clicks of four fixed button ids into calls on the page set, which it borrows and which
 * must outlive it. No handler skips its event, so a click ends here.
 */
#include "ui/PanelEvtHandler.h"

#include "ui/WizardPanelSet.h"

wxBEGIN_EVENT_TABLE(PanelEvtHandler, wxEvtHandler)
    EVT_BUTTON(PanelEvtHandler::kNextId, PanelEvtHandler::OnNext)
    EVT_BUTTON(PanelEvtHandler::kBackId, PanelEvtHandler::OnBack)
    EVT_BUTTON(PanelEvtHandler::kCancelId, PanelEvtHandler::OnCancel)
    EVT_BUTTON(PanelEvtHandler::kFinishId, PanelEvtHandler::OnFinish)
wxEND_EVENT_TABLE()

void PanelEvtHandler::OnNext(wxCommandEvent&)
{
    set->Next();
}

void PanelEvtHandler::OnBack(wxCommandEvent&)
{
    set->Back();
}

void PanelEvtHandler::OnCancel(wxCommandEvent&)
{
    set->Cancel(true);
}

void PanelEvtHandler::OnFinish(wxCommandEvent&)
{
    set->Finish();
}
