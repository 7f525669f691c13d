// Files named the Windows way on a case-sensitive file system: a library or INI file is named
// by its plain file name in a known folder, and any spelling of that name finds it.
#pragma once
#include <string>
#include "platform/win/WinTypes.h"

// The folder part of `path` up to and including its last '/', or empty for a bare name.
QN_EXPORT_CXX std::string QnFolderOf(const std::string& path);

// True for a non-empty name without a path separator ('/' or '\\') and without "..": a name
// that cannot leave the folder it is looked up in.
QN_EXPORT_CXX bool QnIsPlainFileName(const std::string& name);

// The regular file of `folder` (with or without trailing '/'; empty for the working folder)
// named `name`: the exact spelling when it exists, else the spelling that matches without regard
// to case (the first in byte order when several do, so that the choice does not depend on the
// directory's order). The result is folder + actual name; empty when nothing matches or `name`
// is not a plain file name.
QN_EXPORT_CXX std::string QnFindFileInFolder(const std::string& folder, const std::string& name);
