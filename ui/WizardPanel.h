// Base of the pages of a panel wizard: activation, Next and Back hooks and the tests asked
// before the wizard is cancelled or finished.
#pragma once

#include <wx/panel.h>

#include "ui/ToolItem.h"

class WizardPanelSet;

class WizardPanel : public wxPanel
{
public:
    WizardPanel(WizardPanelSet* set, wxWindow* parent, const wxString& pageName);
    ~WizardPanel() override;

    // Shows the page's tools in the wizard's toolbar, then the page.
    virtual void Activate();
    // Takes the tools out of the toolbar, then hides the page.
    virtual void Deactivate();
    virtual void OnNext() {}
    virtual void OnBack() {}
    virtual bool CanCancel() { return true; }
    virtual bool CanFinish() { return true; }

    const wxString& GetPageName() const { return pageName; }
    const wxString& GetTitleText() const { return titleText; }
    const wxString& GetTitleFontName() const { return titleFontName; }
    int GetTitleMargin() const { return titleMargin; }
    int GetTitleFlags() const { return titleFlags; }
    ToolItemArray& GetTools() { return tools; }

protected:
    wxSize DoGetBestSize() const override;

    WizardPanelSet* set;
    ToolItemArray tools;
    wxString pageName;
    wxString titleText;
    wxString titleFontName = wxT("WizardTitleFont");
    int titleMargin = 0;
    int titleFlags = 0;
};
