// Diagnostics of the start-up, before and beside the user's log choice. Messages raised while the
// configuration is read (including the toolkit's own parse errors) are held back and replayed once the
// log target is known, so that a damaged Config.txt never pops up a box before the main window exists.
#pragma once
#include <memory>
#include <wx/arrstr.h>
#include <wx/log.h>

// Collects every log record while it is the active target; restores the previous target when
// destroyed or released.
class StartupLogCollector : public wxLog {
public:
    StartupLogCollector();
    ~StartupLogCollector() override;
    // Stops collecting and gives back the previous target.
    void Release();
    const wxArrayString& GetMessages() const { return messages; }

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override;

private:
    wxArrayString messages;
    wxLog* previous = nullptr;
    bool active = false;
};

// A diagnostic line: into Logfile.txt when the log file is on, else to standard error. Never a box.
void LogDiagnostic(const wxString& text);
// Set once the log file has become the log target.
void SetLogFileActive(bool active);
bool IsLogFileActive();

// Opens Logfile.txt (emptying it) and makes a stream log target on it the active target; when the
// file cannot be opened, the target writes to standard error. The previous target is left alone (not
// deleted). Returns the new target, owned by the caller.
std::unique_ptr<wxLog> StartLogFile(const wxString& path);
