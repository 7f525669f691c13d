// Finds skin bitmaps, cursors and local pages in the graphics folder, preferring the
// language sub-folder, and holds the application icon.
#pragma once

#include <wx/icon.h>
#include <wx/string.h>

class AppResources
{
public:
    AppResources();

    // Loads the icon named by "/IconName" from the graphics folder at the system's
    // default icon size; a name that names no icon file leaves the icon empty.
    void LoadAppIcon();
    const wxIcon& GetIcon() const { return icon; }

    // Absolute graphics folder ("/Paths/Graphics" below the program folder), always
    // ending with a separator. Computed anew on every call.
    wxString GetGraphicsFolder() const;

    // Chooses the language sub-folder for a locale name such as "pt_BR" (then "pt").
    void SetLanguage(const wxString& localeName);
    const wxString& GetLanguageFolder() const { return languageFolder; }

    // Full path of a skin image, cursor or page; subFolder empty means the graphics
    // folder itself. Without reportMissing the path is returned untested.
    wxString FindGraphicsFile(const wxString& fileName, const wxString& subFolder = wxString(),
                              bool reportMissing = false) const;

    // Path of a data file or folder below the graphics folder, preferring the language folder.
    wxString FindLocalizedFile(const wxString& relativePath, bool isFolder) const;

private:
    wxString languageFolder;
    wxIcon icon;
};

// The local file a "file:" address names, without its query or fragment; empty for any other address.
wxString FileOfAddress(const wxString& address);
// True for the address of an existing page below the graphics folder's "html" folder (links followed):
// the program's own pages, the only ones that may give it commands.
bool IsProgramPageAddress(const wxString& address);

// The one instance of the run, published by the start-up code.
void SetAppResources(AppResources* resources);
AppResources* GetAppResources();
