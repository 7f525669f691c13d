/*
 * Shows a translated information box for a command whose feature is missing.
 */
#include "ui/NotAvailable.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>

wxString NotAvailableText()
{
    return wxGetTranslation(wxTRANSLATE("This feature is not available yet."));
}

void ShowNotAvailable(wxWindow* parent, const wxString& featureName)
{
    // Without a feature name the lookup is skipped and the title stays empty.
    const wxString title = featureName.empty() ? wxString() : wxGetTranslation(featureName);
    wxMessageBox(NotAvailableText(), title, wxOK | wxICON_INFORMATION, parent);
}
