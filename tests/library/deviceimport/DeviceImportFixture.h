// What the device import tests share: a recorder for the events the worker posts, the user's pictures
// and videos folders pointed at test folders, stand-in acquisition programs and folder inspection.
#pragma once
#include <string>
#include <vector>
#include <wx/event.h>
#include <wx/string.h>

struct RecordedEvent {
    wxEventType type;
    int integer = 0;
    wxString text;
    void* clientData = nullptr;
    int photos = -1;  // progress records
    int videos = -1;
};

class ImportEventLog : public wxEvtHandler {
public:
    ImportEventLog();
    // Handles what has been queued so far.
    void Drain();
    std::vector<RecordedEvent> Of(wxEventType type) const;
    std::vector<RecordedEvent> events;
};

// Writes $XDG_CONFIG_HOME/user-dirs.dirs so the desktop reports these folders (created here).
void SetUserMediaFolders(const wxString& pictures, const wxString& videos);

// Waits (bounded) until no worker is registered any more.
void WaitForWorkers();

// Visible file names of a folder, sorted; hidden ones separately.
std::vector<wxString> VisibleFiles(const wxString& folder);
std::vector<wxString> HiddenFiles(const wxString& folder);

// A stand-in acquisition program: records its arguments (one per line) into argsFile, copies every file
// of cameraFolder into the folder it is given, deletes them from cameraFolder when given -d, and exits
// with exitCode.
wxString WriteAcquisitionScript(const wxString& folder, const wxString& argsFile, const wxString& cameraFolder,
                                int exitCode);
std::vector<std::string> ReadLines(const wxString& path);
