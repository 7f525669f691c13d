/*
 * Holds the options of one run and switches its interface language. SetLanguageByName resolves a
 * name to a toolkit language id, SetLanguage builds a locale for that id or a fallback, and
 * UseLocale installs it, loads the catalogue and informs the resources. Until the first switch
 * there is no locale object, only the short name "en_US".
 */
#include "updater/SetupSession.h"

#include <wx/config.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/translation.h>

#include "app/common/AppResources.h"

SetupSession::SetupSession(const SetupOptions& options, const wxString& programFolder)
    : options(options), programFolder(programFolder), applicationName(options.applicationName),
      shortName(wxT("en_US"))
{
}

SetupSession::~SetupSession() = default;

void SetupSession::SetLanguage(int languageId)
{
    wxLogNull quiet;  // a language the system lacks is no message for the user
    // The old locale must go before the next is made: a wxLocale's destructor reinstates its
    // predecessor, which would switch the new one off again.
    locale.reset();
    const wxLanguageInfo* info = wxLocale::GetLanguageInfo(languageId);
    std::unique_ptr<wxLocale> next;
    wxString name;
    if (!info) {
        name = wxT("en");
        next = std::make_unique<wxLocale>(name, name, wxEmptyString, true);
    } else if (!wxLocale::IsAvailable(languageId)) {
        name = info->CanonicalName.Left(2);
        if (name == wxT("es"))
            name = wxT("es_LA");
        next = std::make_unique<wxLocale>(name, name, wxEmptyString, true);
    } else {
        next = std::make_unique<wxLocale>(languageId, wxLOCALE_LOAD_DEFAULT);
        name = next->GetName();
        if (name.empty())
            name = info->CanonicalName;
    }
    UseLocale(std::move(next), name);
}

void SetupSession::UseLocale(std::unique_ptr<wxLocale> next, const wxString& name)
{
    locale = std::move(next);
    shortName = name;
    wxString folder;
    if (wxConfigBase* config = wxConfigBase::Get(false))
        folder = config->Read(wxT("/Paths/Languages"), wxString());
    // The folder must be registered before AddCatalog searches for the file.
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(programFolder + folder);
    locale->AddCatalog(wxT("VQSetup"));
    if (AppResources* resources = GetAppResources())
        resources->SetLanguage(shortName);
}

void SetupSession::SetLanguageByName(const wxString& name)
{
    const wxLanguageInfo* byPrefix = nullptr;
    for (int id = wxLANGUAGE_UNKNOWN + 1; id < wxLANGUAGE_USER_DEFINED; ++id) {
        const wxLanguageInfo* info = wxLocale::GetLanguageInfo(id);
        if (!info)
            continue;
        if (info->CanonicalName.IsSameAs(name, false) || info->Description.IsSameAs(name, false)) {
            SetLanguage(info->Language);
            return;
        }
        // Only a fallback, so the search goes on and a later exact match still wins. For "pt" the
        // first "pt_..." language is remembered. Unlike the exact test, this comparison is
        // case-sensitive.
        if (!byPrefix && info->CanonicalName.BeforeFirst(wxT('_')) == name)
            byPrefix = info;
    }
    if (byPrefix)
        SetLanguage(byPrefix->Language);
}

wxString SetupSession::LocaleShortName() const { return shortName; }
