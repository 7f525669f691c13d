// Stands for the import progress panel and the main frame: records every event the import worker
// queues, on the worker's own thread, and lets the test wait for the end of the import.
#pragma once
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>
#include <wx/event.h>

struct RecordedEvent {
    wxEventType type = wxEVT_NULL;
    wxString text;
    int number = 0;
    void* clientData = nullptr;
    // EVT_IMPORT_PROGRESS: the counts of its record (-1 when it carried none).
    int photos = -1;
    int videos = -1;
};

class ImportEventRecorder : public wxEvtHandler {
public:
    void QueueEvent(wxEvent* event) override;

    // Waits (bounded, as a guard against a hung worker) for EVT_IMPORT_FINISHED; false when it never came.
    bool WaitFinished();
    std::vector<RecordedEvent> Events() const;
    std::vector<RecordedEvent> Events(wxEventType type) const;
    // Runs on the worker thread for each recorded event, after recording it.
    void SetHook(std::function<void(const RecordedEvent&)> hook) { onEvent = std::move(hook); }

private:
    mutable std::mutex lock;
    std::condition_variable changed;
    std::vector<RecordedEvent> events;
    bool finished = false;
    std::function<void(const RecordedEvent&)> onEvent;
};
