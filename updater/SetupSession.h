// What the setup window needs of the program for one run: the command-line options, the program folder,
// the application name and the interface language. The application object owns one; tests make their own.
#pragma once
#include <memory>
#include <wx/string.h>

#include "updater/SetupCommandLine.h"

class wxLocale;

class SetupSession {
public:
    SetupSession(const SetupOptions& options, const wxString& programFolder);
    virtual ~SetupSession();

    const SetupOptions& Options() const { return options; }
    // With a trailing separator.
    const wxString& ProgramFolder() const { return programFolder; }
    // The command line's name, replaced by "/AppName" in update mode.
    const wxString& ApplicationName() const { return applicationName; }
    void SetApplicationName(const wxString& name) { applicationName = name; }

    // Switches the interface language (a toolkit language id); falls back to "en" for a language the
    // toolkit does not describe and to the two-letter form ("es_LA" for Spanish) for one the system
    // cannot provide. Loads the "VQSetup" catalogue from the "/Paths/Languages" folder.
    void SetLanguage(int languageId);
    // Finds the language by canonical name or description (ignoring case), else by the part before "_";
    // nothing happens when none matches.
    void SetLanguageByName(const wxString& name);
    // "en_US", "fr_FR", "en", "es_LA"...
    wxString LocaleShortName() const;

private:
    void UseLocale(std::unique_ptr<wxLocale> next, const wxString& shortName);

    SetupOptions options;
    wxString programFolder;
    wxString applicationName;
    std::unique_ptr<wxLocale> locale;
    wxString shortName;
};
