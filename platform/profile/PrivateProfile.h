// Private-profile (INI) functions with the Windows semantics: case-insensitive section and key
// names, surrounding quotes stripped, defaults, truncation to the caller's buffer, integer values
// parsed from their leading digits. Writes are atomic (temp file, rename) under a file lock.
// A file name without a folder is relative to the current working directory (Windows would
// look in its own folder).
#pragma once
#include "platform/win/WinTypes.h"

// Returns the characters copied (not counting the terminator). Section null: all section names,
// key null: all key names of the section, as a double-null-terminated list.
QN_EXPORT DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue,
                                         LPSTR buffer, DWORD size, LPCSTR fileName);
QN_EXPORT UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName);
// key null deletes the section, value null deletes the key.
QN_EXPORT BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);
// All key=value lines of a section, double-null-terminated.
QN_EXPORT DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR fileName);
QN_EXPORT DWORD GetPrivateProfileSectionNamesA(LPSTR buffer, DWORD size, LPCSTR fileName);
