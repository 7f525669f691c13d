// File times and presence checks that the library's tables and sources share.
#pragma once
#include <cstdint>
#include <wx/datetime.h>
#include <wx/string.h>

// A local date and time from its parts; invalid when a part is out of range (years 1 to 9999).
wxDateTime LocalDateFromParts(long year, long month, long day, long hour, long minute, long second);

// The file's birth time where the file system records one, else its modification time; invalid when
// the file cannot be examined.
wxDateTime GetFileCreationTime(const wxString& path);
// The modification time of a regular file (what wxFileName gives, from one stat); invalid otherwise.
wxDateTime GetFileModificationTime(const wxString& path);
// Size in bytes (64-bit), -1 when the file cannot be examined.
int64_t GetFileLength(const wxString& path);
// Size and modification time of a regular file from one look at it; false when it cannot be examined.
bool GetFileLengthAndTime(const wxString& path, int64_t& length, wxDateTime& modified);
// A library file counts as gone only when the folder it lived in is there and the file is not: a file on
// a drive that is not mounted is absent, not gone.
bool IsLibraryFileGone(const wxString& path);
