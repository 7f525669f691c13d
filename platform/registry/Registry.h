// File-backed registry: one text file per hive under $QN_REGISTRY_ROOT (default
// $XDG_CONFIG_HOME/qnregistry/, else .config/qnregistry/ in the account's home). A root folder or
// hive file that another account owns or may write is not used. Windows semantics: case-insensitive key and value names,
// REG_SZ/REG_DWORD/REG_BINARY, atomic writes serialised with a file lock. The forms
// "HKEY_LOCAL_MACHINE\SOFTWARE\...", "Software\..." under a hive and
// "\Registry\MACHINE\SOFTWARE\..." reach the same key.
// The full forms ("HKEY_LOCAL_MACHINE\...", "HKLM\...", "\Registry\MACHINE\...", and
// "\Registry\USER\..." for HKEY_CURRENT_USER) are given with a null root. The hive files are
// HKLM.reg, HKCU.reg, HKCR.reg and HKU.reg in the root folder.
#pragma once
#include "platform/win/WinTypes.h"

typedef struct QnRegKey* HKEY;
typedef LONG LSTATUS;

#define HKEY_CLASSES_ROOT ((HKEY)(uintptr_t)0x80000000u)
#define HKEY_CURRENT_USER ((HKEY)(uintptr_t)0x80000001u)
#define HKEY_LOCAL_MACHINE ((HKEY)(uintptr_t)0x80000002u)
#define HKEY_USERS ((HKEY)(uintptr_t)0x80000003u)

#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_OUTOFMEMORY 14L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_MORE_DATA 234L
#define ERROR_NO_MORE_ITEMS 259L

#define REG_NONE 0u
#define REG_SZ 1u
#define REG_EXPAND_SZ 2u
#define REG_BINARY 3u
#define REG_DWORD 4u

#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_READ 0x20019u
#define KEY_WRITE 0x20006u
#define KEY_ALL_ACCESS 0xF003Fu
#define REG_OPTION_NON_VOLATILE 0u
#define REG_CREATED_NEW_KEY 1u
#define REG_OPENED_EXISTING_KEY 2u

QN_EXPORT LSTATUS RegOpenKeyExA(HKEY root, LPCSTR subKey, DWORD options, DWORD access, HKEY* result);
QN_EXPORT LSTATUS RegCreateKeyExA(HKEY root, LPCSTR subKey, DWORD reserved, LPSTR cls, DWORD options,
                                  DWORD access, void* security, HKEY* result, DWORD* disposition);
QN_EXPORT LSTATUS RegCloseKey(HKEY key);
// data null: only type and size are returned. Too small a buffer: ERROR_MORE_DATA with the needed size.
QN_EXPORT LSTATUS RegQueryValueExA(HKEY key, LPCSTR valueName, DWORD* reserved, DWORD* type, BYTE* data,
                                   DWORD* size);
QN_EXPORT LSTATUS RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                                 DWORD size);
QN_EXPORT LSTATUS RegDeleteValueA(HKEY key, LPCSTR valueName);
QN_EXPORT LSTATUS RegDeleteKeyA(HKEY root, LPCSTR subKey);
QN_EXPORT LSTATUS RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, DWORD* nameSize, DWORD* reserved,
                                LPSTR cls, DWORD* clsSize, void* lastWrite);
QN_EXPORT LSTATUS RegEnumValueA(HKEY key, DWORD index, LPSTR name, DWORD* nameSize, DWORD* reserved,
                                DWORD* type, BYTE* data, DWORD* dataSize);
// Re-reads the hive files (tests and other processes may have changed them).
QN_EXPORT void QnRegistryReload(void);
#ifdef __cplusplus
#include <string>
// The folder the hives are kept in (it may not exist yet); empty when there is no usable one.
QN_EXPORT_CXX std::string QnRegistryRootFolder();
#endif
