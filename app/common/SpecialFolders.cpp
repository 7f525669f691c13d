#include "app/common/SpecialFolders.h"

#include <cstdlib>
#include <wx/app.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include "app/common/FileOperations.h"

namespace {

// An XDG base folder from the environment, when it holds an absolute path, else HOME + fallback.
wxString XdgFolder(const char* variable, const char* fallbackBelowHome)
{
    wxString value;
    if (wxGetEnv(variable, &value) && value.StartsWith(wxT("/")))
        return value;
    return JoinPath(wxGetHomeDir(), fallbackBelowHome);
}

wxString Normalised(const wxString& path)
{
    wxString result;
    wxChar previous = 0;
    for (wxChar c : path) {
        if (c == wxT('/') && previous == wxT('/'))
            continue;
        result += c;
        previous = c;
    }
    while (result.length() > 1 && result.Last() == wxT('/'))
        result.RemoveLast();
    return result;
}

wxString Created(const wxString& folder)
{
    if (!wxFileName::DirExists(folder))
        wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    return folder;
}

// Without an entry in user-dirs.dirs the toolkit answers the home folder itself, which would make a
// search of "the pictures folder" a search of everything: the freedesktop default name stands in.
wxString ReportedUserDir(wxStandardPaths::Dir kind, const wxChar* defaultName)
{
    wxString dir = wxStandardPaths::Get().GetUserDir(kind);
    const wxString home = wxGetHomeDir();
    if (dir.empty() || wxFileName::DirName(dir).SameAs(wxFileName::DirName(home)))
        dir = JoinPath(home, defaultName);
    return dir;
}

wxString UserDir(wxStandardPaths::Dir kind, const wxChar* defaultName)
{
    const wxString dir = ReportedUserDir(kind, defaultName);
    return wxFileName::DirExists(dir) ? dir : wxString();
}

// Files are created below these two, so they are never empty: where the desktop names no existing folder
// (a fresh account has none yet) the freedesktop default under HOME is made, so that no caller works
// relative to the current folder.
wxString CreatedUserDir(wxStandardPaths::Dir kind, const wxChar* defaultName)
{
    wxLogNull quiet;
    return Created(ReportedUserDir(kind, defaultName));
}

wxString SharedRoot(const wxString& applicationName)
{
    return JoinPath(XdgFolder("XDG_CONFIG_HOME", ".config"), applicationName);
}

} // namespace

wxString GetApplicationName()
{
    // Console programs (tests, tools) have an application object that is not a wxApp.
    if (const wxAppConsole* app = wxAppConsole::GetInstance(); app && !app->GetAppName().empty())
        return app->GetAppName();
    return wxT("VynManager");
}

wxString GetUserDataFolder()
{
    return Created(JoinPath(XdgFolder("XDG_DATA_HOME", ".local/share"), GetApplicationName()));
}

wxString GetSharedDataFolder()
{
    return Created(Normalised(JoinPath(SharedRoot(GetApplicationName()), GetApplicationName())));
}

wxString GetSharedDataFolder(const wxString& subFolder) { return GetSharedDataFolderOf(GetApplicationName(), subFolder); }

wxString GetSharedDataFolderOf(const wxString& applicationName, const wxString& subFolder)
{
    return Created(Normalised(SharedRoot(applicationName) + wxT("/") + subFolder));
}

wxString GetProgramFilesFolder()
{
    wxFileName program(GetProgramFilePath(wxString()));
    program.RemoveLastDir();
    return program.GetPath();
}

wxString GetDocumentsFolder() { return CreatedUserDir(wxStandardPaths::Dir_Documents, wxT("Documents")); }
wxString GetPicturesFolder() { return CreatedUserDir(wxStandardPaths::Dir_Pictures, wxT("Pictures")); }
wxString GetDesktopFolder() { return UserDir(wxStandardPaths::Dir_Desktop, wxT("Desktop")); }
wxString GetVideosFolder() { return UserDir(wxStandardPaths::Dir_Videos, wxT("Videos")); }
