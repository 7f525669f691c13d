#include "library/FileTimes.h"

#include <ctime>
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

namespace {

// The moment whose local time has these parts, when the zone has one such moment and keeps its offset for a
// day on either side: there it is what the toolkit's own conversion gives (through mktime, which looks at the
// zone's file again on every call), found with localtime_r alone. False elsewhere (a local time the zone
// skips or has twice, or a change of offset near it), and for years the toolkit converts without the C
// library.
bool UniqueLocalMoment(long year, long month, long day, long hour, long minute, long second, time_t& moment)
{
    if (year <= 1970 || year > 2037)
        return false;
    tm parts {};
    parts.tm_year = static_cast<int>(year - 1900);
    parts.tm_mon = static_cast<int>(month - 1);
    parts.tm_mday = static_cast<int>(day);
    parts.tm_hour = static_cast<int>(hour);
    parts.tm_min = static_cast<int>(minute);
    parts.tm_sec = static_cast<int>(second);
    const time_t asUtc = timegm(&parts);  // no zone involved: no look at the zone's file
    tm local {};
    if (!localtime_r(&asUtc, &local))
        return false;
    const time_t guess = asUtc - local.tm_gmtoff;
    if (!localtime_r(&guess, &local) || local.tm_year != year - 1900 || local.tm_mon != month - 1 ||
        local.tm_mday != day || local.tm_hour != hour || local.tm_min != minute || local.tm_sec != second)
        return false;
    for (const time_t side : {guess - 86400, guess + 86400}) {
        tm near {};
        if (!localtime_r(&side, &near) || near.tm_gmtoff != local.tm_gmtoff)
            return false;
    }
    moment = guess;
    return true;
}

}  // namespace

wxDateTime LocalDateFromParts(long year, long month, long day, long hour, long minute, long second)
{
    if (month < 1 || month > 12 || year < 1 || year > 9999)
        return wxDateTime();
    const wxDateTime::Month m = static_cast<wxDateTime::Month>(month - 1);
    if (day < 1 || day > wxDateTime::GetNumberOfDays(m, static_cast<int>(year)) || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 59)
        return wxDateTime();
    time_t moment = 0;
    if (UniqueLocalMoment(year, month, day, hour, minute, second, moment))
        return wxDateTime(moment);
    return wxDateTime(static_cast<wxDateTime::wxDateTime_t>(day), m, static_cast<int>(year),
                      static_cast<wxDateTime::wxDateTime_t>(hour), static_cast<wxDateTime::wxDateTime_t>(minute),
                      static_cast<wxDateTime::wxDateTime_t>(second), 0);
}
