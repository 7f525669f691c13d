#include "library/FileTimes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <wx/filename.h>

wxDateTime GetFileCreationTime(const wxString& path)
{
    struct statx info {};
    if (statx(AT_FDCWD, path.fn_str(), 0, STATX_BTIME | STATX_MTIME, &info) != 0)
        return wxDateTime();
    if (info.stx_mask & STATX_BTIME)
        return wxDateTime(static_cast<time_t>(info.stx_btime.tv_sec));
    return wxDateTime(static_cast<time_t>(info.stx_mtime.tv_sec));
}

bool GetFileLengthAndTime(const wxString& path, int64_t& length, wxDateTime& modified)
{
    struct stat info {};
    if (stat(path.fn_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    length = static_cast<int64_t>(info.st_size);
    modified = wxDateTime(static_cast<time_t>(info.st_mtime));
    return true;
}

wxDateTime GetFileModificationTime(const wxString& path)
{
    int64_t length = 0;
    wxDateTime modified;
    return GetFileLengthAndTime(path, length, modified) ? modified : wxDateTime();
}

int64_t GetFileLength(const wxString& path)
{
    int64_t length = -1;
    wxDateTime modified;
    return GetFileLengthAndTime(path, length, modified) ? length : -1;
}

bool IsLibraryFileGone(const wxString& path)
{
    if (wxFileName::FileExists(path))
        return false;
    const wxString folder = wxFileName(path).GetPath();
    return !folder.empty() && wxFileName::DirExists(folder);
}

wxDateTime LocalDateFromParts(long year, long month, long day, long hour, long minute, long second)
{
    if (month < 1 || month > 12 || year < 1 || year > 9999)
        return wxDateTime();
    const wxDateTime::Month m = static_cast<wxDateTime::Month>(month - 1);
    if (day < 1 || day > wxDateTime::GetNumberOfDays(m, static_cast<int>(year)) || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 59)
        return wxDateTime();
    return wxDateTime(static_cast<wxDateTime::wxDateTime_t>(day), m, static_cast<int>(year),
                      static_cast<wxDateTime::wxDateTime_t>(hour), static_cast<wxDateTime::wxDateTime_t>(minute),
                      static_cast<wxDateTime::wxDateTime_t>(second), 0);
}
