#pragma once
#include <wx/arrstr.h>
#include <wx/string.h>

class wxConfigBase;

// The languages the configuration offers: "/Languages/%d/Canonical" from 0 up to the first missing or
// empty one, with the translated "/Languages/%d/Description" beside each.
void ReadOfferedLanguages(wxConfigBase* config, wxArrayString& canonicalNames, wxArrayString& descriptions);

// Asks the user for an interface language; the canonical name picked, or empty when cancelled or when
// no language is offered.
wxString ChooseLanguage();
