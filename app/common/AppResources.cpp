/*
 * Turns the names of skin files, pages and the icon into paths below the graphics folder, which is
 * worked out anew from the configuration for each lookup. A lookup tries the language folder first
 * and the plain folder next, and in both the exact spelling goes before a match that differs only
 * in case. SetLanguage has to run before a lookup for the language folder to count.
 * IsProgramPageAddress reaches the folder through the published instance, so it answers false
 * until SetAppResources has been called.
 */
#include "app/common/AppResources.h"

#include <wx/config.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/tokenzr.h>

#include "app/common/FileOperations.h"

namespace {

// Borrowed, not owned: nothing here deletes it, so the publisher must keep the object alive or
// publish null before destroying it.
AppResources* theResources = nullptr;

// Skins name their files as they were written on a system that ignores letter case.
// When the exact name is absent, an entry of the folder that differs only in case is
// taken instead (the first one the folder lists).
wxString FindIgnoringCase(const wxString& folder, const wxString& name, bool wantFolder)
{
    // The folder is tested first because wxDir logs an error when it is asked to open one that
    // does not exist.
    if (name.empty() || !wxDir::Exists(folder))
        return wxString();
    wxDir dir(folder);
    if (!dir.IsOpened())
        return wxString();
    wxString entry;
    const int flags = (wantFolder ? wxDIR_DIRS : wxDIR_FILES) | wxDIR_HIDDEN;
    for (bool more = dir.GetFirst(&entry, wxString(), flags); more; more = dir.GetNext(&entry)) {
        if (entry.IsSameAs(name, false))
            return JoinPath(folder, entry);
    }
    return wxString();
}

bool Exists(const wxString& path, bool isFolder)
{
    return isFolder ? wxDir::Exists(path) : wxFileName::FileExists(path);
}

// The existing file or folder `relative` below `base`, each component matched exactly
// or else without regard to case; empty when there is none.
wxString ResolveIgnoringCase(const wxString& base, const wxString& relative, bool isFolder)
{
    // wxTOKEN_STRTOK drops empty parts, so "a//b\c" gives a, b and c, and a leading slash does not
    // make the path absolute.
    wxArrayString parts = wxStringTokenize(relative, wxT("/\\"), wxTOKEN_STRTOK);
    if (parts.empty())
        return wxString();
    wxString current = base;
    for (size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        // Only the last component may be a file. For "Pages/Main.htm" with isFolder false, "Pages"
        // must be a folder and "Main.htm" a file.
        const bool folderWanted = !last || isFolder;
        // The folder listing never returns "." or "..", so the case search could not find them;
        // they are joined as they stand.
        if (parts[i] == wxT("..") || parts[i] == wxT(".")) {
            current = JoinPath(current, parts[i]);
            continue;
        }
        const wxString exact = JoinPath(current, parts[i]);
        if (Exists(exact, folderWanted)) {
            current = exact;
            continue;
        }
        // The search goes on from the spelling found on disk, so the components after it are
        // looked up in a folder that exists.
        current = FindIgnoringCase(current, parts[i], folderWanted);
        if (current.empty())
            return wxString();
    }
    return current;
}

// The existing file `name` in `folder`, with the case fallback; empty when absent.
wxString ExistingFile(const wxString& folder, const wxString& name)
{
    const wxString exact = JoinPath(folder, name);
    if (wxFileName::FileExists(exact))
        return exact;
    return FindIgnoringCase(folder, name, false);
}

wxString ReadSetting(const wxString& key, const wxString& fallback)
{
    // Get(false) does not create a configuration when none is set; the fallback is used instead.
    wxConfigBase* config = wxConfigBase::Get(false);
    return config ? config->Read(key, fallback) : fallback;
}

}  // namespace

void SetAppResources(AppResources* resources)
{
    theResources = resources;
}

AppResources* GetAppResources()
{
    return theResources;
}

AppResources::AppResources() = default;

wxString AppResources::GetGraphicsFolder() const
{
    const wxString relative = ReadSetting(wxT("/Paths/Graphics"), wxString());
    // DirName takes the whole string as a folder. Parsed as a file path, a value without a
    // trailing separator would lose its last component in GetPathWithSep below.
    wxFileName folder = wxFileName::DirName(GetProgramFilePath(relative));
    folder.Normalize(wxPATH_NORM_ENV_VARS | wxPATH_NORM_DOTS | wxPATH_NORM_TILDE |
                     wxPATH_NORM_ABSOLUTE | wxPATH_NORM_LONG | wxPATH_NORM_SHORTCUT);
    return folder.GetPathWithSep();
}

void AppResources::SetLanguage(const wxString& localeName)
{
    // For "pt_BR" the folder "pt_BR" is tried, then "pt". When neither exists the choice is
    // cleared, so that the folder of an earlier language does not stay in force.
    const wxString graphics = GetGraphicsFolder();
    if (!localeName.empty() && wxDir::Exists(JoinPath(graphics, localeName))) {
        languageFolder = localeName;
        return;
    }
    const wxString shortName = localeName.Left(2);
    if (!shortName.empty() && wxDir::Exists(JoinPath(graphics, shortName))) {
        languageFolder = shortName;
        return;
    }
    languageFolder.clear();
}

