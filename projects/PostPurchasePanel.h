// The gift wizard's last page: a text from the skin. Nothing is ordered or sent.
#pragma once

#include "ui/WizardPanel.h"

class wxTrnspStaticText;

class PostPurchasePanel : public WizardPanel
{
public:
    PostPurchasePanel(WizardPanelSet* set, wxWindow* wizard);

    wxTrnspStaticText* GetTitle() const { return title; }

private:
    wxTrnspStaticText* title = nullptr;
};
