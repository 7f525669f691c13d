// Replacing a file's content so that it is never left half written: the new content goes to a temporary
// file beside it, flushed to disk, and only then renamed over the file. Any failure (read-only file, full
// disk, a writer that gives up) leaves the file as it was, byte for byte, removes the temporary file and
// logs an error that says so.
#pragma once

#include <functional>
#include <wx/string.h>

class wxOutputStream;

// Writes the whole new content; false when it could not.
using FileContentWriter = std::function<bool(wxOutputStream&)>;

// A symbolic link keeps pointing at its target, whose content is replaced; a replaced file keeps its
// permission bits. A file without write permission (for its owner or for this process) is refused.
bool ReplaceFileSafely(const wxString& path, const FileContentWriter& write);

// The same without the error message: why it failed goes to *reason (when given). For writers whose
// failure is the caller's to report, such as a download.
bool ReplaceFileQuietly(const wxString& path, const FileContentWriter& write, wxString* reason = nullptr);
