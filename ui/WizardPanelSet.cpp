/*
 * Steps through an ordered list of wizard pages with a single current index that starts at -1.
 * Next and Back notify the current page and pass the neighbouring index to ShowPanel, which does
 * the range check for both. Cancel and Finish ask the pages first and then send the host an event,
 * whose skipped state decides whether the host may close.
 */
#include "ui/WizardPanelSet.h"

#include <wx/frame.h>
#include <wx/sizer.h>

#include "app/common/ProgramEvents.h"
#include "ui/PanelEvtHandler.h"
#include "ui/WizardPanel.h"

WizardPanelSet::WizardPanelSet(wxFrame* host, wxSizer* sizer, Toolbar* toolbar, const wxString& sectionName)
    : host(host), sizer(sizer), sectionName(sectionName), toolbar(toolbar),
      handler(new PanelEvtHandler(this))
{
    if (host)
        host->PushEventHandler(handler);
}

WizardPanelSet::~WizardPanelSet()
{
    // The host must let go of the handler before it is deleted, or it would keep a dangling
    // pointer in its handler chain.
    if (host)
        host->RemoveEventHandler(handler);
    delete handler;
}

void WizardPanelSet::AddPanel(WizardPanel* page)
{
    if (!page)
        return;
    if (sizer)
        sizer->Add(page, 1, wxEXPAND, 0);
    page->Hide();
    pages.push_back(page);
}

WizardPanel* WizardPanelSet::GetCurrentPanel() const
{
    if (currentIndex < 0 || currentIndex >= static_cast<int>(pages.size()))
        return nullptr;
    return pages[currentIndex];
}

void WizardPanelSet::ShowPanel(int index)
{
    if (index < 0 || index >= static_cast<int>(pages.size()))
        return;
    // Before the first page is shown the index is -1, so there is nothing to deactivate.
    if (WizardPanel* current = GetCurrentPanel())
        current->Deactivate();
    currentIndex = index;
    pages[index]->Activate();
    if (sizer)
        sizer->Layout();
}

void WizardPanelSet::Next()
{
    if (WizardPanel* current = GetCurrentPanel())
        current->OnNext();
    // On the last page this index is out of range, so ShowPanel leaves that page active.
    ShowPanel(currentIndex + 1);
}

void WizardPanelSet::Back()
{
    if (WizardPanel* current = GetCurrentPanel())
        current->OnBack();
    ShowPanel(currentIndex - 1);
}

bool WizardPanelSet::SendToHost(int eventType)
{
    if (!host)
        return false;
    wxCommandEvent event(eventType, 0);
    event.SetEventObject(host);
    host->GetEventHandler()->ProcessEvent(event);
    // A new event starts out unskipped, so one that no handler touches counts as agreement.
    return !event.GetSkipped();
}

bool WizardPanelSet::Cancel(bool close)
{
    for (WizardPanel* page : pages) {
        if (!page->CanCancel())
            return false;
    }
    const bool result = SendToHost(EVT_GIFT_PRODUCT_B);
    if (close && result)
        host->Close(false);
    return result;
}

void WizardPanelSet::Finish()
{
    for (WizardPanel* page : pages) {
        if (!page->CanFinish())
            return;
    }
    if (SendToHost(EVT_GIFT_PRODUCT_A))
        host->Close(false);
}
