/*
 * Path helpers and file operations over POSIX calls, wxWidgets and, for the trash, GIO. The public
 * functions convert their paths and leave recursive work to CopyTree and RemoveTree, which both
 * list a folder with ListVisibleEntries before changing anything in it. The private temporary
 * folder is the one shared state: it is made on first request and removed by an exit handler.
 * Failures come back as false or an empty string.
 */
#include "app/common/FileOperations.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <gio/gio.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>

namespace {

std::string Native(const wxString& path) { return std::string(path.fn_str()); }

struct Entry {
    std::string name;
    bool isFolder;  // a real folder, not a link to one
    bool isLink;
};

// Visible entries of a folder, classified without following links.
bool ListVisibleEntries(const std::string& folder, std::vector<Entry>& entries)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return false;
    while (dirent* d = readdir(dir)) {
        if (d->d_name[0] == '.')
            continue;  // hidden, and "." and ".."
        struct stat st;
        const std::string full = folder + "/" + d->d_name;
        if (lstat(full.c_str(), &st) != 0)
            continue;
        entries.push_back({d->d_name, S_ISDIR(st.st_mode), S_ISLNK(st.st_mode)});
    }
    closedir(dir);
    return true;
}

// Uses lstat, so a link to a folder answers false. That keeps the recursive functions from
// entering one, even when it is passed as the top folder.
bool IsRealFolder(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Deletes files and links first, then sub-folders, then the folder itself. A hidden entry makes
// rmdir fail, and that false travels up: with a/b/.x, both a/b and a stay. The first failure stops
// the work, and what is already deleted stays deleted.
bool RemoveTree(const std::string& folder)
{
    std::vector<Entry> entries;
    if (!IsRealFolder(folder) || !ListVisibleEntries(folder, entries))
        return false;
    for (const Entry& e : entries) {
        if (!e.isFolder && unlink((folder + "/" + e.name).c_str()) != 0)
            return false;
    }
    for (const Entry& e : entries) {
        if (e.isFolder && !RemoveTree(folder + "/" + e.name))
            return false;
    }
    return rmdir(folder.c_str()) == 0;
}

bool CopyTree(const std::string& source, const std::string& target)
{
    std::vector<Entry> entries;
    if (!IsRealFolder(source) || !ListVisibleEntries(source, entries))
        return false;
    // An existing target is merged into. Otherwise only the last path component is made, so the
    // target's parent must exist. A target that is a link to a folder fails here, because mkdir
    // refuses a name already in use.
    if (!IsRealFolder(target) && mkdir(target.c_str(), 0777) != 0)
        return false;
    for (const Entry& e : entries) {
        if (e.isFolder)
            continue;
        const std::string from = source + "/" + e.name;
        const std::string to = target + "/" + e.name;
        if (e.isLink) {
            std::vector<char> link(4096);
            // readlink adds no terminating NUL, so one byte is kept free for the one written
            // below.
            const ssize_t n = readlink(from.c_str(), link.data(), link.size() - 1);
            if (n < 0)
                return false;
            link[static_cast<size_t>(n)] = '\0';
            // symlink does not replace an existing name. The result is ignored because usually
            // nothing is there; if something stays, symlink fails and reports it.
            unlink(to.c_str());
            if (symlink(link.data(), to.c_str()) != 0)
                return false;
            continue;
        }
        // wxCopyFile logs "Failed to copy the file '%s' to '%s'" itself.
        if (!wxCopyFile(wxString(from.c_str(), wxConvFile), wxString(to.c_str(), wxConvFile), true))
            return false;
    }
    for (const Entry& e : entries) {
        if (e.isFolder && !CopyTree(source + "/" + e.name, target + "/" + e.name))
            return false;
    }
    return true;
}

// Empty until the folder is made, and for good if that fails. The exit handler is registered after
// this string is built, so it runs before the string is destroyed.
std::string privateTempFolder;

void RemovePrivateTempFolder()
{
    if (privateTempFolder.empty())
        return;
    // Everything in it is ours, hidden files included.
    std::vector<std::string> stack{privateTempFolder};
    // A parent is recorded before its children, so going backwards empties the tree from the
    // bottom: root, root/a, root/a/b are removed as b, a, root.
    std::vector<std::string> folders;
    while (!stack.empty()) {
        const std::string folder = stack.back();
        stack.pop_back();
        folders.push_back(folder);
        if (DIR* dir = opendir(folder.c_str())) {
            while (dirent* d = readdir(dir)) {
                const std::string name = d->d_name;
                if (name == "." || name == "..")
                    continue;
                const std::string full = folder + "/" + name;
                // A link to a folder is not a real folder, so it is unlinked and its target left
                // alone.
                if (IsRealFolder(full))
                    stack.push_back(full);
                else
                    unlink(full.c_str());
            }
            closedir(dir);
        }
    }
    for (auto it = folders.rbegin(); it != folders.rend(); ++it)
        rmdir(it->c_str());
}

} // namespace

