// Creating, checking and migrating the user's Config.txt from the read-only default beside the program.
#pragma once
#include <memory>
#include <wx/fileconf.h>
#include <wx/string.h>

// Config files bigger than this are not read: a damaged or hostile file must not stall start-up.
constexpr wxFileOffset maxConfigFileSize = 4 * 1024 * 1024;

// Deeper group paths are refused before the toolkit sees a file: it builds and frees its group tree
// recursively, so a hostile "[a/a/a/...]" would overflow the stack.
constexpr int maxConfigNesting = 64;

// The deepest group path the toolkit would build from the text: a group header "[a/b/c]" counts 3, and so
// does a key name "a/b/c=" (values are not counted). Bytes are decoded as the toolkit decodes them.
int ConfigNestingDepth(const char* text, size_t length);
int ConfigNestingDepth(const wxString& text);

// Empty when the file can be read as a configuration; otherwise why not (missing, too large, binary,
// nested too deeply).
wxString CheckConfigFile(const wxString& path);

// For a file the toolkit is to read and write itself: CheckConfigFile, then the file is rewritten with
// what its reader cannot take mended (repeated sections merged, keys without a name dropped; each change
// logged). Empty when the file can now be given to the toolkit; otherwise why not.
wxString MendConfigFile(const wxString& path);

// A read-only configuration on the file, mended in memory; empty when the file fails CheckConfigFile (the
// reason goes to the log). Never written back.
std::unique_ptr<wxFileConfig> OpenReadOnlyConfig(const wxString& path);

// A configuration the toolkit reads from the file and writes back to it, after MendConfigFile. A file
// that cannot be used (binary, too large, nested too deeply) is left as it is: the configuration then
// holds defaults only and writes nowhere (the reason goes to the log). A missing file is made on writing.
std::unique_ptr<wxFileConfig> OpenWritableConfig(const wxString& path);

// A read-only configuration on a text that ReviewConfigText has mended.
std::unique_ptr<wxFileConfig> OpenConfigOnText(const wxString& mendedText);

// Makes the user file ready and returns the process-wide configuration on it, recording defaults:
// - no user file: the default is copied, nothing migrated;
// - "/Version" of the user file differs from programVersion (or the file is unreadable): the keys named
//   under "/UserEntries/1", "/UserEntries/2", ... of the old user file keep their old non-empty values,
//   everything else comes from the default, and "/Version" becomes programVersion.
// A user file that exists but fails CheckConfigFile is always moved aside to "<userPath>.bad" first, so
// that the user's entries survive for a look; a default that is missing or unreadable is not copied.
// A user file that is a symbolic link is worked on through the link: the link stays a link.
std::unique_ptr<wxFileConfig> BootstrapUserConfiguration(const wxString& defaultPath, const wxString& userPath,
                                                         const wxString& programVersion, const wxString& appName);
