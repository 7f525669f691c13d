// Where the makers find their resources ("/Paths/<name>" settings) and keep the user's work, with the two
// small folder operations they share.
#pragma once

#include <initializer_list>

#include <wx/arrstr.h>
#include <wx/string.h>

// A name read from a file may only name an entry of its own folder: not empty, "." or "..", no separator.
bool IsPlainFileName(const wxString& name);

// The value of "/Paths/<name>" in the application configuration; empty when missing.
wxString ReadMakerPathSetting(const wxString& name);

// The graphics folder with the setting's value as one further folder component, normalised and absolute,
// ending with a separator. A value that is empty or holds a separator or ":" is not appended: the result
// is then the graphics folder itself. Nothing checks that the folder exists.
wxString GetMakerGraphicsFolder(const wxString& name);

// The setting's value (which may hold several components) below the interface's language folder inside the
// graphics folder when that folder exists there, else below the graphics folder. Not normalised.
wxString GetMakerLocalizedFolder(const wxString& name);

// The setting's value below the graphics folder, as a graphics file without a language lookup.
wxString GetMakerGraphicsFile(const wxString& name);

// The setting's value beside the program, unnormalised.
wxString GetMakerProgramFolder(const wxString& name);

// base, then each component appended in turn and created when missing (mode 0700 for folders below the
// user data folder, 0755 otherwise, both further limited by the umask). A failed creation is not reported;
// the path is returned as computed, without a trailing separator.
wxString MakeMakerFolder(const wxString& base, std::initializer_list<wxString> components, bool privateFolder);

// Appends to the list the names (without the extension from the last dot on) of the entries of the
// localized, normalised folder of "/Paths/<name>" (files and folders, hidden ones too), in the order the
// file system gives them. A folder that cannot be read adds nothing.
void ListMakerFolder(wxArrayString& list, const wxString& name);

// Copies <folder>/<languageFolder>/<fileName> over <folder>/<fileName> when the language copy exists.
// Failures are silent.
void CopyLanguageVariant(const wxString& folder, const wxString& fileName, const wxString& languageFolder);

// The interface's language folder name, or "Default" when none is set.
wxString GetMakerLanguageFolder();
