// The one message shown by commands whose feature is not built into this program yet.
#pragma once

#include <wx/string.h>

class wxWindow;

// The translated "This feature is not available yet.", titled with the translated feature name.
wxString NotAvailableText();
void ShowNotAvailable(wxWindow* parent, const wxString& featureName);