wxString GetProgramFilePath(const wxString& name)
{
    const wxString exe = wxStandardPaths::Get().GetExecutablePath();
    const size_t sep = exe.find_last_of(wxFileName::GetPathSeparator());
    // Keeps the separator: "/opt/app/prog" and "x.txt" give "/opt/app/x.txt". Without a separator
    // the name is returned alone.
    return (sep == wxString::npos ? wxString() : exe.substr(0, sep + 1)) + name;
}

wxString MakeProgramPath(const wxString& name) { return GetProgramFilePath(name); }

wxString JoinPath(const wxString& folder, const wxString& name)
{
    const wxChar sep = wxFileName::GetPathSeparator();
    wxString left = folder;
    // Stops at one character so that the root "/" survives: "/" and "/a" give "/a", while "/x//"
    // and "//y" give "/x/y". With an empty folder, "/y" becomes the relative "y".
    while (left.length() > 1 && left.Last() == sep)
        left.RemoveLast();
    wxString right = name;
    while (!right.empty() && right[0] == sep)
        right.erase(0, 1);
    if (left.empty())
        return right;
    if (left.Last() == sep)
        return left + right;
    return left + sep + right;
}

wxString RealPath(const wxString& path)
{
    char resolved[PATH_MAX];
    if (path.empty() || !realpath(path.fn_str(), resolved))
        return wxString();
    return wxString(resolved, *wxConvFileName);
}

// Removes a link itself, not its target, and fails on a folder.
bool RemoveFile(const wxString& path) { return unlink(Native(path).c_str()) == 0; }

bool DeleteToRecycleBin(const wxString& path)
{
    GFile* file = g_file_new_for_path(Native(path).c_str());
    GError* error = nullptr;
    const bool ok = g_file_trash(file, nullptr, &error);
    if (error)
        g_error_free(error);
    g_object_unref(file);
    return ok;
}

bool RemoveFolderTree(const wxString& folder)
{
    std::string path = Native(folder);
    // With a trailing slash, lstat would follow a link to its folder; stripped, "link/" is seen as
    // a link and refused.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return RemoveTree(path);
}

bool CopyFolderTree(const wxString& sourceFolder, const wxString& targetFolder)
{
    return CopyTree(Native(sourceFolder), Native(targetFolder));
}

wxString GetPrivateTempFolder()
{
    static std::once_flag once;
    // Threads asking at once wait for a single attempt. A failure is not retried: later calls
    // return empty too.
    std::call_once(once, [] {
        const char* tmp = std::getenv("TMPDIR");
        // A relative TMPDIR is ignored, since its meaning would change with the working directory.
        std::string base = (tmp && *tmp == '/') ? tmp : "/tmp";
        std::string pattern = base + "/VynManager-XXXXXX";
        // mkdtemp writes the chosen name over the X's, so it needs a writable, NUL-terminated
        // buffer.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data())) {
            privateTempFolder = buffer.data();
            std::atexit(RemovePrivateTempFolder);
        }
    });
    if (privateTempFolder.empty())
        return wxString();
    return wxString(privateTempFolder.c_str(), wxConvFile) + wxT("/");
}

wxString GetTempFilePath(const wxString& path)
{
    const wxString folder = GetPrivateTempFolder();
    if (folder.empty())
        return wxString();
    // Only the name is kept, so "/a/x.jpg" and "/b/x.jpg" give the same temporary path. No file is
    // created here.
    return folder + wxFileName(path).GetFullName();
}
