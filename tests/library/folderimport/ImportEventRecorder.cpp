/*
 * Turns each queued event into a plain record that a test can read from another thread. QueueEvent
 * copies the fields, calls the hook, then stores the record under the lock and wakes WaitFinished.
 * Readers get copies, so they hold no reference into the shared list.
 */
#include "ImportEventRecorder.h"

#include <chrono>
#include <memory>

#include "app/common/ProgramEvents.h"
#include "library/ImportProgressCounts.h"

void ImportEventRecorder::QueueEvent(wxEvent* event)
{
    std::unique_ptr<wxEvent> owned(event);
    RecordedEvent record;
    record.type = event->GetEventType();
    if (auto* command = dynamic_cast<wxCommandEvent*>(event)) {
        record.text = command->GetString();
        record.number = command->GetInt();
        if (record.type == EVT_IMPORT_PROGRESS) {
            // A wxCommandEvent does not delete its client object, so the recorder takes it over
            // and frees it here.
            std::unique_ptr<wxClientData> object(command->GetClientObject());
            if (auto* counts = dynamic_cast<ImportProgressCounts*>(object.get())) {
                record.photos = counts->photos;
                record.videos = counts->videos;
            }
        } else {
            record.clientData = command->GetClientData();
        }
    }
    // Called with the lock free, so a hook may itself call Events().
    if (onEvent)
        onEvent(record);
    // The waiter may destroy this recorder as soon as it sees the end: nothing of it is touched after the
    // lock is let go.
    std::lock_guard<std::mutex> guard(lock);
    events.push_back(record);
    if (record.type == EVT_IMPORT_FINISHED)
        finished = true;
    changed.notify_all();
}

bool ImportEventRecorder::WaitFinished()
{
    std::unique_lock<std::mutex> guard(lock);
    // The condition is tested before waiting, so an import that ended earlier returns at once.
    return changed.wait_for(guard, std::chrono::seconds(120), [this] { return finished; });
}

std::vector<RecordedEvent> ImportEventRecorder::Events() const
{
    std::lock_guard<std::mutex> guard(lock);
    return events;
}

std::vector<RecordedEvent> ImportEventRecorder::Events(wxEventType type) const
{
    std::vector<RecordedEvent> matching;
    for (const RecordedEvent& event : Events()) {
        if (event.type == type)
            matching.push_back(event);
    }
    return matching;
}
