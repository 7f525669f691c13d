/*
 * Tells folders and regular files apart with lstat, then follows a link with stat only to accept a
 * regular file; a null or unreadable path gives Other.
 */
#include "library/FolderEntry.h"

#include <sys/stat.h>

FolderEntryKind ClassifyFolderEntry(const char* path)
{
    struct stat info {};
    if (!path || lstat(path, &info) != 0)
        return FolderEntryKind::Other;
    if (S_ISDIR(info.st_mode))
        return FolderEntryKind::Folder;
    if (S_ISREG(info.st_mode))
        return FolderEntryKind::File;
    if (S_ISLNK(info.st_mode) && stat(path, &info) == 0 && S_ISREG(info.st_mode))
        return FolderEntryKind::File;
    return FolderEntryKind::Other;
}
