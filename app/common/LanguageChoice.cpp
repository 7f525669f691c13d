#include "app/common/LanguageChoice.h"

#include <wx/choicdlg.h>
#include <wx/config.h>
#include <wx/intl.h>

void ReadOfferedLanguages(wxConfigBase* config, wxArrayString& canonicalNames, wxArrayString& descriptions)
{
    canonicalNames.clear();
    descriptions.clear();
    if (!config)
        return;
    for (int n = 0;; ++n) {
        wxString canonical;
        if (!config->Read(wxString::Format(wxT("/Languages/%d/Canonical"), n), &canonical) || canonical.empty())
            break;
        canonicalNames.Add(canonical);
        descriptions.Add(wxGetTranslation(
            config->Read(wxString::Format(wxT("/Languages/%d/Description"), n), wxString())));
    }
}

wxString ChooseLanguage()
{
    wxArrayString canonicalNames;
    wxArrayString descriptions;
    ReadOfferedLanguages(wxConfigBase::Get(false), canonicalNames, descriptions);
    if (canonicalNames.empty())
        return wxString();
    const int index = wxGetSingleChoiceIndex(_("Select your preferred language"), _("Language selection"),
                                             descriptions, nullptr, wxDefaultCoord, wxDefaultCoord, true, 200, 150);
    if (index < 0 || static_cast<size_t>(index) >= canonicalNames.size())
        return wxString();
    return canonicalNames[static_cast<size_t>(index)];
}