wxString AppResources::FindGraphicsFile(const wxString& fileName, const wxString& subFolder,
                                        bool reportMissing) const
{
    const wxString graphics = GetGraphicsFolder();
    const wxString folder = subFolder.empty() ? graphics : JoinPath(graphics, subFolder);

    // The language folder lies inside the sub-folder here, while FindLocalizedFile expects it
    // directly below the graphics folder. With subFolder "buttons" and language "de",
    // "buttons/de/x.png" is tried before "buttons/x.png".
    if (!languageFolder.empty()) {
        const wxString languageCopy = ExistingFile(JoinPath(folder, languageFolder), fileName);
        if (!languageCopy.empty())
            return languageCopy;
    }

    const wxString path = JoinPath(folder, fileName);
    const wxString existing = ExistingFile(folder, fileName);
    if (!existing.empty())
        return existing;
    // The file is known to be absent at this point, yet the caller gets the exact path. A
    // non-empty result is therefore no proof that the file exists; only with reportMissing does an
    // empty one tell of a missing file.
    if (!reportMissing)
        return path;

    wxMessageBox(wxT("Graphics file not found:\n") + path, wxT("Message"), wxOK | wxCENTRE,
                 nullptr);
    return wxString();
}

wxString AppResources::FindLocalizedFile(const wxString& relativePath, bool isFolder) const
{
    const wxString graphics = GetGraphicsFolder();
    const wxString base = languageFolder.empty() ? graphics : JoinPath(graphics, languageFolder);
    if (wxDir::Exists(base)) {
        const wxString candidate = base + wxT("/") + relativePath;
        if (Exists(candidate, isFolder))
            return candidate;
        const wxString resolved = ResolveIgnoringCase(base, relativePath, isFolder);
        if (!resolved.empty())
            return resolved;
    }
    // Last resort, returned even when nothing exists there, so the caller has to test the result
    // before relying on it.
    const wxString plain = graphics + wxT("/") + relativePath;
    if (!Exists(plain, isFolder)) {
        const wxString resolved = ResolveIgnoringCase(graphics, relativePath, isFolder);
        if (!resolved.empty())
            return resolved;
    }
    return plain;
}

void AppResources::LoadAppIcon()
{
    // Emptied first, so that each early return below leaves no icon from an earlier call.
    icon = wxIcon();
    const wxString name = ReadSetting(wxT("/IconName"), wxT("VynManger"));
    // The name stands for a resource of the program, never for a path.
    if (name.empty() || name.find_first_of(wxT("/\\")) != wxString::npos || name == wxT(".."))
        return;

    const wxString graphics = GetGraphicsFolder();
    wxString path;
    static const wxChar* const extensions[] = {wxT("png"), wxT("ico"), wxT("xpm"), wxT("bmp")};
    // The order decides when several files share the name: a png is taken before an ico.
    for (const wxChar* extension : extensions) {
        path = ExistingFile(graphics, name + wxT(".") + extension);
        if (!path.empty())
            break;
    }
    if (path.empty())
        return;

    // GetMetric gives -1 for a metric the platform does not know; 32 by 32 is used then.
    int width = wxSystemSettings::GetMetric(wxSYS_ICON_X);
    int height = wxSystemSettings::GetMetric(wxSYS_ICON_Y);
    if (width <= 0 || height <= 0)
        width = height = 32;

    wxLogNull quiet;
    wxImage image;
    // wxBITMAP_TYPE_ANY tries the registered image handlers, so these must have been added before
    // the icon is loaded; a format without a handler leaves the icon empty.
    if (!image.LoadFile(path, wxBITMAP_TYPE_ANY) || !image.IsOk())
        return;
    // Both sides are forced to the system size without keeping the proportions: a 64 by 32 image
    // becomes 32 by 32 where that is the icon size.
    if (image.GetWidth() != width || image.GetHeight() != height)
        image.Rescale(width, height, wxIMAGE_QUALITY_HIGH);
    icon.CopyFromBitmap(wxBitmap(image));
}

wxString FileOfAddress(const wxString& address)
{
    if (!address.Lower().StartsWith(wxT("file:")))
        return wxString();
    const wxString withoutExtras = wxT("file:") + address.Mid(5).BeforeFirst(wxT('#')).BeforeFirst(wxT('?'));
    return wxFileSystem::URLToFileName(withoutExtras).GetFullPath();
}

bool IsProgramPageAddress(const wxString& address)
{
    const AppResources* resources = GetAppResources();
    if (!resources)
        return false;
    // Both paths go through RealPath so that they are compared in the same resolved form.
    const wxString htmlFolder = RealPath(resources->GetGraphicsFolder() + wxT("html"));
    const wxString page = RealPath(FileOfAddress(address));
    // An empty folder must be refused here: the prefix below would shrink to "/", which every
    // absolute Unix path starts with.
    if (htmlFolder.empty() || page.empty())
        return false;
    // The added slash keeps a sibling such as "html2/x.htm" from passing as a page of "html".
    return page.StartsWith(htmlFolder + wxT("/")) && wxFileName::FileExists(page);
}
