/*
 * Builds a page from a single title, whose text, font and margins come from the base panel; an
 * empty text is passed on without a lookup.
 */
#include "projects/PostPurchasePanel.h"

#include <wx/intl.h>
#include <wx/sizer.h>

#include "ui/wxTrnspStaticText.h"

PostPurchasePanel::PostPurchasePanel(WizardPanelSet* set, wxWindow* wizard)
    : WizardPanel(set, wizard, wxT("PostPurchase"))
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    title = new wxTrnspStaticText(this, 5105, titleText, titleText.empty() ? titleText : wxGetTranslation(titleText),
                                  titleFontName);
    column->Add(title, 0, titleFlags, titleMargin);
    SetSizer(column);
}
