/*
 * Swaps the process's active log target, first to a collector that stores message texts, later to
 * a stream on the log file. The toolkit holds targets by plain pointer, so an owner must keep its
 * target alive while it is active. An atomic flag tells LogDiagnostic which way to write.
 */
#include "app/common/StartupLog.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <wx/msgout.h>

namespace {
std::atomic<bool> logFileActive{false};

// A stream log target that also owns its file stream.
class FileLog : public wxLogStream {
public:
    // The base is built before the member, so file.get() is read before the move empties it.
    explicit FileLog(std::unique_ptr<std::ofstream> file)
        : wxLogStream(file && file->is_open() ? file.get() : &std::cerr), stream(std::move(file))
    {
    }
    ~FileLog() override { Flush(); }

protected:
    // Each line reaches the disk at once, so the log survives a crash and can be watched.
    void DoLogText(const wxString& msg) override
    {
        wxLogStream::DoLogText(msg);
        if (stream && stream->is_open())
            stream->flush();
        else
            std::cerr.flush();
    }

private:
    std::unique_ptr<std::ofstream> stream;
};
} // namespace

StartupLogCollector::StartupLogCollector()
{
    previous = wxLog::SetActiveTarget(this);
    active = true;
}

StartupLogCollector::~StartupLogCollector() { Release(); }

void StartupLogCollector::Release()
{
    // Makes the destructor harmless after an explicit release.
    if (!active)
        return;
    active = false;
    // A target installed in the meantime stays in place.
    if (wxLog::GetActiveTarget() == this)
        wxLog::SetActiveTarget(previous);
}

void StartupLogCollector::DoLogRecord(wxLogLevel, const wxString& msg, const wxLogRecordInfo&)
{
    messages.Add(msg);
}

void SetLogFileActive(bool active) { logFileActive = active; }

bool IsLogFileActive() { return logFileActive; }

void LogDiagnostic(const wxString& text)
{
    if (IsLogFileActive()) {
        // Passed as an argument, so percent signs in the text are not read as formats.
        wxLogMessage(wxT("%s"), text);
        return;
    }
    std::fprintf(stderr, "%s\n", text.utf8_str().data());
    std::fflush(stderr);
}

std::unique_ptr<wxLog> StartLogFile(const wxString& path)
{
    auto file = std::make_unique<std::ofstream>(std::string(path.fn_str()), std::ios::out | std::ios::trunc);
    auto log = std::make_unique<FileLog>(std::move(file));
    wxLog::SetActiveTarget(log.get());
    SetLogFileActive(true);
    return log;
}
