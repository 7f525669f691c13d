/*
 * Finds or creates the per-user folder for mail copies and clears out old run folders.
 * GetMailCopiesFolder takes the cache path, has MakePrivateFolder secure it, and runs
 * RemoveOldMailCopies once per process before it returns.
 */
#include "sharing/email/MailCopiesFolder.h"

#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <mutex>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "app/common/FileOperations.h"
#include "app/common/SpecialFolders.h"

namespace {

constexpr int KEEP_DAYS = 7;

// Makes each missing level private; the last one must be this user's own folder, not a link.
bool MakePrivateFolder(const std::string& path)
{
    // Results are ignored because levels that exist already make mkdir fail; the check below
    // decides. The search starts at 1 to skip the root slash.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0700);
    mkdir(path.c_str(), 0700);
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid())
        return false;
    // An existing folder may have a wider mode, which mkdir leaves alone.
    return chmod(path.c_str(), 0700) == 0;
}

std::string UserCacheFolder()
{
    const char* cache = std::getenv("XDG_CACHE_HOME");
    // A relative value is passed over, so the result never depends on the working directory.
    if (cache && *cache == '/')
        return cache;
    const char* home = std::getenv("HOME");
    return home && *home == '/' ? std::string(home) + "/.cache" : std::string();
}

}  // namespace

wxString GetMailCopiesFolder()
{
    const std::string cache = UserCacheFolder();
    if (cache.empty())
        return wxString();
    const std::string folder = cache + "/" + std::string(GetApplicationName().fn_str()) + "/MailCopies";
    if (!MakePrivateFolder(folder))
        return wxString();
    const wxString result(folder.c_str(), wxConvFile);
    static std::once_flag cleaned;
    std::call_once(cleaned, [&result] { RemoveOldMailCopies(result, KEEP_DAYS); });
    return result + wxT("/");
}

void RemoveOldMailCopies(const wxString& folder, int days)
{
    const std::string base(folder.fn_str());
    DIR* dir = opendir(base.c_str());
    if (!dir)
        return;
    // For 7 days this is 604800 seconds back; a folder changed exactly then is kept.
    const time_t oldest = time(nullptr) - static_cast<time_t>(days) * 24 * 60 * 60;
    std::vector<std::string> doomed;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, 5, "mail-") != 0)
            continue;
        struct stat info {};
        const std::string path = base + "/" + name;
        if (lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_mtime < oldest)
            doomed.push_back(path);
    }
    closedir(dir);
    // Deleting waits until the listing is closed, so the directory does not change while readdir
    // walks it.
    for (const std::string& path : doomed)
        RemoveFolderTree(wxString(path.c_str(), wxConvFile));
}
