// Shared pieces of the dialog tests: the message-box recorder and event pumping.
#pragma once

#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>

#include "tests/support/MessageBoxRecorder.h"

// Runs queued events and lets the display catch up.
inline void PumpEvents()
{
    for (int i = 0; i < 5; ++i) {
        if (wxTheApp)
            wxTheApp->ProcessPendingEvents();
        wxEventLoopBase* loop = wxEventLoopBase::GetActive();
        if (loop)
            while (loop->Pending())
                loop->Dispatch();
    }
}
