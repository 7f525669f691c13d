/*
 * Turns configured "/Paths/" names into folders and files, and creates or lists folders for the
 * makers. The lookups read the setting first and then place its value below the graphics folder or
 * beside the program. Settings and resources are fetched anew on each call, so a changed value
 * takes effect at once. Failures show up as empty values, unchanged lists or silence.
 */
#include "projects/MakerFolders.h"

#include <wx/config.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "app/common/AppResources.h"
#include "app/common/FileOperations.h"

namespace {

// Falls back to a default-constructed object, built on first need and kept, so callers can use the
// reference without a null check.
const AppResources& Resources()
{
    static const AppResources fallback;
    const AppResources* resources = GetAppResources();
    return resources ? *resources : fallback;
}

// wxPATH_NORM_CASE is left out, so the letter case of a path is kept.
int NormaliseFlags()
{
    return wxPATH_NORM_ENV_VARS | wxPATH_NORM_DOTS | wxPATH_NORM_TILDE | wxPATH_NORM_ABSOLUTE | wxPATH_NORM_LONG
           | wxPATH_NORM_SHORTCUT;
}

// DirName takes the last component as a folder too: "/a/b" becomes "/a/b/" instead of a file b in
// "/a/".
wxString NormalisedFolder(const wxString& path)
{
    wxFileName folder = wxFileName::DirName(path);
    folder.Normalize(NormaliseFlags());
    return folder.GetPathWithSep();
}

}  // namespace

bool IsPlainFileName(const wxString& name)
{
    return !name.IsEmpty() && name != wxT(".") && name != wxT("..") && name.Find(wxT('/')) == wxNOT_FOUND
        && name.Find(wxT('\\')) == wxNOT_FOUND && name.Find(wxT('\0')) == wxNOT_FOUND;
}

wxString ReadMakerPathSetting(const wxString& name)
{
    // With false, wxWidgets creates no configuration object when none is set; the result is then
    // empty.
    wxConfigBase* config = wxConfigBase::Get(false);
    const wxString key = wxT("/Paths/") + name;
    return config ? config->Read(key, wxString()) : wxString();
}

wxString GetMakerGraphicsFolder(const wxString& name)
{
    const wxString value = ReadMakerPathSetting(name);
    wxString folder = Resources().GetGraphicsFolder();
    // One component only: a value can never reach a nested or outside folder.
    if (!value.empty() && value.find_first_of(wxT("/\\:")) == wxString::npos)
        folder = JoinPath(folder, value);
    return NormalisedFolder(folder);
}

wxString GetMakerLocalizedFolder(const wxString& name)
{
    return Resources().FindLocalizedFile(ReadMakerPathSetting(name), true);
}

wxString GetMakerGraphicsFile(const wxString& name)
{
    return Resources().FindGraphicsFile(ReadMakerPathSetting(name));
}

wxString GetMakerProgramFolder(const wxString& name)
{
    return MakeProgramPath(ReadMakerPathSetting(name));
}

wxString MakeMakerFolder(const wxString& base, std::initializer_list<wxString> components, bool privateFolder)
{
    const int mode = privateFolder ? 0700 : 0755;
    wxLogNull quiet;
    wxString path = base;
    for (const wxString& component : components) {
        // Mkdir makes one level at a time here, so parents must come first: "/u" with "a" and "b"
        // makes "/u/a", then "/u/a/b". The base itself is not created.
        path = JoinPath(path, component);
        if (!wxDir::Exists(path))
            wxFileName::Mkdir(path, mode);
    }
    return path;
}

void ListMakerFolder(wxArrayString& list, const wxString& name)
{
    const wxString folder = NormalisedFolder(GetMakerLocalizedFolder(name));
    wxDir dir;
    if (!wxDir::Exists(folder) || !dir.Open(folder))
        return;
    wxString entry;
    for (bool more = dir.GetFirst(&entry, wxString(), wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN); more;
         more = dir.GetNext(&entry)) {
        // Only the last extension goes: "x.v2.png" gives "x.v2". ".hidden" gives an empty entry,
        // and "x.png" beside "x.jpg" gives "x" twice.
        const size_t dot = entry.rfind(wxT('.'));
        list.Add(dot == wxString::npos ? entry : entry.Left(dot));
    }
}

void CopyLanguageVariant(const wxString& folder, const wxString& fileName, const wxString& languageFolder)
{
    const wxString languagePath = JoinPath(folder, languageFolder);
    const wxString source = JoinPath(languagePath, fileName);
    if (languageFolder.empty() || !wxDir::Exists(languagePath) || !wxFileName::FileExists(source))
        return;
    wxLogNull quiet;
    // The true lets the copy replace an existing file, so the previous content is lost.
    wxCopyFile(source, JoinPath(folder, fileName), true);
}

wxString GetMakerLanguageFolder()
{
    const wxString language = Resources().GetLanguageFolder();
    return language.empty() ? wxString(wxT("Default")) : language;
}
