// What the product's installer leaves behind: its registry key (InstallDir and ProgramName under
// HKEY_LOCAL_MACHINE\Software\Brenmoric\<sub-key>, in the file-backed registry) and, written by the
// updater for VynManager, install.log.
#pragma once
#include <vector>
#include <wx/string.h>

#include "updater/SetupCommands.h"

wxString ProductRegistryKey(const wxString& subKey);

// InstallDir, a separator and ProgramName; false when the key does not exist. A missing value reads as empty.
bool GetInstalledProgram(const wxString& subKey, wxString& program);

// install.log in VynManager's shared data folder below the "/AppDataFolder" value (created when missing).
wxString InstallLogPath(const wxString& appDataFolder);

// Whether the text can be an entry at the root of install.log that reads back as written: not empty, no
// group separator '/', no path step ("." or ".."), no leading '!' (the reader's mark of an immutable
// entry), no control character (a line end would start a line of its own) and no white space at either
// end (the reader trims it, and a key of white space only reads back without a name).
bool IsInstallLogKey(const wxString& key);

// Adds the entries to the file (created when missing; other entries stay, entries of the same key are
// replaced). Entries whose key fails IsInstallLogKey, or whose value holds a NUL, are skipped. False when
// the file could not be written.
bool WriteInstallLog(const wxString& path, const std::vector<InstallLogEntry>& entries);
