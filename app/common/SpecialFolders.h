// The user's and the machine's special folders. On this system the "machine-wide" data folder is per
// user: $XDG_CONFIG_HOME (default ~/.config) stands for the common application data folder, so files
// that other users could plant there are never read.
#pragma once
#include <wx/string.h>

// The application name the folders are named after ("/AppName" of the default configuration).
wxString GetApplicationName();
// $XDG_DATA_HOME/<AppName> (default ~/.local/share/<AppName>), created when missing.
wxString GetUserDataFolder();
// Without a sub-folder: <common>/<AppName>/<AppName>; with one (an empty text counts):
// <common>/<AppName>/<sub-folder>. No trailing separator; created when missing.
wxString GetSharedDataFolder();
wxString GetSharedDataFolder(const wxString& subFolder);
// The same for another program of the suite, named by its application name: the updater leaves its
// files where VynManager looks for them.
wxString GetSharedDataFolderOf(const wxString& applicationName, const wxString& subFolder);
// The folder above the program folder, standing for the programs folder.
wxString GetProgramFilesFolder();
// XDG user folders, never empty: where the desktop names no existing folder, $HOME/Documents and
// $HOME/Pictures, created when missing.
wxString GetDocumentsFolder();
wxString GetPicturesFolder();
// XDG user folders; empty when the desktop cannot report them or they do not exist.
wxString GetDesktopFolder();
wxString GetVideosFolder();
