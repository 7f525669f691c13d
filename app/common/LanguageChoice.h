#pragma once
#include <wx/arrstr.h>
#include <wx/string.h>

class wxConfigBase;
class wxDialog;

// The languages the configuration offers: "/Languages/%d/Canonical" from 0 up to the first missing or
// empty one, with the translated "/Languages/%d/Description" beside each.
void ReadOfferedLanguages(wxConfigBase* config, wxArrayString& canonicalNames, wxArrayString& descriptions);

// The offered language that is the current one: the same canonical name (any letter case), else the first
// of the same language ("de" for "de_DE"); 0 when none is.
int CurrentLanguageIndex(const wxArrayString& canonicalNames, const wxString& current);

// The OK and Cancel buttons of a toolkit dialog labelled from the program's own catalogue: the toolkit's
// labels come from a catalogue of its own that the system may not have for the language.
void TranslateStockButtons(wxDialog& dialog);

// Asks the user for an interface language, the current one marked; the canonical name picked, or empty
// when cancelled or when no language is offered.
wxString ChooseLanguage(const wxString& current = wxString());
