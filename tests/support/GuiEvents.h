// One round of the toolkit's events, for tests and benchmarks that wait on the GUI.
#pragma once

#include <wx/app.h>
#include <wx/evtloop.h>

// Queued calls, window-system events and timers, then idle time (where closed windows are destroyed).
// Within a running loop (a modal dialog's too) its own events are dispatched; without one a yield makes a
// loop for the moment.
inline void PumpGuiEvents()
{
    if (!wxTheApp)
        return;
    wxTheApp->ProcessPendingEvents();
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) {
        while (loop->Pending())
            loop->Dispatch();
        wxTheApp->ProcessIdle();
    } else {
        wxYield();
    }
}
