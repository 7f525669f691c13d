// Paths beside the program, path joining, and file and folder operations. Recursive operations never
// follow symbolic links: a link is removed or recreated as a link, never walked into.
#pragma once
#include <wx/string.h>

// The folder of the running program file (with its trailing separator) followed by the name unchanged.
wxString GetProgramFilePath(const wxString& name);
wxString MakeProgramPath(const wxString& name);
// Folder and name with exactly one separator between them.
wxString JoinPath(const wxString& folder, const wxString& name);

// The real path of an existing file or folder: "..", "." and symbolic links resolved; empty when nothing
// is there.
wxString RealPath(const wxString& path);

bool RemoveFile(const wxString& path);
// Moves a file or folder to the desktop's trash.
bool DeleteToRecycleBin(const wxString& path);
// Deletes the folder with everything in it; true when the folder itself is gone. Hidden entries (names
// beginning with a point) are left alone, so their folder stays and the result is false.
bool RemoveFolderTree(const wxString& folder);
// Copies the folder's visible files and sub-folders into the target, overwriting; true when all was copied.
bool CopyFolderTree(const wxString& sourceFolder, const wxString& targetFolder);
// A name in this process's private temporary folder (mode 0700, made with mkdtemp, removed at exit)
// joined with the file name and extension of the given path.
wxString GetTempFilePath(const wxString& path);
// The private temporary folder itself, with a trailing separator; empty when it cannot be made.
wxString GetPrivateTempFolder();
