// Creating, checking and migrating the user's Config.txt from the read-only default beside the program.
#pragma once
#include <memory>
#include <wx/fileconf.h>
#include <wx/string.h>

// Config files bigger than this are not read: a damaged or hostile file must not stall start-up.
constexpr wxFileOffset maxConfigFileSize = 4 * 1024 * 1024;

// Empty when the file can be read as a configuration; otherwise why not (missing, too large, binary).
wxString CheckConfigFile(const wxString& path);

// A read-only configuration on the file; empty when the file fails CheckConfigFile (the reason goes to
// the log). Never written back.
std::unique_ptr<wxFileConfig> OpenReadOnlyConfig(const wxString& path);

// Makes the user file ready and returns the process-wide configuration on it, recording defaults:
// - no user file: the default is copied, nothing migrated;
// - "/Version" of the user file differs from programVersion (or the file is unreadable): the keys named
//   under "/UserEntries/1", "/UserEntries/2", ... of the old user file keep their old non-empty values,
//   everything else comes from the default, and "/Version" becomes programVersion.
// A default that is missing or unreadable is not copied; a user file that is unreadable and cannot be
// replaced is moved aside to "Config.txt.bad" so that it is not overwritten.
std::unique_ptr<wxFileConfig> BootstrapUserConfiguration(const wxString& defaultPath, const wxString& userPath,
                                                         const wxString& programVersion, const wxString& appName);
