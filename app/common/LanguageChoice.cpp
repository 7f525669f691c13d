/*
 * Lets the user pick an interface language from those listed in the configuration. The names and
 * descriptions are read into two parallel arrays, so the position chosen in the dialog is also the
 * position of the canonical name returned.
 */
#include "app/common/LanguageChoice.h"

#include <utility>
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

int CurrentLanguageIndex(const wxArrayString& canonicalNames, const wxString& current)
{
    if (current.empty())
        return 0;
    // Exact names get a pass of their own, so a later exact match beats an earlier relative: with
    // "de_AT" and "de_DE" offered, "de_DE" gives 1, while "de_CH" falls to the second pass and
    // gives 0.
    for (size_t i = 0; i < canonicalNames.size(); ++i) {
        if (canonicalNames[i].CmpNoCase(current) == 0)
            return static_cast<int>(i);
    }
    const wxString language = current.BeforeFirst(wxT('_'));
    for (size_t i = 0; i < canonicalNames.size(); ++i) {
        if (canonicalNames[i].BeforeFirst(wxT('_')).CmpNoCase(language) == 0)
            return static_cast<int>(i);
    }
    return 0;
}

void TranslateStockButtons(wxDialog& dialog)
{
    // wxTRANSLATE just marks the text for the catalogue; the lookup happens at SetLabel. A button
    // the dialog lacks is skipped.
    for (const auto& [id, label] : {std::pair<int, const char*>{wxID_OK, wxTRANSLATE("OK")}, {wxID_CANCEL, wxTRANSLATE("Cancel")}})
        if (wxWindow* button = dialog.FindWindow(id))
            button->SetLabel(wxGetTranslation(wxString::FromUTF8(label)));
}

wxString ChooseLanguage(const wxString& current)
{
    wxArrayString canonicalNames;
    wxArrayString descriptions;
    // Get(false) creates no configuration when none is set; the resulting null yields empty lists.
    ReadOfferedLanguages(wxConfigBase::Get(false), canonicalNames, descriptions);
    if (canonicalNames.empty())
        return wxString();
    wxSingleChoiceDialog dialog(nullptr, _("Select your preferred language"), _("Language selection"), descriptions);
    dialog.SetSelection(CurrentLanguageIndex(canonicalNames, current));
    dialog.SetSize(wxSize(200, 150));
    dialog.Centre();
    TranslateStockButtons(dialog);
    const int index = dialog.ShowModal() == wxID_OK ? dialog.GetSelection() : -1;
    if (index < 0 || static_cast<size_t>(index) >= canonicalNames.size())
        return wxString();
    return canonicalNames[static_cast<size_t>(index)];
}
