// Photos found unreadable while the program runs. Each is named to the user once, in a box over the
// main window that opens from the event loop (never from inside a worker, a paint or a player that
// may be gone by then), and written to the log with the reason; later failures of the same file are quiet.
#pragma once
#include <functional>
#include <wx/string.h>

// Safe on any thread. True when this is the first report of the path.
bool ReportUnreadablePhoto(const wxString& path, const wxString& reason);
bool IsUnreadablePhoto(const wxString& path);
// Why a photo file that failed to load cannot be read, for the log.
wxString UnreadablePhotoReason(const wxString& path);

// Replaces the box (test programs, where nobody would close it); an empty one brings the box back.
// Gives the previous one. Called on the GUI thread with the photo's path.
using UnreadablePhotoShower = std::function<void(const wxString& path)>;
UnreadablePhotoShower SetUnreadablePhotoShower(UnreadablePhotoShower shower);
