// The pages of a panel wizard in order: shows one at a time, swaps the pages' tools in the
// wizard's toolbar and asks every page before the wizard finishes or is cancelled.
#pragma once

#include <vector>

#include <wx/string.h>

class PanelEvtHandler;
class Toolbar;
class WizardPanel;
class wxFrame;
class wxSizer;

class WizardPanelSet
{
public:
    // Pushes the handler that turns the wizard's Next, Back, Cancel and Finish buttons into steps.
    WizardPanelSet(wxFrame* host, wxSizer* sizer, Toolbar* toolbar, const wxString& sectionName);
    ~WizardPanelSet();
    WizardPanelSet(const WizardPanelSet&) = delete;
    WizardPanelSet& operator=(const WizardPanelSet&) = delete;

    void AddPanel(WizardPanel* page);
    void ShowPanel(int index);
    // Every page may refuse; then the host may keep itself open by skipping the event.
    bool Cancel(bool close);
    void Finish();

    void Next();
    void Back();

    int GetCurrentIndex() const { return currentIndex; }
    WizardPanel* GetCurrentPanel() const;
    size_t GetCount() const { return pages.size(); }
    wxFrame* GetHost() const { return host; }
    Toolbar* GetToolbar() const { return toolbar; }
    const wxString& GetSectionName() const { return sectionName; }

private:
    // True when the host's handlers did not skip the event.
    bool SendToHost(int eventType);

    std::vector<WizardPanel*> pages;
    int currentIndex = -1;
    wxFrame* host;
    wxSizer* sizer;
    wxString sectionName;
    Toolbar* toolbar;
    PanelEvtHandler* handler;
};
