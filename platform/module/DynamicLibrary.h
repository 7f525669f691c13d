// Dynamic loading the Windows way: a name such as "QN7310_IP.DLL" maps to lib<stem>.so in the
// calling module's own folder, the stem matched without regard to case; names with a path
// separator or ".." are refused.
#pragma once
#include <string>
#include "platform/win/WinTypes.h"

typedef struct QnModule* HMODULE;

// Loads from the folder of the module that contains `anchor` (any address in the caller's library).
QN_EXPORT HMODULE QnLoadLibrary(LPCSTR name, const void* anchor);
QN_EXPORT void* GetProcAddress(HMODULE module, LPCSTR symbol);
QN_EXPORT BOOL FreeLibrary(HMODULE module);

// Folder (with trailing '/') of the module that contains `anchor`; empty when unknown.
QN_EXPORT_CXX std::string QnModuleFolder(const void* anchor);
// The file name a Windows library name maps to ("QN7310_IP.DLL" -> "libQN7310_IP.so"), or empty
// when the name is refused.
QN_EXPORT_CXX std::string QnMapLibraryName(const std::string& windowsName);
// The actual file in `folder` that the mapped name matches without regard to case, or empty.
// The result is the full path (folder + actual file name), ready for dlopen.
QN_EXPORT_CXX std::string QnFindLibraryInFolder(const std::string& folder, const std::string& windowsName);
