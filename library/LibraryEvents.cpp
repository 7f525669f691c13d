/*
 * Clones events into the queue of the override handler or, when none is set, of the application's
 * top window.
 */
#include "library/LibraryEvents.h"

#include <atomic>
#include <wx/app.h>
#include <wx/window.h>

#include "app/common/ProgramEvents.h"

namespace {
std::atomic<wxEvtHandler*> topWindowOverride{nullptr};
}

void SetTopWindowOverride(wxEvtHandler* handler) { topWindowOverride = handler; }

void PostToTopWindow(const wxEvent& event)
{
    wxEvtHandler* target = topWindowOverride;
    if (!target) {
        wxApp* app = dynamic_cast<wxApp*>(wxAppConsole::GetInstance());
        target = app ? app->GetTopWindow() : nullptr;
    }
    // The queue takes ownership of a heap event, while PostRefreshView's own lives on its stack.
    if (target)
        wxQueueEvent(target, event.Clone());
}

void PostRefreshView()
{
    wxCommandEvent event(EVT_REFRESH_VIEW, 0);
    PostToTopWindow(event);
}
