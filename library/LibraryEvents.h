// Delivery of the library workers' notices to the application's top window.
#pragma once
#include <wx/event.h>

// Queues EVT_REFRESH_VIEW (command event, id 0) to the top window; nothing when there is none.
void PostRefreshView();
// Queues a copy of the event to the top window.
void PostToTopWindow(const wxEvent& event);
// Programs and tests without a top window name the handler that stands for it (none restores the default).
void SetTopWindowOverride(wxEvtHandler* handler);
