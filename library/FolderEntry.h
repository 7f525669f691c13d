// What a folder walk makes of one entry. Links to folders are never walked (one pointing back up the tree
// would not end); links to files count as the files they name.
#pragma once
#include <wx/string.h>

enum class FolderEntryKind { Other, Folder, File };

FolderEntryKind ClassifyFolderEntry(const char* path);
inline FolderEntryKind ClassifyFolderEntry(const wxString& path) { return ClassifyFolderEntry(path.fn_str().data()); }
